/*
 * Lets the user lay out the tabs, labels and fields of the contact form on a surface, working on
 * an XML document held in memory. Loading fills the tab bar from the document, and the items of
 * the current tab alone exist as widgets. Each widget holds its DOM element, which shares its node
 * with the document, so attribute changes go straight into it. Positions live in the widgets while
 * a tab is open and must be copied back before the widgets are freed. The settings group is
 * written when the dialog is accepted; until then the stored layout is unchanged.
 */
#include "contactformdesigner.h"

#include "stretchhandlewidget.h"

#include <config/core/kelvarodata.h>
#include <config/settingspages/featurepages.h>
#include <foundation/booltext.h>
#include <prompter/prompter.h>
#include <settings/kelvarosettings.h>
#include <xml/domattribute.h>

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <utility>

namespace kv::config {

namespace {

const QString kGroup = QStringLiteral("SACFLAYOUT");
const QString kTitle = QStringLiteral("Standalone contact manager custom field layout designer");
// Session key under which the last state of the prompt check box is remembered between insertions.
const QString kAddLabel = QStringLiteral("CMFIELDLAYOUTADDLABEL");

// Names taken out of the picker when a new field is inserted. Editing a placed item does not apply
// this list.
QStringList standardFields()
{
    return {QStringLiteral("CONTACTS_ID"), QStringLiteral("CONTACT"),   QStringLiteral("Company"),   QStringLiteral("Title"),
            QStringLiteral("ADDR1"),       QStringLiteral("ADDR2"),     QStringLiteral("CITY"),      QStringLiteral("STATE"),
            QStringLiteral("ZIP"),         QStringLiteral("COUNTRY"),   QStringLiteral("PHONE"),     QStringLiteral("FAX"),
            QStringLiteral("EMAIL"),       QStringLiteral("EXT"),       QStringLiteral("PRODUCT"),   QStringLiteral("CATEGORY"),
            QStringLiteral("FIRSTNAME"),   QStringLiteral("LASTNAME"),  QStringLiteral("STARTDATE"), QStringLiteral("STARTUSER"),
            QStringLiteral("LASTDATE"),    QStringLiteral("LASTUSER"),  QStringLiteral("NOTES")};
}

// Position attributes are read without regard to the case of their names,
// as the client's contact dialog reads them ("Height" is "height").
QRect boundsOf(const QDomElement &e)
{
    // The fallback stands for an absent value and for text that is no integer, such as "12px". The
    // conversion flag is tested rather than the number, so a stored 0 is kept.
    auto read = [&e](const char *name, int fallback) {
        bool ok = false;
        const int v = xml::attributeValue(e, QString::fromLatin1(name)).trimmed().toInt(&ok);
        return ok ? v : fallback;
    };
    return QRect(read("left", 10), read("top", 10), read("width", 100), read("height", 21));
}

// Writes the position the designer shows into every item of the layout that
// lacks one (items of tabs not opened in this session keep what they had),
// so the contact dialog places each item where the designer showed it.
void completeBounds(const QDomElement &root)
{
    for (QDomElement tab = root.firstChildElement(QStringLiteral("tab")); !tab.isNull(); tab = tab.nextSiblingElement(QStringLiteral("tab")))
        for (QDomElement e = tab.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            // Other elements inside a tab are left exactly as they were read.
            if (e.tagName() != QLatin1String("label") && e.tagName() != QLatin1String("edit"))
                continue;
            // Read once before anything is written. An item with just left="40" keeps 40 and gets
            // top 10, height 21 and width 100.
            const QRect r = boundsOf(e);
            const std::pair<const char *, int> parts[] = {{"top", r.y()}, {"left", r.x()}, {"height", r.height()}, {"width", r.width()}};
            for (const auto &[name, value] : parts) {
                bool ok = false;
                (void)xml::attributeValue(e, QString::fromLatin1(name)).trimmed().toInt(&ok);
                if (!ok)
                    xml::setAttributeValue(e, QString::fromLatin1(name), QString::number(value));
            }
        }
}

// Written in lower case; another spelling of the name is taken off, so that
// the client does not find the old value beside the new one.
void storeBounds(QDomElement e, const QRect &r)
{
    xml::setAttributeValue(e, QStringLiteral("top"), QString::number(r.y()));
    xml::setAttributeValue(e, QStringLiteral("left"), QString::number(r.x()));
    xml::setAttributeValue(e, QStringLiteral("height"), QString::number(r.height()));
    xml::setAttributeValue(e, QStringLiteral("width"), QString::number(r.width()));
}

} // namespace

// ---------------------------------------------------------------------------

TCMCustomFieldLayoutAddEdit::TCMCustomFieldLayoutAddEdit(TKelvaroData &data, QWidget *parent) : QDialog(parent), m_data(data)
{
    setObjectName(QStringLiteral("TCMCustomFieldLayoutAddEdit"));
    setWindowTitle(QStringLiteral("Select Contact Field"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please choose a field:"), this));
    m_fields = new ContactFieldListModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("lbFields"));
    m_list->setModel(m_fields);
    // A double click picks the row and closes the dialog, so it must not open an editor in the
    // list.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_list);
    m_label = new QCheckBox(QStringLiteral("Include a prompt for this field"), this);
    m_label->setChecked(true);
    layout->addWidget(m_label);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    (void)m_fields->load(m_data);
    connect(m_list, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            accept();
    });
}

void TCMCustomFieldLayoutAddEdit::RemoveField(const QString &name)
{
    m_fields->removeField(name);
}

// Empty when no row is current; callers treat that like a cancelled dialog, even after OK.
QString TCMCustomFieldLayoutAddEdit::ContactField() const
{
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? m_fields->row(current.row()) : QString();
}

// Used when an existing item is edited. The prompt check box is hidden because a prompt label is
// made only on insertion. A name that is not listed leaves the selection as it was.
void TCMCustomFieldLayoutAddEdit::setContactField(const QString &name)
{
    if (const int row = m_fields->rowOf(name); row >= 0)
        m_list->setCurrentIndex(m_fields->index(row, 0));
    m_label->hide();
}

// A size of 30 gives "30"; zero, null or a failed lookup gives an empty text, so the fieldsize
// attribute is then written empty.
QString TCMCustomFieldLayoutAddEdit::FieldSize() const
{
    const int size = column(QStringLiteral("FIELD_SIZE")).toInt();
    return size > 0 ? QString::number(size) : QString();
}

bool TCMCustomFieldLayoutAddEdit::IncludeLabel() const
{
    return m_label->isChecked();
}

void TCMCustomFieldLayoutAddEdit::setIncludeLabel(bool on)
{
    m_label->setChecked(on);
}

// Asks the database on each call for the row now selected, so the answer follows the selection. No
// selection, a failed query and a missing row all give an empty text.
QString TCMCustomFieldLayoutAddEdit::column(const QString &name) const
{
    const QString field = ContactField();
    if (field.isEmpty())
        return {};
    auto rs = m_data.query(QStringLiteral("SELECT * FROM CONFLDS WHERE FIELD_NAME = :n"), {{QStringLiteral(":n"), field}});
    if (!rs || (*rs)->eof())
        return {};
    return (*rs)->value(name).toString();
}

// ---------------------------------------------------------------------------

TFormItem::TFormItem(const QDomElement &element, QWidget *surface) : QLabel(surface), m_element(element)
{
    dress();
}

// Brings the widget's look in line with its element, and is called again after the element's
// attributes change. A label returns early: it gets no frame and no minimum size, since it is
// sized to its text.
void TFormItem::dress()
{
    if (m_element.tagName() == QLatin1String("label")) {
        setText(m_element.attribute(QStringLiteral("caption")));
        return;
    }
    // 21 is the default item height and also the width given to yesno fields, so those fit the
    // minimum exactly.
    setMinimumSize(21, 21);
    setText(m_element.attribute(QStringLiteral("fieldname")));
    setToolTip(QStringLiteral("CONTACTS.") + m_element.attribute(QStringLiteral("fieldname")));
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setStyleSheet(QStringLiteral("QLabel { background: white; border: 1px solid black; }"));
}

void TFormItem::mousePressEvent(QMouseEvent *event)
{
    // The base handler is not called. It would ignore the press, which would then travel to the
    // surface, where the event filter treats it as a click on empty space and clears the
    // selection.
    Q_EMIT pressed(this, event->modifiers());
}

// ---------------------------------------------------------------------------

TCMCustomFormLayout::TCMCustomFormLayout(TKelvaroData &data, prompt::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_data(data), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TCMCustomFormLayout"));
    setWindowTitle(kTitle);
    auto *layout = new QVBoxLayout(this);
    auto *tools = new QToolBar(this);
    // The object name given here is what action() searches for, so renaming one means changing
    // each lookup of it.
    const auto add = [&](const char *name, const QString &text, const QString &hint) {
        QAction *a = tools->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        return a;
    };
    connect(add("tbAddTab", QStringLiteral("New Tab"), QStringLiteral("Add New Tab")), &QAction::triggered, this, &TCMCustomFormLayout::AddTabClick);
    connect(add("tbEditTab", QStringLiteral("Edit Tab"), QStringLiteral("Edit Selected Tab")), &QAction::triggered, this,
            &TCMCustomFormLayout::RenameTabClick);
    tools->addSeparator();
    auto *modes = new QActionGroup(this);
    // These three exclude one another; the checked one decides what a click on the surface does.
    for (QAction *a : {add("tbSelect", QStringLiteral("Select Item"), QStringLiteral("Select Item")),
                       add("tbInsertField", QStringLiteral("Insert Field"), QStringLiteral("Insert Contact Field")),
                       add("tbInsertText", QStringLiteral("Insert Text"), QStringLiteral("Insert Static Text "))}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    action(QStringLiteral("tbSelect"))->setChecked(true);
    connect(add("tbEditItem", QStringLiteral("Edit Item"), QStringLiteral("Edit Selected Item")), &QAction::triggered, this,
            &TCMCustomFormLayout::EditItemClick);
    connect(add("tbDeleteItem", QStringLiteral("Delete Item"), QStringLiteral("Delete Selected Item")), &QAction::triggered, this,
            &TCMCustomFormLayout::DeleteItemClick);
    tools->addSeparator();
    QAction *snap = add("tbSnap", QStringLiteral("Snap to Grid"), QStringLiteral("Toggle Snap to Grid on/off"));
    snap->setCheckable(true);
    // The click has already flipped the button, so its state is set again from the handle, which
    // holds the real setting.
    connect(snap, &QAction::triggered, this, [this, snap] {
        m_handle->handle().setSnapToGrid(!m_handle->handle().SnapToGrid());
        snap->setChecked(m_handle->handle().SnapToGrid());
    });
    layout->addWidget(tools);
    m_tabs = new QTabBar(this);
    m_tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_tabs);
    m_surface = new QWidget(this);
    m_surface->setObjectName(QStringLiteral("RzPanel1"));
    m_surface->setMinimumSize(520, 300);
    // The surface is a plain widget, so its mouse presses are caught in eventFilter instead of in
    // a subclass.
    m_surface->installEventFilter(this);
    layout->addWidget(m_surface, 1);
    // A child of the surface like the items, so it shares their coordinates and has to be raised
    // above items created later.
    m_handle = new TStretchHandleWidget(m_surface);
    m_handle->installEventFilter(this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TCMCustomFormLayout::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TCMCustomFormLayout::reject);
    // Also fires while tabs are added and removed in code; m_switching keeps tabChanged from
    // acting then.
    connect(m_tabs, &QTabBar::currentChanged, this, &TCMCustomFormLayout::tabChanged);
    connect(m_tabs, &QTabBar::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Rename Tab"), this, &TCMCustomFormLayout::RenameTabClick);
        menu.addAction(QStringLiteral("Delete Tab"), this, &TCMCustomFormLayout::DeleteTabClick)->setEnabled(m_tabs->count() > 1);
        menu.exec(m_tabs->mapToGlobal(at));
    });
    // Takes clicks the handle passes on. Items are tried from the newest to the oldest, because
    // later siblings lie on top; where two overlap the visible one is chosen. A point that hits no
    // item counts as a click on the surface.
    connect(m_handle, &TStretchHandleWidget::passedOn, this, [this](const QPoint &p, Qt::MouseButton, Qt::KeyboardModifiers mods) {
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
            if ((*it)->geometry().contains(p)) {
                selectItem(*it, mods & Qt::ControlModifier);
                return;
            }
        surfaceClicked(p);
    });
    connect(m_handle, &TStretchHandleWidget::doubleClicked, this, &TCMCustomFormLayout::EditItemClick);
    resize(640, 440);
}

// Gives null for an unknown name, and callers use the result unchecked, so the names must match
// those set in the constructor.
QAction *TCMCustomFormLayout::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

// Builds the document, then m_tabElements, then the tab bar. Entry i of m_tabElements belongs to
// tab i of the bar, and adding or deleting a tab has to keep that pairing. On false a message has
// been shown and the dialog must not open.
bool TCMCustomFormLayout::load()
{
    const QString stored = m_data.Settings().GetSettingGroupText(kGroup);
    m_doc = QDomDocument();
    QString message;
    int line = 0;
    // A group without text starts with one empty tab, so there is something to place items on.
    if (stored.trimmed().isEmpty()) {
        (void)m_doc.setContent(QStringLiteral("<tablayout><tab caption=\"Contact Fields\"/></tablayout>"));
    } else if (!m_doc.setContent(stored.trimmed(), &message, &line)) {
        m_prompter.error(kTitle, QStringLiteral("The contact form layout cannot be read (line %1): %2").arg(line).arg(message));
        return false;
    }
    const bool tracking = StrToBoolDef(m_data.Settings().GetSettingDef(QStringLiteral("CONTRACKING"), QStringLiteral("UseContractTracking"), QStringLiteral("0")), false);
    m_tabElements.clear();
    bool hasContract = false;
    for (QDomElement tab = m_doc.documentElement().firstChildElement(); !tab.isNull(); tab = tab.nextSiblingElement()) {
        if (tab.tagName() != QLatin1String("tab"))
            continue;
        // One blank caption refuses the whole layout, not just that tab.
        if (tab.attribute(QStringLiteral("caption")).isEmpty()) {
            m_prompter.error(kTitle, QStringLiteral("Tab caption can not be blank."));
            return false;
        }
        // Looks at the type, not the caption, so a renamed contract tab still counts and no second
        // one is added.
        hasContract = hasContract || tab.attribute(QStringLiteral("type")).compare(QLatin1String("contract"), Qt::CaseInsensitive) == 0;
        m_tabElements.push_back(tab);
    }
    if (tracking && !hasContract) {
        const QDomElement contract = AppendContractTrackingTab(m_doc, m_data.Settings());
        if (!contract.isNull())
            m_tabElements.push_back(contract);
    }
    // Removing tabs and adding the first one emit currentChanged. Without this flag tabChanged
    // would run while the bar is half built.
    m_switching = true;
    while (m_tabs->count())
        m_tabs->removeTab(0);
    // A single ampersand marks a shortcut in a tab's text, so it is doubled for display: "Sales &
    // Service" is set as "Sales && Service". The element keeps the plain caption.
    for (const QDomElement &tab : m_tabElements)
        m_tabs->addTab(QString(tab.attribute(QStringLiteral("caption"))).replace(QLatin1Char('&'), QStringLiteral("&&")));
    m_switching = false;
    // The first tab added is already current, so this emits no signal, and tabChanged is called
    // directly to lay the tab out.
    m_tabs->setCurrentIndex(0);
    tabChanged(0);
    return true;
}

// True only when the layout could be read and the user pressed OK, which has by then stored it.
bool TCMCustomFormLayout::Execute()
{
    if (!load())
        return false;
    return exec() == QDialog::Accepted;
}

// Swaps the widgets of the old tab for those of the new one. An index without an element is
// ignored, which also covers the -1 of an empty bar.
void TCMCustomFormLayout::tabChanged(int index)
{
    if (m_switching || index < 0 || index >= int(m_tabElements.size()))
        return;
    clearSelection();
    // Must precede freeSurface: moves and resizes made on the old tab exist only in the widgets
    // until they are copied here.
    StoreAllPositions();
    freeSurface();
    m_curTab = m_tabElements.at(size_t(index));
    for (QDomElement e = m_curTab.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.tagName() == QLatin1String("label") || e.tagName() == QLatin1String("edit"))
            place(e);
    // New widgets are stacked above their older siblings and would cover the handle.
    m_handle->raise();
    updateTools();
}

// Makes the widget for one element already in the document. Bounds are read from the element, so a
// caller that knows them stores them first. The new item goes to the end of m_items, which keeps
// the list in stacking order for the hit test.
TFormItem *TCMCustomFormLayout::place(const QDomElement &element)
{
    auto *item = new TFormItem(element, m_surface);
    item->setItemBounds(boundsOf(element));
    // Captions take the size of their text.
    if (element.tagName() == QLatin1String("label"))
        item->adjustSize();
    // A child created under a surface that is already visible stays hidden until it is shown.
    item->show();
    connect(item, &TFormItem::pressed, this, [this](TFormItem *it, Qt::KeyboardModifiers mods) { selectItem(it, mods & Qt::ControlModifier); });
    m_items.push_back(item);
    return item;
}

// The handle lets go first, since it refers to the widgets about to be deleted. Positions are not
// saved here; a caller that wants them calls StoreAllPositions before.
void TCMCustomFormLayout::freeSurface()
{
    m_handle->handle().Detach();
    m_handle->sync();
    for (TFormItem *item : m_items)
        delete item;
    m_items.clear();
}

// With add false the item becomes the sole selection; with add true, as for a Ctrl click, it joins
// the items already held.
void TCMCustomFormLayout::selectItem(TFormItem *item, bool add)
{
    if (!add)
        m_handle->handle().Detach();
    (void)m_handle->handle().Attach(item);
    m_handle->sync();
    updateTools();
}

void TCMCustomFormLayout::clearSelection()
{
    m_handle->handle().Detach();
    m_handle->sync();
    updateTools();
}

// Run after each change of selection. The Delete key also goes by the state of tbDeleteItem, so
// this guards it as well as the button.
void TCMCustomFormLayout::updateTools()
{
    const int selected = m_handle->handle().ChildCount();
    action(QStringLiteral("tbEditItem"))->setEnabled(selected == 1);
    action(QStringLiteral("tbDeleteItem"))->setEnabled(selected >= 1);
}

// Searches the whole document, not just the open tab, so a field placed on one tab is not offered
// for another.
QStringList TCMCustomFormLayout::placedFields() const
{
    QStringList names;
    const QDomNodeList edits = m_doc.documentElement().elementsByTagName(QStringLiteral("edit"));
    for (int i = 0; i < edits.size(); ++i)
        names << edits.at(i).toElement().attribute(QStringLiteral("fieldname"));
    return names;
}

// A chooseField function, when set, answers in place of the dialog. An empty field in the answer
// means nothing was chosen.
TCMCustomFormLayout::Choice TCMCustomFormLayout::ChooseContactField(const QStringList &placed)
{
    if (chooseField)
        return chooseField(placed);
    TCMCustomFieldLayoutAddEdit dialog(m_data, this);
    for (const QString &name : standardFields() + placed)
        dialog.RemoveField(name);
    // Nothing remembered yet means the prompt is wanted. The state is written back only after OK
    // with a field selected, so a cancelled dialog does not change it.
    const QString remembered = m_data.GetSession(kAddLabel);
    dialog.setIncludeLabel(remembered.isEmpty() || StrToBoolDef(remembered, true));
    if (dialog.exec() != QDialog::Accepted || dialog.ContactField().isEmpty())
        return {};
    m_data.SetSession(kAddLabel, dialog.IncludeLabel() ? QStringLiteral("-1") : QStringLiteral("0"));
    // An empty prompt tells surfaceClicked to make no label.
    return {dialog.ContactField(), dialog.FieldType(), dialog.FieldSize(), dialog.IncludeLabel() ? dialog.FieldCaption() : QString()};
}

// Clears the selection in every mode, then inserts a field or a text according to the checked
// tool. A cancelled or empty answer returns early and leaves the insert tool checked for another
// try.
void TCMCustomFormLayout::surfaceClicked(const QPoint &at)
{
    clearSelection();
    if (m_curTab.isNull())
        return;
    if (action(QStringLiteral("tbInsertField"))->isChecked()) {
        const Choice choice = ChooseContactField(placedFields());
        if (choice.field.isEmpty())
            return;
        // Pulls the field back inside the right and bottom edges. On a surface of 520 by 300, a
        // click at 450, 290 gives x = 420, as 550 exceeds 520, and y = 279, as 311 exceeds 300.
        // The 100 is used for a narrow yesno field too.
        const int x = at.x() + 100 > m_surface->width() ? m_surface->width() - 100 : at.x();
        const int y = at.y() + 21 > m_surface->height() ? m_surface->height() - 21 : at.y();
        const int width = choice.type.compare(QLatin1String("yesno"), Qt::CaseInsensitive) == 0 ? 21 : 100;
        QDomElement edit = m_curTab.appendChild(m_doc.createElement(QStringLiteral("edit"))).toElement();
        edit.setAttribute(QStringLiteral("fieldname"), choice.field);
        edit.setAttribute(QStringLiteral("fieldtype"), choice.type);
        edit.setAttribute(QStringLiteral("fieldsize"), choice.size);
        // The bounds go into the element before place, which reads them from there.
        storeBounds(edit, QRect(x, y, width, 21));
        TFormItem *panel = place(edit);
        selectItem(panel, false);
        if (!choice.prompt.isEmpty()) {
            // The label's place depends on its text width, known only once the widget exists. It
            // is therefore placed with default bounds first, then sized, moved and stored.
            QDomElement label = m_curTab.appendChild(m_doc.createElement(QStringLiteral("label"))).toElement();
            label.setAttribute(QStringLiteral("caption"), choice.prompt);
            TFormItem *text = place(label);
            text->adjustSize();
            // Leaves a gap of 4 to the left of the field and sits 3 lower. With the field at 200,
            // 50 and a text 60 wide, the label lands at 136, 53.
            text->move(panel->x() - text->width() - 4, panel->y() + 3);
            storeBounds(label, text->geometry());
            // Added to the selection, so field and prompt end up selected together.
            selectItem(text, true);
        }
    } else if (action(QStringLiteral("tbInsertText"))->isChecked()) {
        const auto caption = m_prompter.askText(QStringLiteral("New Label"), QStringLiteral("Caption:"), QString());
        if (!caption || caption->isEmpty())
            return;
        QDomElement label = m_curTab.appendChild(m_doc.createElement(QStringLiteral("label"))).toElement();
        label.setAttribute(QStringLiteral("caption"), *caption);
        TFormItem *text = place(label);
        text->adjustSize();
        // Same idea as for a field, but with the real text size: on a width of 520, a text 80 wide
        // clicked at 500 starts at 440.
        text->move(std::min(at.x(), m_surface->width() - text->width()), std::min(at.y(), m_surface->height() - text->height()));
        storeBounds(label, text->geometry());
        selectItem(text, false);
    } else {
        return;
    }
    // Each insertion uses up the tool; the next click selects again.
    action(QStringLiteral("tbSelect"))->setChecked(true);
    m_handle->raise();
    updateTools();
}

// A press on the surface is consumed here. The release of Delete on the handle starts the deletion
// and is then still passed to the base class.
bool TCMCustomFormLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_surface && event->type() == QEvent::MouseButtonPress) {
        surfaceClicked(static_cast<QMouseEvent *>(event)->position().toPoint());
        return true;
    }
    if (watched == m_handle && event->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete
        && action(QStringLiteral("tbDeleteItem"))->isEnabled())
        DeleteItemClick();
    return QDialog::eventFilter(watched, event);
}

void TCMCustomFormLayout::AddTabClick()
{
    const auto caption = m_prompter.askText(QStringLiteral("Create New Tab"), QStringLiteral("Caption:"), QString());
    if (!caption || caption->isEmpty())
        return;
    // The element joins the document and m_tabElements before the bar gets its tab, because making
    // the tab current runs tabChanged, which looks the element up by index.
    QDomElement tab = m_doc.documentElement().appendChild(m_doc.createElement(QStringLiteral("tab"))).toElement();
    tab.setAttribute(QStringLiteral("caption"), *caption);
    m_tabElements.push_back(tab);
    m_tabs->setCurrentIndex(m_tabs->addTab(QString(*caption).replace(QLatin1Char('&'), QStringLiteral("&&"))));
}

void TCMCustomFormLayout::RenameTabClick()
{
    const int i = m_tabs->currentIndex();
    if (i < 0)
        return;
    // A copy of the element still refers to the same node, so setting the caption changes the
    // document.
    QDomElement tab = m_tabElements.at(size_t(i));
    const auto caption = m_prompter.askText(QStringLiteral("Edit Selected Tab"), QStringLiteral("Caption:"), tab.attribute(QStringLiteral("caption")));
    if (!caption || caption->isEmpty())
        return;
    tab.setAttribute(QStringLiteral("caption"), *caption);
    m_tabs->setTabText(i, QString(*caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void TCMCustomFormLayout::DeleteTabClick()
{
    const int i = m_tabs->currentIndex();
    // The last tab is never deleted, whatever the state of the menu entry that led here.
    if (i < 0 || m_tabs->count() < 2)
        return;
    if (m_prompter.message(prompt::Kind::Confirmation, kTitle, QStringLiteral("Are you sure you wish to delete the current tab?"), prompt::Buttons::YesNo)
        != prompt::Answer::Yes)
        return;
    // The items go without their positions being stored, as their elements leave the document with
    // the tab.
    clearSelection();
    freeSurface();
    m_doc.documentElement().removeChild(m_tabElements.at(size_t(i)));
    m_tabElements.erase(m_tabElements.begin() + i);
    m_curTab = QDomElement();
    // Holds back the signal that removeTab may send, so the tab that becomes current is laid out
    // once, by the direct call below.
    m_switching = true;
    m_tabs->removeTab(i);
    m_switching = false;
    tabChanged(m_tabs->currentIndex());
}

// Does nothing unless exactly one item is selected, so a double click on a group has no effect.
void TCMCustomFormLayout::EditItemClick()
{
    TStretchHandle &h = m_handle->handle();
    if (h.ChildCount() != 1)
        return;
    auto *item = dynamic_cast<TFormItem *>(h.GetChildControl(0));
    QDomElement e = item->element();
    if (e.tagName() == QLatin1String("label")) {
        const auto caption = m_prompter.askText(QStringLiteral("Change Label"), QStringLiteral("Caption:"), e.attribute(QStringLiteral("caption")));
        if (!caption || caption->isEmpty())
            return;
        e.setAttribute(QStringLiteral("caption"), *caption);
        item->dress();
        item->adjustSize();
    } else {
        // Stays empty when the dialog is cancelled, and the item is then left unchanged. Fields
        // already placed are not taken out of this list, which lets the item's own field be
        // preselected.
        Choice choice;
        if (chooseField) {
            choice = chooseField({});
        } else {
            TCMCustomFieldLayoutAddEdit dialog(m_data, this);
            dialog.setContactField(e.attribute(QStringLiteral("fieldname")));
            if (dialog.exec() == QDialog::Accepted)
                choice = {dialog.ContactField(), dialog.FieldType(), dialog.FieldSize(), {}};
        }
        if (choice.field.isEmpty())
            return;
        // Only the three field attributes change; position and size stay, and so does any label
        // placed beside the field.
        e.setAttribute(QStringLiteral("fieldname"), choice.field);
        e.setAttribute(QStringLiteral("fieldtype"), choice.type);
        e.setAttribute(QStringLiteral("fieldsize"), choice.size);
        item->dress();
    }
    // Selects the item again so that the handle follows a label whose size changed with its text.
    selectItem(item, false);
}

void TCMCustomFormLayout::DeleteItemClick()
{
    TStretchHandle &h = m_handle->handle();
    if (!h.Attached())
        return;
    if (m_prompter.message(prompt::Kind::Confirmation, kTitle, QStringLiteral("Are you sure you wish to delete the selected items?"),
                           prompt::Buttons::YesNo)
        != prompt::Answer::Yes)
        return;
    // Collected before clearSelection, which empties the handle's own list.
    std::vector<TFormItem *> doomed;
    for (int i = h.ChildCount() - 1; i >= 0; --i)
        doomed.push_back(dynamic_cast<TFormItem *>(h.GetChildControl(i)));
    clearSelection();
    for (TFormItem *item : doomed) {
        QDomElement e = item->element();
        // The element leaves the document and the pointer leaves m_items before the widget is
        // deleted; a pointer left behind would be used by the next StoreAllPositions.
        e.parentNode().removeChild(e);
        m_items.erase(std::remove(m_items.begin(), m_items.end(), item), m_items.end());
        delete item;
    }
    updateTools();
}

// Covers the open tab alone, since only its items have widgets. Other tabs were copied when they
// were left, or were never opened.
void TCMCustomFormLayout::StoreAllPositions()
{
    for (TFormItem *item : m_items) {
        QDomElement e = item->element();
        storeBounds(e, item->geometry());
        if (e.tagName() == QLatin1String("label"))
            e.setAttribute(QStringLiteral("caption"), item->text());
    }
}

// The order matters: the widgets' positions go into the document first, then completeBounds fills
// what is missing on tabs that were never opened, and only then is the text made and saved.
void TCMCustomFormLayout::store()
{
    clearSelection();
    StoreAllPositions();
    completeBounds(m_doc.documentElement());
    // An indent of -1 writes the XML without added line breaks or spaces.
    m_data.Settings().SetSettingGroupText(kGroup, m_doc.toString(-1));
    m_data.Settings().SaveSettings(kGroup);
}

void TCMCustomFormLayout::accept()
{
    store();
    QDialog::accept();
}

// Escape and the window's close button arrive here too, so they ask as well. Nothing has to be
// undone: the edits exist only in m_doc, which load builds anew from the stored text.
void TCMCustomFormLayout::reject()
{
    if (m_prompter.message(prompt::Kind::Warning, kTitle, QStringLiteral("Are you sure you wish to cancel?  \r\nAny changes made will be lost."),
                           prompt::Buttons::YesNo)
        != prompt::Answer::Yes)
        return;
    QDialog::reject();
}

} // namespace kv::config
