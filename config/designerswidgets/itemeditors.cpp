/*
 * Modal dialogs that edit one item of an inquiry tab, held as an XML element, and that choose the
 * type of a new item or tab. The field and button editors fill their widgets from the element in
 * prepare, run the dialog, and write back in store only after OK, so a cancelled dialog leaves the
 * element as it was. A QDomElement is a handle on shared data, so elements passed by value still
 * change the caller's document. Tab order and memo choices come from the element's siblings, so it
 * must already sit under its tab. The update methods keep OK disabled while input is incomplete,
 * and the store methods rely on that.
 */
#include "itemeditors.h"

#include <designers/designermodels.h>
#include <designers/tabdocument.h>

#include <db/connection.h>
#include <prompter/prompter.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kv::config {

namespace {

// Returns the OK button so that a dialog can enable and disable it as its input changes.
QPushButton *addOkCancel(QDialog *dialog, QBoxLayout *layout)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons->button(QDialogButtonBox::Ok);
}

// Labels sit among the fields of a tab but take no tab order number, so the numbering loops skip
// them.
bool isLabel(const QDomElement &e)
{
    return e.tagName() == QLatin1String("label");
}

} // namespace

// ---------------------------------------------------------------------------

TInquiryTabCustomFieldType::TInquiryTabCustomFieldType(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TInquiryTabCustomFieldType"));
    setWindowTitle(QStringLiteral("Custom Field Type"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please select the type of field to add to the custom form:"), this));
    m_types = new QButtonGroup(this);
    const QStringList names = {QStringLiteral("Single Line Field Edit"), QStringLiteral("Multiple Line Memo Edit"), QStringLiteral("Button"),
                               QStringLiteral("Single Line Picklist Edit"), QStringLiteral("Caption (Text)")};
    for (int i = 0; i < names.size(); ++i) {
        auto *radio = new QRadioButton(names.at(i), this);
        // Ids start at 1, which leaves 0 free for "nothing chosen" in EditType. The order of the
        // names fixes the type numbers: 1 is the single line edit, 4 the picklist, 5 the caption.
        m_types->addButton(radio, i + 1);
        layout->addWidget(radio);
    }
    m_warning = new QLabel(
        QStringLiteral("By selected a \"FIELD\" data type, please make sure the field you select on the next screen is a standard one line "
                       "data field and NOT a memo type.  Please be especially aware when chosing a memo field from you rcontact manager to "
                       "display that you do not select a single line edit as changes to this field would result in the memo field loosing "
                       "all but its first line of text."),
        this);
    m_warning->setWordWrap(true);
    layout->addWidget(m_warning);
    addOkCancel(this, layout);
    // The warning concerns the two one-line editors, types 1 and 4, and is hidden for the others.
    connect(m_types, &QButtonGroup::idToggled, this, [this](int, bool) {
        m_warning->setVisible(EditType() == 1 || EditType() == 4);
    });
    setEditType(1);
}

int TInquiryTabCustomFieldType::EditType() const
{
    const int id = m_types->checkedId();
    // checkedId() is -1 when no radio is checked; callers get 0 instead.
    return id < 0 ? 0 : id;
}

void TInquiryTabCustomFieldType::setEditType(int type)
{
    // A number without a radio, such as 0 or 6, leaves the current choice as it is.
    if (auto *b = m_types->button(type))
        b->setChecked(true);
    // Repeated here because checking a radio that is already checked emits no toggle, so the
    // connected handler would not run.
    m_warning->setVisible(EditType() == 1 || EditType() == 4);
}

// ---------------------------------------------------------------------------

QList<QPair<QString, QString>> TInquiryTabCustomFieldEdit::validators()
{
    // Pairs of the text shown and the value stored in the validator attribute. The first pair
    // doubles as the fallback: prepare selects index 0 for a new field and for a stored value it
    // cannot find, so "No Validation" has to stay first.
    return {{QStringLiteral("No Validation"), QStringLiteral("string")},     {QStringLiteral("Valid Date"), QStringLiteral("date")},
            {QStringLiteral("Valid Date/Time"), QStringLiteral("datetime")}, {QStringLiteral("Valid Time"), QStringLiteral("time")},
            {QStringLiteral("Valid Integer"), QStringLiteral("integer")},    {QStringLiteral("Valid Float"), QStringLiteral("float")},
            {QStringLiteral("Valid Yes/No"), QStringLiteral("yesno")},       {QStringLiteral("Valid True/False"), QStringLiteral("boolean")}};
}

TInquiryTabCustomFieldEdit::TInquiryTabCustomFieldEdit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TInquiryTabCustomFieldEdit"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_fieldName = new QLineEdit(this);
    m_fieldName->setObjectName(QStringLiteral("edFieldName"));
    m_fieldName->setPlaceholderText(QStringLiteral("table.field"));
    m_pick = new QPushButton(QStringLiteral("..."), this);
    m_pick->setObjectName(QStringLiteral("btnPickField"));
    m_pick->setVisible(false);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(m_fieldName, 1);
    nameRow->addWidget(m_pick);
    form->addRow(QStringLiteral("Field Name"), nameRow);
    connect(m_pick, &QPushButton::clicked, this, &TInquiryTabCustomFieldEdit::PickField);
    m_tabOrder = new QComboBox(this);
    m_tabOrder->setObjectName(QStringLiteral("edTabOrder"));
    form->addRow(QStringLiteral("Tab Order:"), m_tabOrder);
    auto *sources = new QWidget(this);
    auto *sourceLayout = new QVBoxLayout(sources);
    sourceLayout->setContentsMargins(0, 0, 0, 0);
    m_source = new QButtonGroup(this);
    const QStringList names = {QStringLiteral("Inquiry Data Field"), QStringLiteral("Inquiry Status Field"), QStringLiteral("Contact Manager Field")};
    for (int i = 0; i < names.size(); ++i) {
        auto *radio = new QRadioButton(names.at(i), sources);
        // The ids 0 to 2 are the very numbers kept in the fieldsource attribute, so reordering
        // these names would change the meaning of layouts already stored.
        m_source->addButton(radio, i);
        sourceLayout->addWidget(radio);
    }
    form->addRow(QStringLiteral("Field Source"), sources);
    m_includeCaption = new QCheckBox(QStringLiteral("Include Caption"), this);
    m_includeCaption->setObjectName(QStringLiteral("cbCaption"));
    m_caption = new QLineEdit(this);
    m_caption->setObjectName(QStringLiteral("edCaption"));
    form->addRow(m_includeCaption);
    form->addRow(QStringLiteral("Caption:"), m_caption);
    layout->addLayout(form);

    m_pages = new QStackedWidget(this);
    auto *editPage = new QWidget(m_pages);
    auto *editForm = new QFormLayout(editPage);
    m_allowEdit = new QCheckBox(QStringLiteral("Allow Editing"), editPage);
    m_allowEdit->setObjectName(QStringLiteral("cbAllowEdit"));
    m_validate = new QComboBox(editPage);
    m_validate->setObjectName(QStringLiteral("edValidate"));
    // The stored value travels as item data, which lets prepare find an entry by attribute value
    // and store write it back without going through the shown text.
    for (const auto &v : validators())
        m_validate->addItem(v.first, v.second);
    m_validateLabel = new QLabel(QStringLiteral("Validation:"), editPage);
    editForm->addRow(m_allowEdit);
    editForm->addRow(m_validateLabel, m_validate);
    auto *pickPage = new QWidget(m_pages);
    auto *pickForm = new QFormLayout(pickPage);
    m_pickLists = new QComboBox(pickPage);
    m_pickLists->setObjectName(QStringLiteral("edPicklists"));
    // Editable, so a list that is not in the table can be named by typing it; store then creates
    // its LISTS row.
    m_pickLists->setEditable(true);
    pickForm->addRow(QStringLiteral("Picklist Name:"), m_pickLists);
    m_pages->addWidget(editPage);
    m_pages->addWidget(pickPage);
    layout->addWidget(m_pages);
    // The button has to exist before the connections below, because UpdateOkButton uses it.
    m_ok = addOkCancel(this, layout);

    connect(m_fieldName, &QLineEdit::textChanged, this, &TInquiryTabCustomFieldEdit::UpdateOkButton);
    connect(m_pickLists, &QComboBox::currentTextChanged, this, &TInquiryTabCustomFieldEdit::UpdateOkButton);
    connect(m_allowEdit, &QCheckBox::toggled, this, [this](bool on) {
        m_validate->setEnabled(on);
        UpdateOkButton();
    });
    connect(m_includeCaption, &QCheckBox::toggled, m_caption, &QWidget::setEnabled);
    // Another source names other fields.
    connect(m_source, &QButtonGroup::idClicked, m_fieldName, [this](int) { m_fieldName->clear(); });
}

// With a picker the name can only come from the pick button, so typing is turned off; an empty
// picker hides the button and makes the name editable again.
void TInquiryTabCustomFieldEdit::setFieldPicker(FieldPicker picker)
{
    m_picker = std::move(picker);
    m_pick->setVisible(bool(m_picker));
    m_fieldName->setReadOnly(bool(m_picker));
}

void TInquiryTabCustomFieldEdit::PickField()
{
    if (!m_picker)
        return;
    // With no source checked the id is -1, which max turns into 0, the inquiry data field.
    const auto picked = m_picker(std::max(0, m_source->checkedId()));
    // An empty result means nothing was picked, and the name and caption stay as they were.
    if (!picked)
        return;
    m_fieldName->setText(picked->fieldName);
    // The caption is hidden while an existing field is modified, so a pick then changes the name
    // alone.
    if (m_caption->isVisible())
        m_caption->setText(picked->caption);
}

// Shows the bare field name but keeps "table.field" as item data, the form used by the listname
// attribute. Without a connection, or when the query fails, the list stays empty and a name can
// still be typed.
void TInquiryTabCustomFieldEdit::LoadPickLists()
{
    m_pickLists->clear();
    if (!m_connection)
        return;
    auto rs = m_connection->query(QStringLiteral("SELECT * FROM LISTS WHERE TABLE_NAME = :t ORDER BY TABLE_NAME, FIELD_NAME"),
                                  {{QStringLiteral(":t"), QStringLiteral("userlist")}});
    if (!rs)
        return;
    for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
        const QString field = (*rs)->value(QStringLiteral("FIELD_NAME")).toString();
        m_pickLists->addItem(field, (*rs)->value(QStringLiteral("TABLE_NAME")).toString() + QLatin1Char('.') + field);
    }
    // Adding the first item to an empty combo box selects it. Clearing the selection keeps a list
    // the user never chose from being stored.
    m_pickLists->setCurrentIndex(-1);
}

// Adds a LISTS row for a list name that has none. The name is split at the first dot:
// "userlist.Color" gives table "userlist" and field "Color".
void TInquiryTabCustomFieldEdit::EnsurePickList(const QString &list)
{
    if (!m_connection)
        return;
    const QString table = list.section(QLatin1Char('.'), 0, 0);
    const QString field = list.section(QLatin1Char('.'), 1);
    auto rs = m_connection->query(QStringLiteral("SELECT * FROM LISTS WHERE TABLE_NAME = :t AND FIELD_NAME = :f"),
                                  {{QStringLiteral(":t"), table}, {QStringLiteral(":f"), field}});
    // A failed query is no proof that the row is absent, so nothing is inserted then; a row
    // already found is not duplicated.
    if (!rs || !(*rs)->eof())
        return;
    (void)m_connection->insert(QStringLiteral("LISTS"), QStringLiteral("LISTS_ID"),
                               {{QStringLiteral("TITLE"), field},
                                {QStringLiteral("FIELD_NAME"), field},
                                {QStringLiteral("TABLE_NAME"), table},
                                {QStringLiteral("ALLOW_BLANK"), true},
                                {QStringLiteral("VALID_ENTRY"), false}});
}

// Brings the widgets in line with the element's tag and, for an existing field, its attributes.
// The page is chosen and the picklists are loaded first, since the lookup of the stored list and
// UpdateOkButton both depend on them.
void TInquiryTabCustomFieldEdit::prepare(const QDomElement &node)
{
    m_kind = node.tagName();
    const bool pick = m_kind == QLatin1String("picklist");
    m_pages->setCurrentIndex(pick ? 1 : 0);
    if (pick)
        LoadPickLists();
    // Only the "edit" tag offers a validator; a memo shares this page with the validator row
    // hidden.
    const bool validation = m_kind == QLatin1String("edit");
    m_validate->setVisible(validation);
    m_validateLabel->setVisible(validation);
    // Captions can be requested only while a field is being created, so the two caption widgets
    // are shown in this branch and hidden in the other.
    if (m_newField) {
        m_source->button(0)->setChecked(true);
        m_fieldName->clear();
        m_allowEdit->setChecked(false);
        m_validate->setCurrentIndex(0);
        m_includeCaption->setVisible(true);
        m_caption->setVisible(true);
        m_includeCaption->setChecked(false);
        m_caption->setEnabled(false);
        setWindowTitle(m_kind == QLatin1String("memo") ? QStringLiteral("New Memo Field")
                       : pick                         ? QStringLiteral("New Picklist Field")
                                                      : QStringLiteral("New Edit Field"));
    } else {
        bool ok = false;
        const int source = node.attribute(QStringLiteral("fieldsource")).toInt(&ok);
        // A missing, non-numeric or out-of-range source falls back to 0; "2" selects the contact
        // manager field, "7" the inquiry data field. Checking a radio from code does not emit
        // idClicked, so the handler that clears the field name stays quiet.
        m_source->button(ok && source >= 0 && source <= 2 ? source : 0)->setChecked(true);
        m_fieldName->setText(node.attribute(QStringLiteral("fieldname")));
        if (pick) {
            // The search uses the full "table.field" data. A stored list that is not among the
            // rows is put into the edit text instead, so that saving without a change keeps its
            // name.
            const int known = m_pickLists->findData(node.attribute(QStringLiteral("listname")));
            if (known >= 0)
                m_pickLists->setCurrentIndex(known);
            else
                m_pickLists->setCurrentText(node.attribute(QStringLiteral("listname")));
        } else {
            m_allowEdit->setChecked(node.attribute(QStringLiteral("canedit")).toInt() != 0);
            const int v = m_validate->findData(node.attribute(QStringLiteral("validator")));
            m_validate->setCurrentIndex(v < 0 ? 0 : v);
        }
        m_includeCaption->setVisible(false);
        m_caption->setVisible(false);
        setWindowTitle(m_kind == QLatin1String("memo") ? QStringLiteral("Modify Memo Field")
                       : pick                         ? QStringLiteral("Modify Picklist Field")
                                                      : QStringLiteral("Modify Edit Field"));
    }
    // Set directly because the toggled signal does not fire when the check box already had this
    // state.
    m_validate->setEnabled(m_allowEdit->isChecked());
    ComputeTabOrder(node);
    // Runs last, when the page, name, list and validator have their final values.
    UpdateOkButton();
}

// The flag must be set before EditField, as prepare reads it to choose between defaults and stored
// attributes. The element needs its tag and its place under the tab beforehand.
bool TInquiryTabCustomFieldEdit::NewField(QDomElement node)
{
    m_newField = true;
    return EditField(node);
}

bool TInquiryTabCustomFieldEdit::EditField(QDomElement node)
{
    // Returns true only when the dialog was accepted and the element has been written.
    prepare(node);
    if (exec() != QDialog::Accepted)
        return false;
    store(node);
    return true;
}

void TInquiryTabCustomFieldEdit::store(QDomElement node)
{
    // Moves the element within its tab; the attributes below go to the same element wherever it
    // now stands.
    SetTabOrder(node);
    node.setAttribute(QStringLiteral("fieldsource"), QString::number(std::max(0, m_source->checkedId())));
    node.setAttribute(QStringLiteral("fieldname"), m_fieldName->text());
    if (m_kind == QLatin1String("picklist")) {
        QString list = m_pickLists->currentData().toString();
        // Typing into an editable combo box can leave the previous item current, so its data
        // counts only while the text still matches that item. With "Color" selected and "Size"
        // typed over it, the list becomes "Size", not "userlist.Color".
        if (list.isEmpty() || m_pickLists->currentText() != m_pickLists->itemText(m_pickLists->currentIndex()))
            list = m_pickLists->currentText().trimmed();
        // A typed name without a table goes to userlist, so "Size" is stored as "userlist.Size"; a
        // name that has a dot is kept as typed.
        if (!list.contains(QLatin1Char('.')))
            list = QStringLiteral("userlist.") + list;
        EnsurePickList(list);
        node.setAttribute(QStringLiteral("listname"), list);
    } else {
        // True is written as -1; prepare accepts any non-zero number as true.
        node.setAttribute(QStringLiteral("canedit"), m_allowEdit->isChecked() ? QStringLiteral("-1") : QStringLiteral("0"));
        node.setAttribute(QStringLiteral("validator"), m_validate->currentData().toString());
    }
}

bool TInquiryTabCustomFieldEdit::includeCaption() const
{
    // The caption applies to a new field only, whatever state the hidden check box has later.
    return m_newField && m_includeCaption->isChecked();
}

QString TInquiryTabCustomFieldEdit::captionText() const
{
    return m_caption->text();
}

// Numbers the tab's elements in document order, skipping labels, and selects this element's own
// number. For an edit, a label, a memo and a button the choices are 1 to 3, and the memo is 2.
void TInquiryTabCustomFieldEdit::ComputeTabOrder(const QDomElement &node)
{
    m_tabOrder->clear();
    m_thisTab = 0;
    int n = 0;
    for (QDomElement e = node.parentNode().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (isLabel(e))
            continue;
        ++n;
        m_tabOrder->addItem(QString::number(n), n);
        if (e == node)
            m_thisTab = n;
    }
    // Combo indexes start at 0 and tab numbers at 1. If the element was not found, m_thisTab is 0
    // and index -1 selects nothing.
    m_tabOrder->setCurrentIndex(m_thisTab - 1);
}

// Tab order is nothing but the order of the elements in the document, so changing it means moving
// the element. Removing it first makes the remaining fields count as if it were gone, and the new
// place is right after the field numbered k - 1. With A, B, C, moving A to 3 leaves B, C and puts
// A after C; moving C to 2 leaves A, B and puts C after A.
void TInquiryTabCustomFieldEdit::SetTabOrder(QDomElement node)
{
    const int k = m_tabOrder->currentData().toInt();
    // Zero means no number is selected. An unchanged number returns early, so the element keeps
    // its exact place among the labels.
    if (k <= 0 || k == m_thisTab)
        return;
    QDomNode tab = node.parentNode();
    tab.removeChild(node);
    // There is no field before position 1, so the element goes ahead of everything in the tab,
    // labels included.
    if (k == 1) {
        tab.insertBefore(node, tab.firstChild());
        return;
    }
    int n = 0;
    for (QDomElement e = tab.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (isLabel(e))
            continue;
        if (++n == k - 1) {
            tab.insertAfter(node, e);
            return;
        }
    }
    // Reached when fewer than k - 1 fields remain; the element is put back at the end so that it
    // is not lost from the tab.
    tab.appendChild(node);
}

// A field name is needed in every case. The picklist page also needs a list name that is more than
// blanks; the edit page needs a validator, but only when editing is allowed.
void TInquiryTabCustomFieldEdit::UpdateOkButton()
{
    bool ok = !m_fieldName->text().isEmpty();
    if (m_pages->currentIndex() == 1)
        ok = ok && !m_pickLists->currentText().trimmed().isEmpty();
    else if (m_allowEdit->isChecked())
        ok = ok && m_validate->currentIndex() >= 0;
    m_ok->setEnabled(ok);
}

// ---------------------------------------------------------------------------

TInquiryTabCustomButtonEdit::TInquiryTabCustomButtonEdit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TInquiryTabCustomButtonEdit"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_caption = new QLineEdit(this);
    m_caption->setObjectName(QStringLiteral("edCaption"));
    form->addRow(QStringLiteral("Button Caption:"), m_caption);
    m_notepad = new QRadioButton(QStringLiteral("Memo Timestamp Entry"), this);
    m_notepad->setObjectName(QStringLiteral("rbNotepad"));
    form->addRow(m_notepad);
    m_memo = new QComboBox(this);
    m_memo->setObjectName(QStringLiteral("edMemo"));
    form->addRow(QStringLiteral("Selected Memo:"), m_memo);
    m_launch = new QRadioButton(QStringLiteral("Launch External Program"), this);
    m_launch->setObjectName(QStringLiteral("rbLaunch"));
    form->addRow(m_launch);
    m_filename = new QLineEdit(this);
    m_filename->setObjectName(QStringLiteral("edFilename"));
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setObjectName(QStringLiteral("btnBrowse"));
    m_browse->setMaximumWidth(40);
    m_browse->setToolTip(QStringLiteral("Select Program to Launch"));
    // Stays hidden until setPrompter supplies the prompter that shows the file dialog.
    m_browse->setVisible(false);
    auto *programRow = new QHBoxLayout;
    programRow->addWidget(m_filename, 1);
    programRow->addWidget(m_browse);
    form->addRow(QStringLiteral("Program:"), programRow);
    connect(m_browse, &QPushButton::clicked, this, &TInquiryTabCustomButtonEdit::BrowseClick);
    m_params = new QLineEdit(this);
    m_params->setObjectName(QStringLiteral("edParams"));
    form->addRow(QStringLiteral("Parameters:"), m_params);
    layout->addLayout(form);
    // UpdateControls sets this button's state, so it is created before the signals are connected.
    m_ok = addOkCancel(this, layout);
    for (QLineEdit *e : {m_caption, m_filename, m_params})
        connect(e, &QLineEdit::textChanged, this, &TInquiryTabCustomButtonEdit::UpdateControls);
    connect(m_memo, &QComboBox::currentIndexChanged, this, &TInquiryTabCustomButtonEdit::UpdateControls);
    connect(m_notepad, &QRadioButton::toggled, this, &TInquiryTabCustomButtonEdit::UpdateControls);
    connect(m_launch, &QRadioButton::toggled, this, &TInquiryTabCustomButtonEdit::UpdateControls);
}

// Fills the dialog from the button element. The memos offered are those on the same tab, since the
// search covers the element's siblings only.
void TInquiryTabCustomButtonEdit::prepare(const QDomElement &node, bool isNew)
{
    setWindowTitle(isNew ? QStringLiteral("Create New Custom Button") : QStringLiteral("Edit Custom Button"));
    m_memo->clear();
    for (QDomElement e = node.parentNode().firstChildElement(QStringLiteral("memo")); !e.isNull(); e = e.nextSiblingElement(QStringLiteral("memo")))
        m_memo->addItem(e.attribute(QStringLiteral("fieldname")));
    // A timestamp entry needs a memo to go to; without one on the tab this choice is disabled.
    m_notepad->setEnabled(m_memo->count() > 0);
    // Qt does not let the checked radio of an exclusive group be unchecked, so exclusivity is
    // lifted while both are cleared. A new button then starts with neither chosen, and OK waits
    // for a choice.
    m_notepad->setAutoExclusive(false);
    m_launch->setAutoExclusive(false);
    m_notepad->setChecked(false);
    m_launch->setChecked(false);
    m_notepad->setAutoExclusive(true);
    m_launch->setAutoExclusive(true);
    if (!isNew) {
        m_caption->setText(node.attribute(QStringLiteral("caption")));
        // The type is compared without regard to case, and any type other than "addnote" is
        // treated as a program launch.
        if (node.attribute(QStringLiteral("type")).compare(QLatin1String("addnote"), Qt::CaseInsensitive) == 0) {
            m_notepad->setChecked(true);
            // If the named memo is no longer on the tab, findText gives -1 and OK stays disabled
            // until another memo is selected.
            m_memo->setCurrentIndex(m_memo->findText(node.attribute(QStringLiteral("notepad"))));
        } else {
            m_launch->setChecked(true);
            m_filename->setText(node.attribute(QStringLiteral("filename")));
            m_params->setText(node.attribute(QStringLiteral("params")));
        }
    }
    // The setters above signal only real changes, so the state is computed once more for a dialog
    // whose values stayed the same.
    UpdateControls();
}

bool TInquiryTabCustomButtonEdit::EditButton(QDomElement node, bool isNew)
{
    prepare(node, isNew);
    if (exec() != QDialog::Accepted)
        return false;
    store(node);
    return true;
}

// Writes the type together with the attributes that belong to it. UpdateControls lets OK through
// only with a choice made, so "not a timestamp entry" can be taken to mean a launch.
void TInquiryTabCustomButtonEdit::store(QDomElement node)
{
    node.setAttribute(QStringLiteral("caption"), m_caption->text());
    if (m_notepad->isChecked()) {
        node.setAttribute(QStringLiteral("type"), QStringLiteral("addnote"));
        node.setAttribute(QStringLiteral("notepad"), m_memo->currentText());
    } else {
        node.setAttribute(QStringLiteral("type"), QStringLiteral("launch"));
        node.setAttribute(QStringLiteral("filename"), m_filename->text());
        node.setAttribute(QStringLiteral("params"), m_params->text());
    }
}

// Null hides the browse button, and the program can then only be typed.
void TInquiryTabCustomButtonEdit::setPrompter(prompt::Prompter *prompter)
{
    m_prompter = prompter;
    m_browse->setVisible(m_prompter != nullptr);
}

QString TInquiryTabCustomButtonEdit::programFilter()
{
    // Programs here seldom carry an extension, so every file is offered too.
    return QStringLiteral("Executable Files (*.exe);;Shortcuts (*.lnk);;All Files (*)");
}

void TInquiryTabCustomButtonEdit::BrowseClick()
{
    // Browsing makes sense only for a button that launches a program.
    if (!m_prompter || !m_launch->isChecked())
        return;
    const QString current = m_filename->text().trimmed();
    // Starts in the folder of the program already entered: "/opt/tools/run" opens "/opt/tools". An
    // empty entry passes an empty folder.
    const QString folder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    const auto chosen = m_prompter->openFileName(QStringLiteral("Select Program to Launch"), folder, programFilter());
    // A cancelled dialog keeps the program entered before.
    if (!chosen || chosen->isEmpty())
        return;
    // A path names the file as every workstation sees it already: there are
    // no mapped drive letters to turn into a share name here.
    m_filename->setText(QDir::toNativeSeparators(QFileInfo(*chosen).absoluteFilePath()));
}

void TInquiryTabCustomButtonEdit::UpdateControls()
{
    // The radio may be checked while disabled, when a stored timestamp button is opened on a tab
    // that has no memo left. That does not count as a valid choice.
    const bool note = m_notepad->isEnabled() && m_notepad->isChecked();
    m_memo->setEnabled(note);
    m_filename->setEnabled(m_launch->isChecked());
    m_browse->setEnabled(m_launch->isChecked());
    m_params->setEnabled(m_launch->isChecked());
    // OK needs a caption plus one complete choice: a selected memo for the timestamp entry, or a
    // program name for the launch. Parameters may stay empty.
    const bool ok = !m_caption->text().isEmpty()
        && ((note && m_memo->currentIndex() >= 0) || (m_launch->isChecked() && !m_filename->text().isEmpty()));
    m_ok->setEnabled(ok);
}

// ---------------------------------------------------------------------------

TSelectCustomTabDlg::TSelectCustomTabDlg(const TabFeatures &features, QWidget *parent) : QDialog(parent), m_features(features)
{
    setObjectName(QStringLiteral("TSelectCustomTabDlg"));
    setWindowTitle(QStringLiteral("New Inquiry Tab Type Selection"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please select the type of tab you wish to add:"), this));
    m_custom = new QRadioButton(QStringLiteral("New Custom Tab"), this);
    m_standard = new QRadioButton(QStringLiteral("Existing System / Pre-Designed Tab"), this);
    m_choices = new TabChoiceListModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("lbTabs"));
    m_list->setModel(m_choices);
    // Rows are only for choosing, so a double click must not open an editor on them.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_custom);
    layout->addWidget(m_standard);
    layout->addWidget(m_list);
    m_ok = addOkCancel(this, layout);
    connect(m_custom, &QRadioButton::toggled, this, &TSelectCustomTabDlg::update);
    connect(m_standard, &QRadioButton::toggled, this, &TSelectCustomTabDlg::update);
    // The view gets its selection model from setModel, so this connection has to follow that call.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TSelectCustomTabDlg::update);
    // Any click on the list counts, as on the radios.
    connect(m_list, &QListView::clicked, this, &TSelectCustomTabDlg::update);
}

// Refills the choices, leaving the model to apply the features and the mask of used tabs, and
// drops the current row so that no earlier selection carries over. The radios keep their state.
void TSelectCustomTabDlg::load(int usedMask)
{
    m_choices->load(m_features, usedMask);
    m_list->setCurrentIndex(QModelIndex());
    update();
}

// Gives false for a row outside the list and leaves the selection alone. It does not check the
// radio for existing tabs, which TabType and update look at as well.
bool TSelectCustomTabDlg::selectRow(int row)
{
    if (row < 0 || row >= m_choices->rowCount())
        return false;
    m_list->setCurrentIndex(m_choices->index(row, 0));
    return true;
}

bool TSelectCustomTabDlg::Execute(int usedMask)
{
    load(usedMask);
    return exec() == QDialog::Accepted;
}

// Zero stands for a new custom tab, and also for no row selected. After OK the second case cannot
// occur with the existing-tab radio checked, because update requires a row for it. Otherwise the
// result is the model's flag for the current row.
int TSelectCustomTabDlg::TabType() const
{
    if (m_custom->isChecked() || !m_list->currentIndex().isValid())
        return 0;
    return m_choices->flagAt(m_list->currentIndex().row());
}

// Hides QWidget::update within this class. The list is usable only for an existing tab; OK needs
// either the custom choice or an existing tab with a row selected, so it is disabled while neither
// radio is checked.
void TSelectCustomTabDlg::update()
{
    m_list->setEnabled(m_standard->isChecked());
    m_ok->setEnabled(m_custom->isChecked() || (m_standard->isChecked() && m_list->currentIndex().isValid()));
}

} // namespace kv::config
