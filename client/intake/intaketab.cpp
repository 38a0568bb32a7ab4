/*
 * Lists the forms filled in for one inquiry, runs the commands on them, and loads the choices for
 * a new one. Setting the inquiry fills the grid through Refresh, which rebuilds the rows from a
 * database view, so a command that succeeds calls it again to show the result. Other windows are
 * reached through the functions in IntakeTabWindows, and a command whose function is missing
 * returns false. New and Properties also mark the inquiry object in memory, without saving it
 * here.
 */
#include "intaketab.h"

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <prompter/prompter.h>

#include <core/exception.h>

namespace kv::intake {

namespace {
QString dateText(const IntakeServices &services, data::TPDField &field)
{
    // A null date leaves the cell empty; it must not reach the conversion below, which expects a
    // real date value.
    if (data::isNullOrUnassigned(field.Value()))
        return {};
    return services.shortDate(data::fromTDateTime(field.AsDateTime()));
}
} // namespace

IntakeTabGridModel::IntakeTabGridModel(QObject *parent) : RowTableModel(IntakeTabModel::ColumnTitles(), parent) {}

QVariant IntakeTabGridModel::cell(const IntakeTabRow &row, int column, int role) const
{
    // Column 0 has no text and speaks through the other roles. With a requiredCount of 2 its
    // display value is invalid, AlertRole gives true and the tooltip reads "2 key question(s) not
    // answered"; with 0 there is no tooltip and AlertRole gives false.
    if (role == Qt::DisplayRole)
        return column == 0 ? QVariant() : QVariant(row.cells.value(column));
    if (role == AlertRole && column == 0)
        return row.requiredCount != 0;
    if (role == Qt::ToolTipRole && column == 0 && row.requiredCount != 0)
        return QStringLiteral("%1 key question(s) not answered").arg(row.requiredCount);
    return {};
}

IntakeTabModel::IntakeTabModel(IntakeServices services, IntakeTabWindows windows)
    : m_services(std::move(services)), m_windows(std::move(windows))
{
}

IntakeTabModel::~IntakeTabModel() = default;

QStringList IntakeTabModel::ColumnTitles()
{
    return {QStringLiteral("Alert"),      QStringLiteral("Name"),     QStringLiteral("Created On"), QStringLiteral("Created By"),
            QStringLiteral("Modified On"), QStringLiteral("Category"), QStringLiteral("Modified By")};
}

void IntakeTabModel::SetInquiry(const data::IInterfacePtr &inquiry)
{
    // An object that is not an IINQUIRY leaves m_inquiry null, and the refresh then empties the
    // grid.
    m_inquiry = data::Supports<data::IINQUIRY>(inquiry);
    Refresh();
}

void IntakeTabModel::Refresh()
{
    QList<IntakeTabRow> rows;
    if (m_inquiry) {
        auto view = data::GetJoinType(QStringLiteral("ViewInquiryIntakeForms"));
        const auto found = view->SelectWithParams(QStringLiteral("INQUIRY_ID = :i"),
                                                  {{QStringLiteral(":i"), m_inquiry->INQUIRY_ID().AsInteger()}},
                                                  QStringLiteral("INQUIRYINTAKEFORMS_ID"));
        for (const auto &f : found) {
            auto v = data::As<data::IVIEWINQUIRYINTAKEFORMS>(f);
            IntakeTabRow row;
            row.key = v->INQUIRYINTAKEFORMS_ID().AsInteger();
            row.intakeFormId = v->INTAKEFORM_ID().AsInteger();
            row.requiredCount = v->RequiredCount().AsInteger();
            // The order must match ColumnTitles, because cell() looks values up by column number.
            // The empty first string holds the place of the Alert column, so that column 1 finds
            // the form name.
            row.cells << QString() << v->FORMNAME().AsString() << dateText(m_services, v->ADDED_DATE()) << v->ADDED_USER().AsString()
                      << dateText(m_services, v->MODIFIED_DATE()) << v->CATNAME().AsString() << v->MODIFIED_USER().AsString();
            rows << row;
        }
    }
    // Reached without an inquiry too, so that rows of a previous one do not stay in the grid.
    m_grid.setRows(rows);
}

void IntakeTabModel::markInquiry()
{
    // The OR keeps the other bits and can be repeated: a SYSFLAG of 0x0001 becomes 0x4001 and
    // stays 0x4001 on the next call.
    if (m_inquiry)
        m_inquiry->SYSFLAG().SetAsInteger(m_inquiry->SYSFLAG().AsInteger() | kIntakeSysFlag);
}

bool IntakeTabModel::New()
{
    if (!m_inquiry || !m_windows.chooseForm || !m_windows.fillNew)
        return false;
    const int formId = m_windows.chooseForm();
    // The chooser answers 0 when no form was chosen, so keys start at 1 here.
    if (formId < 1)
        return false;
    // False means no submission was stored, so neither the list nor the flag is touched.
    if (!m_windows.fillNew(m_inquiry->INQUIRY_ID().AsInteger(), formId, m_contactId))
        return false;
    Refresh();
    markInquiry();
    return true;
}

bool IntakeTabModel::Properties(int row)
{
    if (row < 0 || row >= RowCount() || !m_windows.fillStored)
        return false;
    // The grid row gives just the key. The record is loaded afresh, and the inquiry and form ids
    // passed on below come from it, not from the row, which may be older.
    auto filled = data::Supports<data::IINQUIRYINTAKEFORMS>(data::LoadObject(QStringLiteral("InquiryIntakeForms"), Row(row).key));
    if (!filled)
        throw kv::Exception(QStringLiteral("object does not support IVIEWINQUIRYINTAKEFORMS interface."));
    if (!m_windows.fillStored(filled->INQUIRY_ID().AsInteger(), filled->INTAKEFORM_ID().AsInteger(),
                              filled->INQUIRYINTAKEFORMS_ID().AsInteger(), m_contactId))
        return false;
    Refresh();
    markInquiry();
    return true;
}

bool IntakeTabModel::Delete(int row)
{
    if (row < 0 || row >= RowCount())
        return false;
    if (!m_services.prompter->confirm(intakeCaption(), QStringLiteral("Are you sure you want to delete this Intake Form?")))
        return false;
    // The key is read from the row before Refresh replaces the rows. A record that does not load
    // as the expected interface raises an exception here, before anything is deleted.
    auto filled = data::Supports<data::IINQUIRYINTAKEFORMS>(data::LoadObject(QStringLiteral("InquiryIntakeForms"), Row(row).key));
    intakeAssert(filled != nullptr, QStringLiteral("Intf does not support IInquiryIntakeForms"));
    data::DeleteObject(QStringLiteral("InquiryIntakeForms"), filled);
    Refresh();
    return true;
}

} // namespace kv::intake

namespace kv::intake {

IntakeFormChooserModel::IntakeFormChooserModel(QObject *parent)
    : RowTableModel({QStringLiteral("Name"), QStringLiteral("Description"), QStringLiteral("Category"), QStringLiteral("Product")}, parent)
{
}

void IntakeFormChooserModel::Load()
{
    QList<IntakeChoiceRow> rows;
    auto view = data::GetJoinType(QStringLiteral("ViewIntakeForms"));
    for (const auto &f : view->Select(QString(), QStringLiteral("CatName"), 0, false, QStringLiteral("*"))) {
        auto v = data::As<data::IVIEWINTAKEFORMS>(f);
        // The four texts follow the column titles given to the constructor, since cell() picks
        // them by position; the key travels beside them and is read through keyAt.
        rows << IntakeChoiceRow{v->INTAKEFORM_ID().AsInteger(),
                                {v->FORMNAME().AsString(), v->FORMDESCRIPTION().AsString(), v->CATNAME().AsString(), v->PRODDESC().AsString()}};
    }
    setRows(rows);
}

QVariant IntakeFormChooserModel::cell(const IntakeChoiceRow &row, int column, int role) const
{
    return role == Qt::DisplayRole ? QVariant(row.cells.value(column)) : QVariant();
}

} // namespace kv::intake
