/*
 * Runs the dialog in which inquiry tabs are added, captioned, reordered and removed, and items are
 * placed on custom tabs. m_doc holds the layout being edited; the tab row addresses its tabs by
 * the same index, and each TSurfaceItem wraps an element of the shown custom tab. While a tab is
 * shown, moved positions live in the item widgets, so StorePositions has to run before freeSurface
 * when they are to be kept. load must succeed before exec, and SaveClick is the step that puts the
 * layout into the settings.
 */
#include "tabdesigner.h"

#include "itemeditors.h"
#include "stretchhandlewidget.h"
#include "tabdialogs.h"

#include <fieldpicker/fieldpicker.h>
#include <config/core/kelvarodata.h>

#include <foundation/booltext.h>
#include <prompter/prompter.h>
#include <settings/kelvarosettings.h>

#include <QAction>
#include <QActionGroup>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::config {

namespace {

const QString kGroup = QStringLiteral("INQUIRYTABS");
const QString kPrompts = QStringLiteral("PROMPTS");
const QString kTitle = QStringLiteral("Inquiry Custom Field Layout Manager");
const QColor kCustomTabColour(192, 192, 255);

// The tab row: custom tabs (tab data true) are tinted light blue; the tint
// multiplies, so the caption keeps its colour.
class TTabRow : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base class paints first because the multiply mode works on pixels already there:
        // white becomes the tint, black stays black.
        QTabBar::paintEvent(event);
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        for (int i = 0; i < count(); ++i)
            if (tabData(i).toBool())
                painter.fillRect(tabRect(i).adjusted(2, 2, -2, 0), kCustomTabColour);
    }
};

// A caption as typed, not as a mnemonic.
QString tabText(const QString &caption)
{
    // "R&D" is passed on as "R&&D" and so shows as "R&D"; a single ampersand would be swallowed as
    // a shortcut mark.
    return QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

bool isField(const QString &name)
{
    return name == QLatin1String("edit") || name == QLatin1String("memo") || name == QLatin1String("picklist");
}

} // namespace

// ---------------------------------------------------------------------------

TSurfaceItem::TSurfaceItem(const QDomElement &element, QWidget *surface) : QLabel(surface), m_element(element)
{
    dress();
}

// Rebuilds the look from the element's attributes. The stored QDomElement refers to the same node
// as the document's, so calling this after an editor has written to the element shows the new
// values.
void TSurfaceItem::dress()
{
    const QString name = m_element.tagName();
    if (name == QLatin1String("label")) {
        setText(m_element.attribute(QStringLiteral("caption")));
        setStyleSheet(QString());
        return;
    }
    // Labels have returned by now, so the minimum size holds for buttons and fields; a label is
    // sized by its text.
    setMinimumSize(21, 21);
    if (name == QLatin1String("button")) {
        setText(m_element.attribute(QStringLiteral("caption")));
        setToolTip(m_element.attribute(QStringLiteral("caption")));
        setWordWrap(true);
        setAlignment(Qt::AlignCenter);
        setStyleSheet(QStringLiteral("QLabel { background: palette(button); border: 1px outset gray; }"));
        return;
    }
    const QString colour = name == QLatin1String("memo") ? QStringLiteral("blue") : name == QLatin1String("picklist") ? QStringLiteral("purple") : QStringLiteral("black");
    setText(InquiryTabDocument::FieldPanelText(m_element));
    setToolTip(m_element.attribute(QStringLiteral("fieldname")));
    setWordWrap(false);
    setAlignment(name == QLatin1String("memo") ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignLeft | Qt::AlignVCenter);
    setStyleSheet(QStringLiteral("QLabel { background: white; border: 1px solid %1; }").arg(colour));
    // Together with the minimum of 21, this pins single-line and pick-list fields to one height,
    // while a memo may grow.
    setMaximumHeight(name == QLatin1String("memo") ? QWIDGETSIZE_MAX : 21);
}

void TSurfaceItem::setItemBounds(const QRect &bounds)
{
    // The minimum is applied first, then the maximum: an edit field stored as 100 x 40 becomes 100
    // x 21, and one stored as 10 x 10 becomes 21 x 21.
    setGeometry(QRect(bounds.topLeft(), bounds.size().expandedTo(minimumSize()).boundedTo(maximumSize())));
}

// The base class is not called, so the event stays accepted and does not travel on to the surface,
// whose event filter would clear the selection.
void TSurfaceItem::mousePressEvent(QMouseEvent *event)
{
    Q_EMIT pressed(this, event->modifiers(), event->button());
}

void TSurfaceItem::mouseDoubleClickEvent(QMouseEvent *)
{
    Q_EMIT doubleClicked(this);
}

// ---------------------------------------------------------------------------

TInquiryTabDesignerDlg::TInquiryTabDesignerDlg(TConfigureKelvaroSettings &settings, prompt::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TInquiryTabDesignerDlg"));
    setWindowTitle(kTitle);
    auto *layout = new QVBoxLayout(this);
    auto *tools = new QToolBar(this);
    // The object name given here is the key by which action() finds the button again.
    const auto add = [&](const char *name, const QString &text, const QString &hint, auto slot) {
        QAction *a = tools->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add("tbNewTab", QStringLiteral("New Tab"), QStringLiteral("Add Tab"), &TInquiryTabDesignerDlg::NewTabClick);
    add("tbEditTab", QStringLiteral("Edit Tab"), QStringLiteral("Edit Selected Tab"), &TInquiryTabDesignerDlg::EditTabClick);
    tools->addSeparator();
    // An action group is exclusive by default, so Select Item and Add Item act as two modes. The
    // press handlers read the mode from whether tbAddItem is checked.
    auto *modes = new QActionGroup(this);
    QAction *select = tools->addAction(QStringLiteral("Select Item"));
    select->setObjectName(QStringLiteral("tbSelect"));
    select->setToolTip(QStringLiteral("Select Screen Item"));
    QAction *addItem = tools->addAction(QStringLiteral("Add Item"));
    addItem->setObjectName(QStringLiteral("tbAddItem"));
    for (QAction *a : {select, addItem}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    select->setChecked(true);
    add("tbEditItem", QStringLiteral("Edit Item"), QStringLiteral("Edit Selected Item"), &TInquiryTabDesignerDlg::EditItemClick);
    add("tbDeleteItem", QStringLiteral("Delete Item"), QStringLiteral("Remove Selected Item"), &TInquiryTabDesignerDlg::DeleteItemClick);
    tools->addSeparator();
    QAction *snap = add("tbSnap", QStringLiteral("Snap to Grid"), QStringLiteral("Toggle Snap to Grid"), &TInquiryTabDesignerDlg::SnapToGridClick);
    snap->setCheckable(true);
    layout->addWidget(tools);

    m_tabs = new TTabRow(this);
    m_tabs->setObjectName(QStringLiteral("tcTabs"));
    m_tabs->setMovable(true);
    m_tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_tabs);
    // The stack has two pages: the surface for a custom tab and a plain text preview for a
    // standard one.
    m_stack = new QStackedWidget(this);
    m_surface = new QWidget(m_stack);
    m_surface->setObjectName(QStringLiteral("pnlSurface"));
    m_surface->setAutoFillBackground(true);
    m_surface->installEventFilter(this);
    m_surface->setMinimumSize(560, 320);
    m_preview = new QLabel(m_stack);
    m_preview->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_surface);
    m_stack->addWidget(m_preview);
    layout->addWidget(m_stack, 1);
    // As a child of the surface, the handle shares the items' coordinate system and can lie above
    // them.
    m_handle = new TStretchHandleWidget(m_surface);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TInquiryTabDesignerDlg::SaveClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &TInquiryTabDesignerDlg::reject);

    connect(m_tabs, &QTabBar::currentChanged, this, &TInquiryTabDesignerDlg::tabChanged);
    // A tab dragged by the user has already moved in the row, so the document follows. Moves made
    // by code set m_moving and update the document themselves.
    connect(m_tabs, &QTabBar::tabMoved, this, [this](int from, int to) {
        if (m_moving)
            return;
        if (auto moved = m_doc.MoveTab(from, to); !moved)
            m_prompter.error(kTitle, moved.error());
    });
    connect(m_tabs, &QTabBar::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        // The move entries use the current tab's index as it is when the menu opens. With the
        // first of three tabs current, i is 0 and last is 2, so Left and First are disabled.
        const int i = m_tabs->currentIndex();
        const int last = m_tabs->count() - 1;
        menu.addAction(QStringLiteral("Add Tab"), this, &TInquiryTabDesignerDlg::NewTabClick);
        menu.addAction(QStringLiteral("Edit Tab"), this, &TInquiryTabDesignerDlg::EditTabClick);
        menu.addAction(QStringLiteral("Remove Tab"), this, &TInquiryTabDesignerDlg::RemoveTabClick)->setEnabled(m_doc.MayRemoveTab());
        menu.addSeparator();
        menu.addAction(QStringLiteral("Move Tab Left"), this, [this, i] { MoveTab(i, i - 1); })->setEnabled(i > 0);
        menu.addAction(QStringLiteral("Move Tab Right"), this, [this, i] { MoveTab(i, i + 1); })->setEnabled(i < last);
        menu.addAction(QStringLiteral("Move Tab First"), this, [this, i] { MoveTab(i, 0); })->setEnabled(i > 0);
        menu.addAction(QStringLiteral("Move Tab Last"), this, [this, i, last] { MoveTab(i, last); })->setEnabled(i < last);
        menu.exec(m_tabs->mapToGlobal(at));
    });
    // The items are walked from the back because later ones lie above earlier ones, so the topmost
    // wins where they overlap. If none is hit, the press acts as one on the bare surface: it drops
    // the selection and, in Add Item mode, starts a new item there.
    connect(m_handle, &TStretchHandleWidget::passedOn, this, [this](const QPoint &p, Qt::MouseButton, Qt::KeyboardModifiers mods) {
        // A press between the selected items reaches the item underneath, or the surface.
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
            if ((*it)->geometry().contains(p)) {
                selectItem(*it, mods & Qt::ControlModifier);
                return;
            }
        if (action(QStringLiteral("tbAddItem"))->isChecked()) {
            clearSelection();
            if (AddScreenItem(p.x(), p.y()))
                action(QStringLiteral("tbSelect"))->setChecked(true);
            return;
        }
        clearSelection();
    });
    connect(m_handle, &TStretchHandleWidget::doubleClicked, this, &TInquiryTabDesignerDlg::EditItemClick);
    resize(720, 480);
}

QAction *TInquiryTabDesignerDlg::action(const QString &name) const
{
    // Callers use the result without a null check, so renaming an action's object name means
    // changing each lookup of it as well.
    return findChild<QAction *>(name);
}

bool TInquiryTabDesignerDlg::load()
{
    // A missing setting reads as "0", and text that is no boolean falls back to false, so a
    // feature is on only when it is clearly switched on.
    const auto on = [this](const char *group, const char *name) {
        return StrToBoolDef(m_settings.GetSettingDef(QString::fromLatin1(group), QString::fromLatin1(name), QStringLiteral("0")), false);
    };
    m_features.useIntake = on("INTAKEFORMS", "UseIntake");
    m_features.useRma = on("RMA", "UseRMA");
    m_features.useContractTracking = on("CONTRACKING", "UseContractTracking");
    m_features.useTasks = on("TASKS", "USETASKS");
    m_features.useBilling = on("ADVTIME", "USETIMEANDBILLING");
    m_settings.LoadSettings(kPrompts);
    // A document that fails to load is reported here, and false tells the caller not to show the
    // dialog. The tab row has not been touched at that point.
    const auto loaded = m_doc.Load(m_settings.GetSettingGroupText(kGroup), m_features);
    if (!loaded) {
        m_prompter.error(kTitle, loaded.error());
        return false;
    }
    // While the row is emptied and refilled its indexes do not match the document, so m_moving
    // keeps tabChanged from acting on them.
    m_moving = true;
    while (m_tabs->count())
        m_tabs->removeTab(0);
    for (int i = 0; i < int(m_doc.tabs().size()); ++i)
        addTabToRow(i, false);
    m_moving = false;
    m_tabs->setCurrentIndex(0);
    // Index 0 is usually current already after the refill, and then setCurrentIndex sends no
    // signal, so the first tab is shown by a direct call.
    tabChanged(m_tabs->currentIndex());
    return true;
}

int TInquiryTabDesignerDlg::addTabToRow(int docIndex, bool select)
{
    const DesignerTab &tab = m_doc.tabs().at(size_t(docIndex));
    // The old value is restored instead of being set to false, because load calls this with the
    // flag already on.
    const bool wasMoving = m_moving;
    m_moving = true;
    const int index = m_tabs->addTab(tabText(tab.caption));
    m_tabs->setTabData(index, tab.custom);
    m_tabs->setTabToolTip(index, tab.custom ? QStringLiteral("Custom tab") : tab.element.attribute(QStringLiteral("type")));
    m_moving = wasMoving;
    // Selecting comes after the flag is restored, so that tabChanged runs and builds the new tab's
    // surface.
    if (select)
        m_tabs->setCurrentIndex(index);
    return index;
}

void TInquiryTabDesignerDlg::tabChanged(int index)
{
    // An empty row reports index -1, which ends here along with the signals sent while code
    // rebuilds the row.
    if (m_moving || index < 0 || index >= int(m_doc.tabs().size()))
        return;
    clearSelection();
    // The item widgets still belong to the tab being left. Their geometry has to be written back
    // before freeSurface deletes them, or moves made there would be lost.
    StorePositions();
    freeSurface();
    const DesignerTab &tab = m_doc.tabs().at(size_t(index));
    if (tab.custom) {
        m_customTab = tab.element;
        m_stack->setCurrentWidget(m_surface);
        BuildSurface();
    } else {
        // A null m_customTab marks a standard tab; eventFilter checks it before it takes a press
        // on the surface.
        m_customTab = QDomElement();
        // The second colon-separated part names the preview: "a:rma" shows as TABRMA. Without a
        // colon, value(1) is empty and just TAB remains.
        const QStringList parts = tab.element.attribute(QStringLiteral("type")).split(QLatin1Char(':'));
        m_preview->setText(QStringLiteral("TAB") + parts.value(1).toUpper() + QStringLiteral("\n\n") + tab.caption);
        m_stack->setCurrentWidget(m_preview);
    }
    updateTools();
}

void TInquiryTabDesignerDlg::updateTools()
{
    const int index = m_tabs->currentIndex();
    const bool custom = index >= 0 && index < int(m_doc.tabs().size()) && m_doc.tabs().at(size_t(index)).custom;
    for (const char *name : {"tbSelect", "tbAddItem", "tbSnap"})
        action(QString::fromLatin1(name))->setEnabled(custom);
    const int flag = index >= 0 && index < int(m_doc.tabs().size()) ? m_doc.tabs().at(size_t(index)).flag : 0;
    // The bits 1, 2 and 4 in the mask 7 are the view tabs. With custom tabs and the status tab,
    // these are the kinds EditTabClick can handle.
    action(QStringLiteral("tbEditTab"))->setEnabled(custom || (flag & 7) || flag == InquiryTabDocument::kStatusFlag);
    const int selected = m_handle->handle().ChildCount();
    // Editing needs exactly one selected item, while deleting takes any number from one up.
    action(QStringLiteral("tbEditItem"))->setEnabled(custom && selected == 1);
    action(QStringLiteral("tbDeleteItem"))->setEnabled(custom && selected >= 1);
}

void TInquiryTabDesignerDlg::BuildSurface()
{
    for (QDomElement e = m_customTab.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (InquiryTabDocument::IsItemName(e.tagName()))
            PlaceItem(e);
    // New child widgets are stacked on top, so the handle is raised again after the last item.
    m_handle->raise();
}

TSurfaceItem *TInquiryTabDesignerDlg::PlaceItem(const QDomElement &element)
{
    auto *item = new TSurfaceItem(element, m_surface);
    bool ok = true;
    // Unreadable bounds clear ok. The item is still placed with the rectangle returned, and the
    // error is reported below, so one bad element does not stop the rest of the tab.
    const QRect bounds = InquiryTabDocument::ItemBounds(element, &ok);
    if (element.tagName() == QLatin1String("label")) {
        // A label takes its size from its text; just the top-left corner comes from the document.
        item->adjustSize();
        item->move(bounds.topLeft());
    } else {
        item->setItemBounds(bounds);
    }
    if (!ok)
        m_prompter.error(kTitle, QStringLiteral("Error setting control position."));
    // A child added to a surface that is already visible stays hidden until it is shown
    // explicitly.
    item->show();
    connect(item, &TSurfaceItem::pressed, this, [this](TSurfaceItem *it, Qt::KeyboardModifiers mods, Qt::MouseButton) {
        selectItem(it, mods & Qt::ControlModifier);
    });
    connect(item, &TSurfaceItem::doubleClicked, this, [this](TSurfaceItem *it) {
        selectItem(it, false);
        EditItemClick();
    });
    m_items.push_back(item);
    return item;
}

void TInquiryTabDesignerDlg::freeSurface()
{
    // The handle refers to the selected widgets, so it lets go of them before they are deleted.
    // Nothing is saved here; callers who want the positions run StorePositions first.
    m_handle->handle().Detach();
    m_handle->sync();
    for (TSurfaceItem *item : m_items)
        delete item;
    m_items.clear();
}

void TInquiryTabDesignerDlg::selectItem(TSurfaceItem *item, bool add)
{
    // Without add, the old selection is dropped first, so the item ends up as the only one
    // selected. With it, as on a Ctrl+click, the item joins the others.
    if (!add)
        m_handle->handle().Detach();
    (void)m_handle->handle().Attach(item);
    m_handle->sync();
    updateTools();
}

void TInquiryTabDesignerDlg::clearSelection()
{
    m_handle->handle().Detach();
    m_handle->sync();
    updateTools();
}

// Writes the widgets' geometry into their elements, which are nodes of the document itself, so no
// further step is needed to update the layout. For labels the shown text goes back as the caption
// too.
void TInquiryTabDesignerDlg::StorePositions()
{
    for (TSurfaceItem *item : m_items) {
        QDomElement e = item->element();
        InquiryTabDocument::StoreItemBounds(e, item->geometry());
        if (e.tagName() == QLatin1String("label"))
            e.setAttribute(QStringLiteral("caption"), item->text());
    }
}

bool TInquiryTabDesignerDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_surface && event->type() == QEvent::MouseButtonPress && m_customTab.isElement()) {
        const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
        // The old selection goes first, so an item added by this press does not join it.
        clearSelection();
        if (action(QStringLiteral("tbAddItem"))->isChecked() && AddScreenItem(p.x(), p.y()))
            action(QStringLiteral("tbSelect"))->setChecked(true);
        return true;
    }
    // sync passes the surface size on as well, but it does not run on a resize, so the handle is
    // told here.
    if (watched == m_surface && event->type() == QEvent::Resize)
        m_handle->handle().setSurfaceSize(m_surface->size());
    return QDialog::eventFilter(watched, event);
}

void TInquiryTabDesignerDlg::NewTabClick()
{
    // With all the standard flags taken there is nothing left to choose, so the question is
    // skipped and a custom tab is made.
    if ((m_doc.tabFlags() & InquiryTabDocument::kAllStandardFlags) == InquiryTabDocument::kAllStandardFlags) {
        AddCustomTab();
        return;
    }
    // -1 stands for a cancelled choice and 0 for a custom tab; other values are a standard tab's
    // flag. A set askTabType callback answers in place of the dialog.
    int type = -1;
    if (askTabType) {
        type = askTabType(m_doc.tabFlags());
    } else {
        TSelectCustomTabDlg dialog(m_features, this);
        if (dialog.Execute(m_doc.tabFlags()))
            type = dialog.TabType();
    }
    if (type < 0)
        return;
    if (type == 0) {
        AddCustomTab();
        return;
    }
    int index = -1;
    switch (type) {
    case 1: case 2: case 4: {
        // The flags are single bits, so 1 and 2 equal their view numbers but view 3 has flag 4.
        // Choosing 4 therefore proposes the caption "View 3".
        const int view = type == 4 ? 3 : type;
        const auto caption = editViewTab(view, QStringLiteral("View %1").arg(view));
        if (!caption)
            return;
        index = m_doc.AddViewTab(view, *caption);
        break;
    }
    case InquiryTabDocument::kStatusFlag: {
        const auto caption = editStatusTab();
        if (!caption)
            return;
        index = m_doc.AddStatusTab(*caption);
        break;
    }
    default: {
        static const QList<QPair<int, QString>> names = {{256, "intake"}, {512, "links"},      {1024, "timelog"}, {2048, "rma"},
                                                         {4096, "contract"}, {8192, "history"}, {32768, "tasks"},  {65536, "billing"}};
        // A flag that is not in the list adds nothing: index stays -1 and the row is left alone.
        for (const auto &n : names)
            if (n.first == type)
                index = m_doc.AddSystemTab(n.second);
    }
    }
    if (index >= 0)
        addTabToRow(index, false);
}

void TInquiryTabDesignerDlg::AddCustomTab()
{
    const auto caption = m_prompter.askText(QStringLiteral("Create New Custom Tab"), QStringLiteral("Caption:"), QString());
    if (!caption)
        return;
    // A negative index means no tab was made. Unlike a standard tab, a new custom tab is selected
    // at once, which opens its empty surface for adding items.
    const int index = m_doc.AddCustomTab(*caption, QDateTime::currentDateTime());
    if (index >= 0)
        addTabToRow(index, true);
}

std::optional<QString> TInquiryTabDesignerDlg::editViewTab(int view, const QString &caption)
{
    // Without the data object the options dialog cannot be built, so the caption alone is asked
    // for, and a blank one counts as a cancel.
    if (!m_data) {
        const auto typed = m_prompter.askText(QStringLiteral("System Inquiry View Options"), QStringLiteral("Tab Caption:"), caption);
        if (!typed || typed->trimmed().isEmpty())
            return std::nullopt;
        return typed;
    }
    TInquiryTabViewOptions dialog(*m_data, m_prompter, this);
    dialog.setTabCaption(caption);
    dialog.setViewId(view);
    // A set viewOptions callback stands in for exec(); false from it means the same as a dismissed
    // dialog.
    if (viewOptions ? !viewOptions(dialog) : dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.TabCaption();
}

std::optional<QString> TInquiryTabDesignerDlg::editStatusTab()
{
    TInquiryTabStatusFields dialog(m_settings, this);
    if (statusFields ? !statusFields(dialog) : dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.TabCaption();
}

void TInquiryTabDesignerDlg::EditTabClick()
{
    const int index = m_tabs->currentIndex();
    if (index < 0)
        return;
    const DesignerTab &tab = m_doc.tabs().at(size_t(index));
    if (tab.flag == InquiryTabDocument::kStatusFlag || (tab.flag & 7)) {
        std::optional<QString> caption;
        if (tab.flag == InquiryTabDocument::kStatusFlag) {
            caption = editStatusTab();
        } else {
            bool ok = false;
            // The third colon-separated part is the view number: "a:b:2" gives 2. A missing or
            // non-numeric part leaves ok false, and 0 is passed.
            const int view = tab.element.attribute(QStringLiteral("type")).section(QLatin1Char(':'), 2, 2).toInt(&ok);
            caption = editViewTab(ok ? view : 0, tab.caption);
        }
        // The row changes its text after the document has taken the caption, so the two do not
        // drift apart.
        if (caption && m_doc.SetCaption(index, *caption))
            m_tabs->setTabText(index, tabText(*caption));
        return;
    }
    // The remaining standard tabs have nothing to edit here.
    if (!tab.custom)
        return;
    const auto caption = m_prompter.askText(QStringLiteral("Edit Selected Tab"), QStringLiteral("Caption:"), m_doc.tabs().at(size_t(index)).caption);
    if (caption && m_doc.SetCaption(index, *caption))
        m_tabs->setTabText(index, tabText(*caption));
}

void TInquiryTabDesignerDlg::RemoveTabClick()
{
    const int index = m_tabs->currentIndex();
    if (index < 0 || !m_doc.MayRemoveTab())
        return;
    // Custom tabs have flag 0. The flag just picks the wording of the question; the removal below
    // is the same for both kinds.
    const bool standard = m_doc.tabs().at(size_t(index)).flag != 0;
    const QString question = standard
        ? QStringLiteral("The standard tab you selected is about to be removed (hidden) from the system.\r\nif you choose to add this tab back "
                         "later, it will retain the same format and \r\nvalues as it did when it was removed.\r\n\r\nAre you sure you wish to continue?")
        : QStringLiteral("The custom tab you selected is about to be removed from the system.  \r\nAll modifications on this tab will be "
                         "lost.\r\n\r\nAre you sure you wish to continue?");
    if (m_prompter.message(prompt::Kind::Confirmation, kTitle, question, prompt::Buttons::YesNo) != prompt::Answer::Yes)
        return;
    // The item widgets go before the document drops the tab they belong to. With m_items empty and
    // m_customTab null, the closing tabChanged call has no old positions to store.
    freeSurface();
    m_customTab = QDomElement();
    m_doc.RemoveTab(index);
    // The signal sent during removeTab is suppressed, and tabChanged runs by hand once the row and
    // the document have both lost the tab.
    m_moving = true;
    m_tabs->removeTab(index);
    m_moving = false;
    tabChanged(m_tabs->currentIndex());
}

void TInquiryTabDesignerDlg::MoveTab(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= m_tabs->count() || to >= m_tabs->count())
        return;
    // moveTab emits tabMoved as a drag does. Without the flag, that handler would move the tab in
    // the document and the call below would move it a second time.
    m_moving = true;
    m_tabs->moveTab(from, to);
    m_moving = false;
    if (auto moved = m_doc.MoveTab(from, to); !moved)
        m_prompter.error(kTitle, moved.error());
    m_tabs->setCurrentIndex(to);
}

// Adds a label element to the current tab and pulls it back inside the right and bottom edges. On
// a surface 560 wide, a label 60 wide placed at x = 540 ends up at x = 500.
QLabel *TInquiryTabDesignerDlg::addLabel(const QString &caption, int x, int y)
{
    const int tab = m_tabs->currentIndex();
    QDomElement e = m_doc.AppendItem(tab, QStringLiteral("label"));
    e.setAttribute(QStringLiteral("caption"), caption);
    TSurfaceItem *label = PlaceItem(e);
    label->adjustSize();
    if (x + label->width() > m_surface->width())
        x = m_surface->width() - label->width();
    if (y + label->height() > m_surface->height())
        y = m_surface->height() - label->height();
    label->move(x, y);
    InquiryTabDocument::StoreItemBounds(e, label->geometry());
    return label;
}

namespace {
bool runButtonEditor(QWidget *parent, prompt::Prompter &prompter, QDomElement element, bool isNew)
{
    TInquiryTabCustomButtonEdit dialog(parent);
    dialog.setPrompter(&prompter);
    return dialog.EditButton(element, isNew);
}
} // namespace

bool TInquiryTabDesignerDlg::AddScreenItem(int x, int y)
{
    // The point as clicked is kept for EditFieldItem, which places the caption label by it and not
    // by the fitted field position.
    m_curX = x;
    m_curY = y;
    int type = 0;
    if (askItemType) {
        type = askItemType();
    } else {
        TInquiryTabCustomFieldType dialog(this);
        if (dialog.exec() == QDialog::Accepted)
            type = dialog.EditType();
    }
    // 0 means that the choice was cancelled; nothing has been added to the document yet.
    if (type <= 0)
        return false;
    const int tab = m_tabs->currentIndex();
    if (type == 5) {
        const auto caption = m_prompter.askText(QStringLiteral("New Label"), QStringLiteral("Caption:"), QString());
        // An empty caption counts as a cancel, since a label without text could hardly be seen or
        // clicked.
        if (!caption || caption->isEmpty())
            return false;
        auto *label = static_cast<TSurfaceItem *>(addLabel(*caption, x, y));
        selectItem(label, false);
        return false;
    }
    static const char *names[] = {"", "edit", "memo", "button", "picklist"};
    // The type is used directly as the array index. Label type 5 has returned above, so the
    // question must yield 1 to 4 for this line.
    QDomElement element = m_doc.AppendItem(tab, QString::fromLatin1(names[type]));
    if (element.isNull())
        return false;
    // Fitted against the surface by the default field size.
    const int fx = std::max(0, std::min(x, m_surface->width() - 100));
    // On a surface of 560 x 320, a click at (500, 310) is fitted to (460, 299).
    const int fy = std::max(0, std::min(y, m_surface->height() - 21));
    const QSize size = type == 3 ? QSize(75, 25) : QSize(100, 21);
    InquiryTabDocument::StoreItemBounds(element, QRect(QPoint(fx, fy), size));
    TSurfaceItem *label = nullptr;
    bool ok = false;
    if (type == 3) {
        // The element is already in the document while its editor runs, so a cancelled button has
        // to be taken out again. For fields, EditFieldItem does that itself.
        ok = editButton ? editButton(element, true) : runButtonEditor(this, m_prompter, element, true);
        if (!ok)
            InquiryTabDocument::RemoveItem(element);
    } else {
        ok = EditFieldItem(element, true, &label);
    }
    if (!ok)
        return false;
    // The widget is made after the editor has finished, so it is dressed from the final
    // attributes.
    TSurfaceItem *item = PlaceItem(element);
    selectItem(item, false);
    // The caption label joins the field in the selection, so both can be moved as a pair right
    // after they are placed.
    if (label)
        selectItem(label, true);
    m_handle->raise();
    return true;
}

bool TInquiryTabDesignerDlg::EditFieldItem(QDomElement element, bool isNew, TSurfaceItem **labelOut)
{
    QString caption;
    bool ok = false;
    // A set editField callback replaces the dialog and hands back the caption itself; otherwise
    // the caption is read from the dialog after OK.
    if (editField) {
        ok = editField(element, isNew, &caption);
    } else {
        TInquiryTabCustomFieldEdit dialog(this);
        dialog.setConnection(m_connection.get());
        if (m_data)
            dialog.setFieldPicker([this](int source) -> std::optional<TInquiryTabCustomFieldEdit::Picked> {
                const TFieldSource mode = source == 2 ? TFieldSource::fsContactManager
                    : source == 1                     ? TFieldSource::fsInquiryStatusFields
                                                      : TFieldSource::fsUserDefinedInquiry;
                const auto picked = runFieldPicker(*m_data, mode);
                // There are three outcomes: a failure is reported, a cancelled pick or one without
                // a field name returns nothing, and a real pick comes back as "table.field" with
                // its prompt.
                if (!picked) {
                    m_prompter.error(kTitle, picked.error());
                    return std::nullopt;
                }
                if (!picked.value() || picked.value()->fieldName.isEmpty())
                    return std::nullopt;
                return TInquiryTabCustomFieldEdit::Picked{picked.value()->tableName + QLatin1Char('.') + picked.value()->fieldName,
                                                          picked.value()->prompt};
            });
        ok = isNew ? dialog.NewField(element) : dialog.EditField(element);
        if (ok && dialog.includeCaption())
            caption = dialog.captionText();
    }
    if (!ok) {
        // Only an element that was just created is removed on cancel; an existing field stays in
        // the layout.
        if (isNew)
            InquiryTabDocument::RemoveItem(element);
        return false;
    }
    // The caption label is made for new fields alone, so editing a field later does not add
    // another one.
    if (isNew && !caption.isEmpty()) {
        // The caption stands left of the field and follows it in the tab.
        QDomElement e = m_doc.InsertItemAfter(element, QStringLiteral("label"));
        e.setAttribute(QStringLiteral("caption"), caption);
        TSurfaceItem *label = PlaceItem(e);
        label->adjustSize();
        // For a click at (200, 50) and a label 60 wide, the label lands at (137, 54): three pixels
        // left of the click and four below it. It is held at x = 0 and above the bottom edge if
        // there is too little room.
        int top = m_curY + 4;
        if (top + label->height() > m_surface->height())
            top = m_surface->height() - label->height();
        label->move(std::max(0, m_curX - label->width() - 3), top);
        InquiryTabDocument::StoreItemBounds(e, label->geometry());
        if (labelOut)
            *labelOut = label;
    }
    return true;
}

void TInquiryTabDesignerDlg::EditItemClick()
{
    TStretchHandle &h = m_handle->handle();
    if (h.ChildCount() != 1)
        return;
    auto *item = dynamic_cast<TSurfaceItem *>(h.GetChildControl(0));
    QDomElement e = item->element();
    const QString name = e.tagName();
    if (name == QLatin1String("label")) {
        const auto caption = m_prompter.askText(QStringLiteral("Change Label"), QStringLiteral("Caption:"), e.attribute(QStringLiteral("caption")));
        if (!caption || caption->isEmpty())
            return;
        e.setAttribute(QStringLiteral("caption"), *caption);
        item->setText(*caption);
        item->adjustSize();
    } else if (isField(name)) {
        if (!EditFieldItem(e, false, nullptr))
            return;
        item->dress();
    } else if (name == QLatin1String("button")) {
        if (!(editButton ? editButton(e, false) : runButtonEditor(this, m_prompter, e, false)))
            return;
        item->dress();
    }
    // Selecting the item again makes the handle take up its new bounds, as a changed label text
    // also changes its size.
    selectItem(item, false);
}

void TInquiryTabDesignerDlg::DeleteItemClick()
{
    TStretchHandle &h = m_handle->handle();
    if (!h.Attached())
        return;
    if (m_prompter.message(prompt::Kind::Confirmation, kTitle, QStringLiteral("Are you sure you wish to delete the selected items?"),
                           prompt::Buttons::YesNo)
        != prompt::Answer::Yes)
        return;
    // The widgets are collected before clearSelection, because detaching empties the list they are
    // read from.
    std::vector<TSurfaceItem *> doomed;
    for (int i = h.ChildCount() - 1; i >= 0; --i)
        doomed.push_back(dynamic_cast<TSurfaceItem *>(h.GetChildControl(i)));
    clearSelection();
    for (TSurfaceItem *item : doomed) {
        InquiryTabDocument::RemoveItem(item->element());
        // The pointer has to leave m_items before the widget is deleted, or the next
        // StorePositions or freeSurface would use a dead item.
        m_items.erase(std::remove(m_items.begin(), m_items.end(), item), m_items.end());
        delete item;
    }
    updateTools();
}

void TInquiryTabDesignerDlg::SnapToGridClick()
{
    TStretchHandle &h = m_handle->handle();
    h.setSnapToGrid(!h.SnapToGrid());
    // The button is set from the handle's state. setChecked does not emit triggered, so this slot
    // is not called again.
    action(QStringLiteral("tbSnap"))->setChecked(h.SnapToGrid());
}

void TInquiryTabDesignerDlg::SaveClick()
{
    clearSelection();
    // The positions must be in the elements before the widgets are freed and before ToXml turns
    // the document into text.
    StorePositions();
    freeSurface();
    m_settings.SetSettingGroupText(kGroup, m_doc.ToXml());
    m_settings.SaveSettings(kGroup);
    m_settings.SaveSettings(kPrompts);
    QDialog::accept();
}

// Cancel, Escape and closing the window all arrive here, so the question is asked in each case;
// any answer but Yes keeps the dialog open.
void TInquiryTabDesignerDlg::reject()
{
    if (m_prompter.message(prompt::Kind::Warning, kTitle, QStringLiteral("Are you sure you wish to cancel?  \r\nAny changes made will be lost."),
                           prompt::Buttons::YesNo)
        != prompt::Answer::Yes)
        return;
    QDialog::reject();
}

void runInquiryTabDesigner(TKelvaroData &data, prompt::Prompter &prompter, QWidget *parent)
{
    TInquiryTabDesignerDlg dialog(data.Settings(), prompter, parent);
    // The connection and the data are handed over before exec, since the field picker, the pick
    // lists and the view options depend on them.
    dialog.setConnection(data.connection());
    dialog.setData(&data);
    // load has already shown its error, so the function ends without opening the dialog.
    if (!dialog.load())
        return;
    dialog.exec();
}

} // namespace kv::config
