/*
 * Provides the dialog for one attachment's title and location, and the list widget that shows,
 * sorts, checks and opens a tip's attachments. The widget keeps the attachments in m_items, and
 * row i of the tree always stands for entry i of that list, so sorting rebuilds both. Loading
 * fills m_items, ShowItem paints each row, and user actions go back from the current row to its
 * attachment. Changes the code makes itself are bracketed by m_filling, so that itemChecked
 * reports only the user's clicks. Opening is left to openAttachment, and properties go through
 * ShowAttachmentProps, which writes accepted values back into the attachment.
 */
#include "attachmentbrowser.h"

#include <client/hottips/tipattachments.h>

#include <launcher/launcher.h>
#include <prompter/prompter.h>

#include <QAction>
#include <QActionGroup>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv::hottips {

// Only a reference to the context is kept, so the context must outlive the dialog.
TFrmHotTipAttachProps::TFrmHotTipAttachProps(const HotTipContext &context, QWidget *parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("TFrmHotTipAttachProps"));
    setWindowTitle(QStringLiteral("Attachment"));
    auto *form = new QFormLayout;
    edtTitle = new QLineEdit(this);
    edtTitle->setObjectName(QStringLiteral("edtTitle"));
    edtLocation = new QLineEdit(this);
    edtLocation->setObjectName(QStringLiteral("edtLocation"));
    btnLocation = new QPushButton(QStringLiteral("..."), this);
    btnLocation->setObjectName(QStringLiteral("edtLocationButton"));
    auto *location = new QHBoxLayout;
    location->addWidget(edtLocation);
    location->addWidget(btnLocation);
    form->addRow(QStringLiteral("&Title"), edtTitle);
    form->addRow(QStringLiteral("&Location"), location);
    auto *buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // accept and reject both end in done, which is where an empty location is stopped.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(700);
    connect(m_timer, &QTimer::timeout, this, &TFrmHotTipAttachProps::tmr1Timer);
    // Each change restarts the single-shot timer, so the location is checked 700 ms after the last
    // keystroke. This spares a disk lookup for every letter of a path.
    connect(edtLocation, &QLineEdit::textChanged, m_timer, qOverload<>(&QTimer::start));
    connect(btnLocation, &QPushButton::clicked, this, &TFrmHotTipAttachProps::edtLocationButtonClick);
    resize(480, 130);
}

QString TFrmHotTipAttachProps::title() const { return cleanAttachmentTitle(edtTitle->text()); }
// As typed or chosen: a file is found by its real name, the list keeps a cleaned one.
QString TFrmHotTipAttachProps::location() const { return edtLocation->text().trimmed(); }

void TFrmHotTipAttachProps::setReadOnly(bool readOnly)
{
    edtTitle->setReadOnly(readOnly);
    edtLocation->setReadOnly(readOnly);
    btnLocation->setEnabled(!readOnly);
}

// Marks the location red and disables OK when it names neither an existing file nor an address. It
// can be called directly as well as by the timer, and stopping the timer first drops a check that
// is still waiting.
bool TFrmHotTipAttachProps::tmr1Timer()
{
    m_timer->stop();
    const bool valid = isValidAttachmentLocation(location());
    edtLocation->setStyleSheet(valid ? QString() : QStringLiteral("QLineEdit { color: #ff0000; border: 1px solid #ff0000; }"));
    btnOK->setEnabled(valid);
    return valid;
}

void TFrmHotTipAttachProps::edtLocationButtonClick()
{
    if (!m_context.prompter)
        return;
    auto file = m_context.prompter->openFileName(QStringLiteral("Select a file for this attachment"), QString());
    // An empty result means no file was picked, and the fields stay as they are.
    if (!file)
        return;
    edtLocation->setText(*file);
    // A title already typed is kept. Only an empty one is filled with the file's name, and then
    // gets the focus so that it can be changed at once.
    if (edtTitle->text().isEmpty()) {
        edtTitle->setText(QFileInfo(*file).fileName());
        edtTitle->setFocus();
    }
    // Setting the text has only started the timer. Checking now updates OK without the delay.
    tmr1Timer();
}

void TFrmHotTipAttachProps::done(int result)
{
    // OK can still be enabled for up to 700 ms after the field has been emptied, so emptiness is
    // checked again here. Returning without QDialog::done keeps the dialog open with what was
    // typed.
    if (result == QDialog::Accepted && location().isEmpty()) {
        if (m_context.prompter)
            m_context.prompter->error(messageCaption(), QStringLiteral("Enter a location for this attachment or press cancel."));
        return;
    }
    QDialog::done(result);
}

bool TFrmHotTipAttachProps::NewAttachment()
{
    edtTitle->clear();
    edtLocation->clear();
    // Needed even after clear, because a field that was already empty sends no textChanged and
    // would start no check.
    tmr1Timer();
    return exec() == QDialog::Accepted;
}

bool TFrmHotTipAttachProps::EditAttachment(const QString &title, const QString &location)
{
    // The values are shown as stored. The check below runs before the dialog appears, so a
    // location whose file has gone is red from the start.
    edtTitle->setText(title);
    edtLocation->setText(location);
    tmr1Timer();
    return exec() == QDialog::Accepted;
}

// The caller's attachment is changed only on OK without readOnly. A read-only dialog closed with
// OK also returns true, so true does not prove that something changed. The title comes back
// cleaned, the location only trimmed, so that a file can still be found by its real name.
bool ShowAttachmentProps(const HotTipContext &context, TKVAttachment &attachment, bool isNew, bool readOnly, QWidget *parent)
{
    TFrmHotTipAttachProps dialog(context, parent);
    dialog.setWindowTitle(readOnly ? QStringLiteral("Attachment [Read-Only]") : isNew ? QStringLiteral("New Attachment") : QStringLiteral("Attachment"));
    dialog.setReadOnly(readOnly);
    const bool ok = dialog.EditAttachment(attachment.Title, attachment.Location);
    if (ok && !readOnly) {
        attachment.Title = dialog.title();
        attachment.Location = dialog.location();
    }
    return ok;
}

// As in the dialog, the context is held by reference and must outlive the widget.
TFrmAttachmentBrowser::TFrmAttachmentBrowser(const HotTipContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("TFrmAttachmentBrowser"));
    lvwAttachments = new QTreeWidget(this);
    lvwAttachments->setObjectName(QStringLiteral("lvwAttachments"));
    lvwAttachments->setHeaderLabels({QStringLiteral("Title"), QStringLiteral("Filename")});
    lvwAttachments->setRootIsDecorated(false);
    lvwAttachments->setWordWrap(true);
    lvwAttachments->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // With this policy Qt builds the context menu from the widget's own actions, in the order in
    // which they are added below.
    lvwAttachments->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lvwAttachments);

    auto *open = new QAction(QStringLiteral("&Open"), this);
    open->setObjectName(QStringLiteral("OpenItem"));
    connect(open, &QAction::triggered, this, &TFrmAttachmentBrowser::OpenItemExecute);
    auto *viewMenu = new QMenu(QStringLiteral("View"), this);
    auto *views = new QActionGroup(this);
    int tag = 0;
    // The position in this list is the style number for setViewStyle, so the order of the captions
    // matters: "Large Icons" is 0 and "Details" is 3, the one checked at the start.
    for (const char *caption : {"Large Icons", "Small Icons", "List", "Details"}) {
        QAction *a = viewMenu->addAction(QLatin1String(caption));
        a->setCheckable(true);
        a->setChecked(tag == 3);
        views->addAction(a);
        // tag is captured by value. Captured by reference, it would refer to a loop counter that
        // no longer exists when the action is triggered.
        connect(a, &QAction::triggered, this, [this, tag] { setViewStyle(tag); });
        ++tag;
    }
    auto *arrange = new QMenu(QStringLiteral("Arrange"), this);
    auto *order = new QActionGroup(this);
    m_byTitleAction = arrange->addAction(QStringLiteral("by Title"));
    m_byLocationAction = arrange->addAction(QStringLiteral("by Location"));
    for (QAction *a : {m_byTitleAction, m_byLocationAction}) {
        a->setCheckable(true);
        order->addAction(a);
    }
    connect(m_byTitleAction, &QAction::triggered, this, [this] { setArrangeByTitle(true); });
    connect(m_byLocationAction, &QAction::triggered, this, [this] { setArrangeByTitle(false); });
    auto *wrap = new QAction(QStringLiteral("Wrap Title"), this);
    wrap->setCheckable(true);
    wrap->setChecked(true);
    connect(wrap, &QAction::toggled, lvwAttachments, &QTreeWidget::setWordWrap);
    auto *props = new QAction(QStringLiteral("&Properties"), this);
    props->setObjectName(QStringLiteral("btnProps"));
    connect(props, &QAction::triggered, this, &TFrmAttachmentBrowser::btnPropsClick);
    lvwAttachments->addAction(open);
    lvwAttachments->addAction(viewMenu->menuAction());
    lvwAttachments->addAction(arrange->menuAction());
    lvwAttachments->addAction(wrap);
    lvwAttachments->addAction(props);

    // A double click shows the properties. Opening the attachment itself is left to the menu's
    // Open action.
    connect(lvwAttachments, &QTreeWidget::itemDoubleClicked, this, [this] { btnPropsClick(); });
    // Qt sends itemChanged for texts and icons too, also when the code sets them. The test lets
    // through only changes in column 0, which holds the check box, made outside a fill and with
    // check boxes on. The row sent is the one in the present sort order, so it fits attachmentAt
    // but not necessarily the caller's own list.
    connect(lvwAttachments, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (m_filling || column != 0 || !m_checkBoxes)
            return;
        Q_EMIT itemChecked(lvwAttachments->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
    });
}

TFrmAttachmentBrowser::~TFrmAttachmentBrowser() = default;

// Icons are cached by upper-case extension, so "guide.pdf" and "MANUAL.PDF" share the key ".PDF"
// and the icon provider is asked once.
QIcon TFrmAttachmentBrowser::IconIndexFor(const QString &location)
{
    const QString ext = QFileInfo(location).suffix().toUpper();
    const QString key = ext.isEmpty() ? QString() : QLatin1Char('.') + ext;
    auto it = m_icons.find(key);
    if (it != m_icons.end())
        return *it;
    QFileIconProvider provider;
    const QIcon icon = isWebLocation(location) ? provider.icon(QFileIconProvider::Network) : provider.icon(QFileInfo(location));
    m_icons.insert(key, icon);
    return icon;
}

// Writes one attachment into its row. The setters send itemChanged, so callers set m_filling
// around it.
void TFrmAttachmentBrowser::ShowItem(QTreeWidgetItem *item, TKVAttachment &attachment)
{
    item->setText(0, attachment.Title);
    item->setText(1, attachment.Location);
    item->setIcon(0, IconIndexFor(attachment.Location));
    if (m_checkBoxes)
        item->setCheckState(0, attachment.Tagged ? Qt::Checked : Qt::Unchecked);
    else
        item->setData(0, Qt::CheckStateRole, QVariant());
}

void TFrmAttachmentBrowser::AddItem(const std::shared_ptr<TKVAttachment> &attachment)
{
    m_items << attachment;
    // An item constructed with the tree as parent is appended to it and owned by it, so the new
    // row lands at the same index as the entry just added to m_items.
    ShowItem(new QTreeWidgetItem(lvwAttachments), *attachment);
}

// Sorts m_items and rebuilds the rows from it, which keeps indexes equal on both sides. Titles are
// compared without regard to case, locations exactly. The sort is stable, so equal entries keep
// their previous order. Clearing the tree also drops the current row.
void TFrmAttachmentBrowser::sortItems()
{
    m_filling = true;
    std::stable_sort(m_items.begin(), m_items.end(), [this](const auto &a, const auto &b) {
        return m_byTitle ? a->Title.compare(b->Title, Qt::CaseInsensitive) < 0 : a->Location < b->Location;
    });
    lvwAttachments->clear();
    for (const auto &a : std::as_const(m_items))
        ShowItem(new QTreeWidgetItem(lvwAttachments), *a);
    m_filling = false;
}

void TFrmAttachmentBrowser::LoadFromText(const QString &text)
{
    m_owning = true;
    ClearItems();
    // Set after ClearItems, which resets the flag to false when it ends.
    m_filling = true;
    for (const QString &line : attachmentLines(text))
        AddItem(std::make_shared<TKVAttachment>(line));
    m_filling = false;
    sortItems();
}

void TFrmAttachmentBrowser::LoadFromList(const QList<std::shared_ptr<TKVAttachment>> &list)
{
    m_owning = false;
    m_filling = true;
    // The list is the widget's own but the attachments are shared with the caller. Sorting
    // therefore leaves the caller's order alone, while an edit in the properties dialog changes
    // the tip's own objects.
    m_items.clear();
    lvwAttachments->clear();
    for (const auto &a : list)
        AddItem(a);
    m_filling = false;
    sortItems();
}

void TFrmAttachmentBrowser::ClearItems()
{
    m_filling = true;
    m_items.clear();
    lvwAttachments->clear();
    m_filling = false;
}

void TFrmAttachmentBrowser::setCheckBoxes(bool on)
{
    m_checkBoxes = on;
    m_filling = true;
    // Repaints each row in place, relying on equal indexes in the tree and in m_items. The check
    // marks come from the Tagged flags again, so switching the boxes off and on does not lose
    // them.
    for (int i = 0; i < m_items.size(); ++i)
        ShowItem(lvwAttachments->topLevelItem(i), *m_items.at(i));
    m_filling = false;
}

void TFrmAttachmentBrowser::setViewStyle(int style)
{
    // Large icons are 32 pixels, the other styles 16. Only style 3 shows the header and the file
    // name column: style 2, for instance, gives small icons with the title alone.
    const int size = style == 0 ? 32 : 16;
    lvwAttachments->setIconSize(QSize(size, size));
    lvwAttachments->setHeaderHidden(style != 3);
    lvwAttachments->setColumnHidden(1, style == 0 || style == 1 || style == 2);
}

// May be called by code or by the menu. setChecked sends toggled but not triggered, so ticking the
// action here does not call this method again.
void TFrmAttachmentBrowser::setArrangeByTitle(bool byTitle)
{
    m_byTitle = byTitle;
    (byTitle ? m_byTitleAction : m_byLocationAction)->setChecked(true);
    sortItems();
}

int TFrmAttachmentBrowser::count() const { return int(m_items.size()); }

// value gives a null pointer for a row outside the list, -1 included, so callers must test the
// result. The pointer is borrowed: the attachment lives only as long as a list still holds it.
TKVAttachment *TFrmAttachmentBrowser::attachmentAt(int row) const { return m_items.value(row).get(); }

void TFrmAttachmentBrowser::OpenItemExecute()
{
    // With no current item the index is -1, which attachmentAt turns into null, so nothing is
    // opened.
    const int row = lvwAttachments->indexOfTopLevelItem(lvwAttachments->currentItem());
    TKVAttachment *a = attachmentAt(row);
    if (!a || !m_context.launcher)
        return;
    // The attempt is made in either case. Without a prompter a failure is simply not shown.
    if (auto opened = openAttachment(*m_context.launcher, m_context.serverFolder, a->Location); !opened && m_context.prompter)
        m_context.prompter->error(messageCaption(), opened.error());
}

void TFrmAttachmentBrowser::btnPropsClick()
{
    QTreeWidgetItem *item = lvwAttachments->currentItem();
    TKVAttachment *a = attachmentAt(lvwAttachments->indexOfTopLevelItem(item));
    if (!a)
        return;
    // The row is repainted but not sorted again, so an attachment with a new title keeps its place
    // until the next sort or load. m_filling keeps the repaint from being reported as a click on
    // the check box.
    if (ShowAttachmentProps(m_context, *a, false, m_readOnly, this)) {
        m_filling = true;
        ShowItem(item, *a);
        m_filling = false;
    }
}

} // namespace kv::hottips
