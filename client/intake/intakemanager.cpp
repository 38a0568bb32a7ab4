/*
 * Keeps the list of intake forms and carries out the work on them: create, edit, copy, delete and
 * design. For the first three, the manager fills an IntakeFormEditModel from a record and hands it
 * to the properties callback; Accept writes the edited values back into that record, and the
 * manager saves it only when the callback returns true. The rows shown live in m_list, and row
 * numbers passed to the methods are positions in its current order. Sorting and LoadForms change
 * that order, so the form key is what identifies a form across calls.
 */
#include "intakemanager.h"

#include "intakehtml.h"

#include <framework/framework.h>
#include <maindata/globaldata.h>
#include <tables/kelvarodminterfaces.h>

#include <prompter/prompter.h>

#include <algorithm>

namespace kv::intake {

using data::As;
using data::Supports;

namespace {
// A null date gives an empty text; the check comes first so that an unset field is not formatted
// as a date.
QString dateText(const IntakeServices &services, data::TPDField &field)
{
    if (data::isNullOrUnassigned(field.Value()))
        return {};
    return services.shortDate(data::fromTDateTime(field.AsDateTime()));
}
} // namespace

// ---- properties ----

IntakeFormEditModel::IntakeFormEditModel(IntakeServices services) : m_services(std::move(services))
{
    // The picker is filled here, ahead of SetIntakeForm, which selects an entry in it.
    m_picker.LoadCategoriesAndProducts();
}

// Copies the record's values into the model's plain fields and keeps the record itself for Accept.
// The form must not be null, since it is used at once. Edits stay in the model until Accept runs.
void IntakeFormEditModel::SetIntakeForm(const std::shared_ptr<data::IINTAKEFORMS> &form)
{
    m_form = form;
    createdBy = form->CREATION_USER().AsString();
    createdOn = dateText(m_services, form->CREATION_DATE());
    modifiedBy = form->MODIFIED_USER().AsString();
    modifiedOn = dateText(m_services, form->MODIFIED_DATE());
    name = form->FORMNAME().AsString();
    description = form->FORMDESCRIPTION().AsString();
    active = form->FORMACTIVE().AsBoolean();
    // A product is the narrower choice, so it wins when set; the category of the record is used
    // only for a form without a product.
    if (form->PROD_ID().AsInteger() > 0)
        m_picker.SelectProductOf(form->PROD_ID().AsInteger());
    else
        m_picker.SelectCategoryOf(form->CATEGORY_ID().AsInteger());
}

// Checks the name first and returns false with the record untouched, so a dialog can stay open. On
// success the values are put into the record given to SetIntakeForm, but not saved: that is left
// to the manager. The manager never calls this itself, so a properties callback has to do it
// before returning true, or the edits are lost.
bool IntakeFormEditModel::Accept()
{
    if (name.trimmed().isEmpty()) {
        m_services.prompter->error(intakeCaption(), QStringLiteral("An Intake form requires a name"));
        return false;
    }
    intakeAssert(m_form != nullptr, QStringLiteral("FIntakeForm is not assigned"));
    // Only the first 20 characters are stored. A copied form starts with "Copy of ", which takes 8
    // of them and leaves 12 for the old name. Blanks around the name are kept, as trimming is done
    // just for the check above.
    m_form->FORMNAME().SetAsString(name.left(20));
    // An emptied description is stored as null and not as an empty text.
    if (description.isEmpty())
        m_form->FORMDESCRIPTION().SetValue(data::nullVariant());
    else
        m_form->FORMDESCRIPTION().SetAsString(description);
    m_form->FORMACTIVE().SetAsBoolean(active);
    // The record always gets both ids. Without a product its id is set to 0, which clears a
    // product chosen earlier.
    if (m_picker.SelectedProduct() > 0) {
        m_form->PROD_ID().SetAsInteger(m_picker.SelectedProduct());
        m_form->CATEGORY_ID().SetAsInteger(m_picker.SelectedCategory());
    } else {
        m_form->CATEGORY_ID().SetAsInteger(m_picker.SelectedCategory());
        m_form->PROD_ID().SetAsInteger(0);
    }
    return true;
}

// ---- list ----

IntakeFormListModel::IntakeFormListModel(QObject *parent) : RowTableModel(IntakeFormManagerModel::ColumnTitles(), parent) {}

// The column numbers follow ColumnTitles, and sortRows uses the same numbering for its sort text.
// A column added or moved has to be changed in all three places.
QVariant IntakeFormListModel::cell(const IntakeFormRow &row, int column, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case 0: return row.name;
    case 1: return row.category;
    case 2: return row.product;
    case 3: return row.active;
    default: return {};
    }
}

IntakeFormManagerModel::IntakeFormManagerModel(IntakeServices services, PropertiesDialog properties, Designer designer)
    : m_services(std::move(services)), m_properties(std::move(properties)), m_designer(std::move(designer))
{
    // Read once when the manager is made. DeleteForm refuses to work while this is false, so a
    // later change of the setting has no effect on an existing manager.
    m_deleteOffered = m_services.mainData->Settings().ReloadGroup(QStringLiteral("IntakeDel"));
}

QStringList IntakeFormManagerModel::ColumnTitles()
{
    return {QStringLiteral("Intake Form"), QStringLiteral("Category"), QStringLiteral("Product"), QStringLiteral("Active")};
}

// Builds a display row from a form and the ids to show. The ids are passed separately so that the
// caller can use the picker's current choice. Ids below 1 leave their columns empty.
IntakeFormRow IntakeFormManagerModel::makeRow(const std::shared_ptr<data::IINTAKEFORMS> &form, int categoryId, int productId) const
{
    IntakeFormRow row;
    row.form = form;
    row.key = form->INTAKEFORM_ID().AsInteger();
    row.name = form->FORMNAME().AsString();
    row.active = form->FORMACTIVE().AsBoolean() ? yesText() : noText();
    if (productId >= 1) {
        if (auto prod = Supports<data::IPROD>(data::LoadObject(QStringLiteral("Prod"), productId))) {
            row.product = prod->PRODCODE().AsString();
            // The product's own category replaces the one passed in, so the two columns agree. If
            // the product can't be loaded, the passed category is still shown.
            categoryId = prod->CATEGORY_ID().AsInteger();
        }
    }
    if (categoryId > 0)
        if (auto cat = Supports<data::ICATEGORY>(data::LoadObject(QStringLiteral("Category"), categoryId)))
            row.category = cat->CATNAME().AsString();
    return row;
}

// Replaces all rows with freshly read ones. Row numbers held from before are no longer reliable;
// rowOf finds a form again by its key.
void IntakeFormManagerModel::LoadForms()
{
    IntakeHourglass hourglass(m_services);
    QList<IntakeFormRow> rows;
    for (const auto &f : data::SelectObjects(QStringLiteral("IntakeForms"), QString(), QStringLiteral("FormActive"), 0)) {
        auto form = As<data::IINTAKEFORMS>(f);
        rows << makeRow(form, form->CATEGORY_ID().AsInteger(), form->PROD_ID().AsInteger());
    }
    m_list.setRows(rows);
    // Until a header has been clicked the rows stay in the order of the query (FormActive).
    // Afterwards the chosen column and direction survive a reload.
    if (m_sortColumn >= 0)
        sortRows();
}

int IntakeFormManagerModel::rowOf(int formId) const
{
    for (int i = 0; i < RowCount(); ++i)
        if (Row(i).key == formId)
            return i;
    return -1;
}

// A second click on the same column turns the direction round; another column starts ascending.
// Clicking Category twice and then Product ends with Product ascending.
void IntakeFormManagerModel::headerClick(int column)
{
    if (column == m_sortColumn)
        m_descending = !m_descending;
    else {
        m_sortColumn = column;
        m_descending = false;
    }
    sortRows();
}

void IntakeFormManagerModel::sortRows()
{
    QList<IntakeFormRow> rows = m_list.rows();
    auto key = [this](const IntakeFormRow &r) {
        const QString t = m_sortColumn == 0 ? r.name : m_sortColumn == 1 ? r.category : m_sortColumn == 2 ? r.product : r.active;
        // The first part of the pair keeps empty texts together: at the top when ascending, at the
        // bottom when descending. The second part ignores case. "beta", "" and "Alpha" sort to "",
        // "Alpha", "beta".
        return std::make_pair(t.isEmpty() ? 0 : 1, t.toLower());
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const IntakeFormRow &a, const IntakeFormRow &b) {
        // Descending swaps the arguments instead of negating the result. Negation would call equal
        // rows smaller than each other, which std::stable_sort does not allow. With the swap,
        // equal rows keep their earlier order in both directions, so sorting by Product and then
        // by Category leaves products ordered within each category.
        return m_descending ? key(b) < key(a) : key(a) < key(b);
    });
    m_list.setRows(rows);
}

// Creates a form with two starting rows, a header showing its name and a line below it. Returns
// the new key, or 0 when the dialog is missing or cancelled; nothing has been saved by then. The
// form is saved first because the rows refer to its key.
int IntakeFormManagerModel::NewForm()
{
    auto form = As<data::IINTAKEFORMS>(data::NewObject(QStringLiteral("IntakeForms")));
    const QString oper = m_services.operId();
    const auto now = data::toTDateTime(m_services.now());
    form->CREATION_USER().SetAsString(oper);
    form->MODIFIED_USER().SetAsString(oper);
    form->FORMACTIVE().SetAsBoolean(true);
    form->FORMNAME().SetAsString(QStringLiteral("New Intake Form"));
    form->CREATION_DATE().SetAsDateTime(now);
    form->MODIFIED_DATE().SetAsDateTime(now);
    form->CATEGORY_ID().SetAsInteger(0);
    form->PROD_ID().SetAsInteger(0);
    IntakeFormEditModel dialog(m_services);
    dialog.SetIntakeForm(form);
    dialog.caption = QStringLiteral("New Intake Form");
    if (!m_properties || !m_properties(dialog))
        return 0;
    data::SaveObject(QStringLiteral("IntakeForms"), form);
    const int key = form->INTAKEFORM_ID().AsInteger();

    auto header = Supports<data::IINTAKEFORMFORMAT>(data::NewObject(QStringLiteral("IntakeFormFormat")));
    intakeAssert(header != nullptr, QStringLiteral("IntakeFormFormat does not support IIntakeFormFormat"));
    header->FORMATTYPE().SetAsInteger(kHeaderFormatType);
    // Uses the name as it stands after the dialog, so the header shows what the user entered. It
    // is a separate copy: renaming the form later does not change the caption.
    header->CAPTION().SetAsString(form->FORMNAME().AsString());
    // The header must be saved before the row below, which stores its key as the format id.
    data::SaveObject(QStringLiteral("IntakeFormFormat"), header);
    auto first = Supports<data::IINTAKEFORMQUESTIONS>(data::NewObject(QStringLiteral("IntakeFormQuestions")));
    intakeAssert(first != nullptr, QStringLiteral("FormQuestion does not support IIntakeFormFormat"));
    first->INTAKEFORM_ID().SetAsInteger(key);
    first->INTAKEFORMFORMAT_ID().SetAsInteger(header->INTAKEFORMFORMAT_ID().AsInteger());
    first->INTAKEQUESTION_ID().SetAsInteger(0);
    first->PARENTQUESTION().SetAsInteger(0);
    first->QUESTIONORDER().SetAsInteger(0);
    first->FONTCOLOR().SetAsInteger(0);
    first->FONTNAME().SetAsString(QStringLiteral("Verdana"));
    first->FONTSIZE().SetAsInteger(14);
    data::SaveObject(QStringLiteral("IntakeFormQuestions"), first);
    auto line = As<data::IINTAKEFORMQUESTIONS>(data::NewObject(QStringLiteral("IntakeFormQuestions")));
    line->INTAKEFORM_ID().SetAsInteger(key);
    // A line needs no format record of its own, because the negative constant is the whole
    // description. Its order of 1 places it after the header, which has 0.
    line->INTAKEFORMFORMAT_ID().SetAsInteger(kLineFormat);
    line->INTAKEQUESTION_ID().SetAsInteger(0);
    line->PARENTQUESTION().SetAsInteger(0);
    line->QUESTIONORDER().SetAsInteger(1);
    data::SaveObject(QStringLiteral("IntakeFormQuestions"), line);
    LoadForms();
    return key;
}

bool IntakeFormManagerModel::EditProperties(int row)
{
    if (row < 0 || row >= RowCount())
        return false;
    // This is the record held by the row, not a copy, so Accept changes it directly.
    auto form = Row(row).form;
    IntakeFormEditModel dialog(m_services);
    dialog.SetIntakeForm(form);
    dialog.caption = QStringLiteral("Edit Intake Form");
    if (!m_properties || !m_properties(dialog))
        return false;
    data::SaveObject(QStringLiteral("IntakeForms"), form);
    // Only this row is rebuilt, from the picker's choice, and it stays where it is. A changed name
    // does not move it until the next sort or reload.
    m_list.setRow(row, makeRow(form, dialog.picker().SelectedCategory(), dialog.picker().SelectedProduct()));
    return true;
}

// Makes a new form from an existing one, with its own question rows and header records. As in
// NewForm, the dialog comes before the first save, so cancelling returns 0 and leaves nothing
// behind. Completed forms and their answers are not copied.
int IntakeFormManagerModel::CopyForm(int row)
{
    if (row < 0 || row >= RowCount())
        return 0;
    auto source = Row(row).form;
    const int sourceKey = source->INTAKEFORM_ID().AsInteger();
    auto copy = As<data::IINTAKEFORMS>(data::NewObject(QStringLiteral("IntakeForms")));
    const QString oper = m_services.operId();
    const auto now = data::toTDateTime(m_services.now());
    copy->MODIFIED_USER().SetAsString(oper);
    copy->CREATION_USER().SetAsString(oper);
    copy->CATEGORY_ID().SetAsInteger(source->CATEGORY_ID().AsInteger());
    copy->PROD_ID().SetAsInteger(source->PROD_ID().AsInteger());
    // Fields that may be null are copied as raw values, so null stays null instead of becoming an
    // empty text.
    copy->FORMDESCRIPTION().SetValue(source->FORMDESCRIPTION().Value());
    copy->ONCREATE_SCRIPT().SetValue(source->ONCREATE_SCRIPT().Value());
    copy->ONSUBMIT_SCRIPT().SetValue(source->ONSUBMIT_SCRIPT().Value());
    copy->FORMACTIVE().SetAsBoolean(source->FORMACTIVE().AsBoolean());
    copy->CREATION_DATE().SetAsDateTime(now);
    copy->MODIFIED_DATE().SetAsDateTime(now);
    copy->FORMNAME().SetAsString(QStringLiteral("Copy of ") + source->FORMNAME().AsString());
    IntakeFormEditModel dialog(m_services);
    dialog.SetIntakeForm(copy);
    if (!m_properties || !m_properties(dialog))
        return 0;
    data::SaveObject(QStringLiteral("IntakeForms"), copy);
    const int copyKey = copy->INTAKEFORM_ID().AsInteger();

    // Rows are read in QuestionOrder and saved one at a time. A child row looks up its parent's
    // copy below, so the parent must have come earlier in this order.
    for (const auto &r : data::SelectObjects(QStringLiteral("IntakeFormQuestions"), QStringLiteral("IntakeForm_ID = %1").arg(sourceKey),
                                             QStringLiteral("QuestionOrder"), 0)) {
        auto from = As<data::IINTAKEFORMQUESTIONS>(r);
        auto to = As<data::IINTAKEFORMQUESTIONS>(data::NewObject(QStringLiteral("IntakeFormQuestions")));
        to->INTAKEFORM_ID().SetAsInteger(copyKey);
        to->INTAKEQUESTION_ID().SetValue(from->INTAKEQUESTION_ID().Value());
        to->INTAKEFORMFORMAT_ID().SetValue(from->INTAKEFORMFORMAT_ID().Value());
        to->QUESTIONORDER().SetValue(from->QUESTIONORDER().Value());
        to->REQUIRED().SetValue(from->REQUIRED().Value());
        to->FONTCOLOR().SetValue(from->FONTCOLOR().Value());
        to->FONTNAME().SetValue(from->FONTNAME().Value());
        to->FONTSIZE().SetValue(from->FONTSIZE().Value());
        to->FONTSTYLEBOLD().SetValue(from->FONTSTYLEBOLD().Value());
        to->FONTSTYLEITALIC().SetValue(from->FONTSTYLEITALIC().Value());
        to->FONTSTYLEUNDERLINE().SetValue(from->FONTSTYLEUNDERLINE().Value());
        // The source's parent id points to a row of the source form and must not be carried over.
        // It stays 0 unless the copied parent is found.
        to->PARENTQUESTION().SetAsInteger(0);
        if (from->PARENTQUESTION().AsInteger() > 0) {
            auto parent = Supports<data::IINTAKEFORMQUESTIONS>(
                data::LoadObject(QStringLiteral("IntakeFormQuestions"), from->PARENTQUESTION().AsInteger()));
            intakeAssert(parent != nullptr, QStringLiteral("Parent does not support IIntakeFormQuestions"));
            // There is no map from old to new keys, so the parent's copy is found by question and
            // position within the new form. If the parent has question 12 at order 3, the query
            // asks the copy for just that pair. Anything but exactly one match stops the copy, as
            // the right parent would be unclear.
            const auto copied = data::SelectObjects(
                QStringLiteral("IntakeFormQuestions"),
                QStringLiteral("IntakeForm_ID = %1 AND IntakeQuestion_ID = %2 AND QuestionOrder = %3")
                    .arg(copyKey)
                    .arg(parent->INTAKEQUESTION_ID().AsInteger())
                    .arg(parent->QUESTIONORDER().AsInteger()),
                QString(), 0);
            intakeAssert(copied.size() == 1, QStringLiteral("List.Count does not equal 1"));
            to->PARENTQUESTION().SetAsInteger(As<data::IINTAKEFORMQUESTIONS>(copied.front())->INTAKEFORMQUESTIONS_ID().AsInteger());
        }
        if (from->INTAKEFORMFORMAT_ID().AsInteger() > 0) {
            auto header = Supports<data::IINTAKEFORMFORMAT>(
                data::LoadObject(QStringLiteral("IntakeFormFormat"), from->INTAKEFORMFORMAT_ID().AsInteger()));
            // A header gets its own record because DeleteForm removes header records along with
            // their form. If both forms shared one, deleting either would take the caption from
            // the other. Formats of another type keep the id copied above.
            if (header && header->FORMATTYPE().AsInteger() == kHeaderFormatType) {
                auto newHeader = As<data::IINTAKEFORMFORMAT>(data::NewObject(QStringLiteral("IntakeFormFormat")));
                newHeader->CAPTION().SetValue(header->CAPTION().Value());
                newHeader->FORMATTYPE().SetValue(header->FORMATTYPE().Value());
                data::SaveObject(QStringLiteral("IntakeFormFormat"), newHeader);
                to->INTAKEFORMFORMAT_ID().SetAsInteger(newHeader->INTAKEFORMFORMAT_ID().AsInteger());
            }
        }
        data::SaveObject(QStringLiteral("IntakeFormQuestions"), to);
    }
    auto rows = m_list.rows();
    // The copy is added at the end of the list, whatever the current sorting, until the next sort
    // or reload.
    rows << makeRow(copy, dialog.picker().SelectedCategory(), dialog.picker().SelectedProduct());
    m_list.setRows(rows);
    return copyKey;
}

// Deletes a form and what hangs on it, from the bottom up: answers, then filled-in forms, then
// header records with their question rows, and the form itself last. Each step reads the keys of
// records that the next one removes, so the order matters. Returns false without touching anything
// when deletion is not offered, the row is out of range or the user declines.
bool IntakeFormManagerModel::DeleteForm(int row)
{
    if (!m_deleteOffered || row < 0 || row >= RowCount())
        return false;
    auto form = Row(row).form;
    intakeAssert(form != nullptr, QStringLiteral("IntakeForm does not support IIntakeForms"));
    if (!m_services.prompter->confirm(intakeCaption(), QStringLiteral("Delete this Intake Form?") + QStringLiteral("\r\n") +
                                                           QStringLiteral("This will delete the entire form in addition to any completed forms")))
        return false;
    IntakeHourglass hourglass(m_services);
    const int key = form->INTAKEFORM_ID().AsInteger();
    for (const auto &f : data::SelectObjects(QStringLiteral("InquiryIntakeForms"), QStringLiteral("IntakeForm_ID = %1").arg(key), QString(), 0)) {
        const int filledKey = As<data::IINQUIRYINTAKEFORMS>(f)->INQUIRYINTAKEFORMS_ID().AsInteger();
        for (const auto &a : data::SelectObjects(QStringLiteral("IntakeAnswers"), QStringLiteral("INQUIRYINTAKEFORMS_ID = %1").arg(filledKey),
                                                 QString(), 0))
            data::DeleteObject(QStringLiteral("IntakeAnswers"), a);
        data::DeleteObject(QStringLiteral("InquiryIntakeForms"), f);
    }
    for (const auto &r : data::SelectObjects(QStringLiteral("IntakeFormQuestions"), QStringLiteral("IntakeForm_ID = %1").arg(key), QString(), 0)) {
        auto q = As<data::IINTAKEFORMQUESTIONS>(r);
        const int format = q->INTAKEFORMFORMAT_ID().AsInteger();
        if (format > 0) {
            auto header = Supports<data::IINTAKEFORMFORMAT>(data::LoadObject(QStringLiteral("IntakeFormFormat"), format));
            // Only header records are removed, as NewForm and CopyForm make one per form. A format
            // of another type may be used by rows of other forms, since CopyForm keeps its id.
            if (header && header->FORMATTYPE().AsInteger() == kHeaderFormatType)
                data::DeleteObject(QStringLiteral("IntakeFormFormat"), header);
        }
        data::DeleteObject(QStringLiteral("IntakeFormQuestions"), r);
    }
    data::DeleteObject(QStringLiteral("IntakeForms"), form);
    auto rows = m_list.rows();
    rows.removeAt(row);
    m_list.setRows(rows);
    return true;
}

void IntakeFormManagerModel::DesignForm(int row)
{
    if (row < 0 || row >= RowCount() || !m_designer)
        return;
    // The designer gets a freshly loaded record, not the one held by the row, whose values date
    // from when the list was filled.
    auto form = Supports<data::IINTAKEFORMS>(data::LoadObject(QStringLiteral("IntakeForms"), Row(row).key));
    if (!form)
        return;
    m_designer(form);
    // The whole list is read again because the designer may have changed the form. The form can
    // end up at a different row number afterwards.
    LoadForms();
}

} // namespace kv::intake
