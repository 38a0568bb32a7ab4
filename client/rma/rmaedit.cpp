/*
 * Holds the values of one RMA while they are edited, checks them and writes them back to the
 * record. The constructor loads categories and labels; SetRma then copies the record into
 * m_values, and the Select methods keep the category and product positions in step with the loaded
 * lists. Ok checks the pick lists, calls applyToRecord and then checks for blanks. Printing reads
 * m_values rather than the record, so edits not yet confirmed are printed as well. Failed queries
 * throw Exception, while rejected input is reported through the prompter and a false result.
 */
#include "rmaedit.h"

#include <client/reports/reportsinternal.h>

#include <maindata/globaldata.h>
#include <picklist/picklistdata.h>

#include <framework/fieldassign.h>
#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <db/connection.h>
#include <prompter/prompter.h>

namespace kv::rma {

using data::As;
using data::fromTDateTime;

const std::array<PickFieldInfo, kPickFields> &pickFields()
{
    // Rows must stay in the order of PickField, because info() uses the enum value as the array
    // position. The same order decides which invalid field Ok reports first.
    static const std::array<PickFieldInfo, kPickFields> fields{{
        {PickField::Description, "DESCRIPTION", "Description", "orvledDescription", 30},
        {PickField::RmaType, "RMA_TYPE", "RMA Type", "orvledRmaType", 20},
        {PickField::Status, "STATUS", "Status", "orvledStatus", 20},
        {PickField::Owner, "OWNER", "Owner", "orvledOwner", 20},
        {PickField::Authorized, "AUTHORIZED", "Authorized by", "orvledAuthorized", 20},
        {PickField::RecBy, "REC_BY", "Received by", "orvledRecBy", 20},
        {PickField::ShipBy, "SHIP_BY", "Shipped by", "orvledShipBy", 20},
    }};
    return fields;
}

namespace {

const PickFieldInfo &info(PickField f) { return pickFields()[size_t(f)]; }

// Null, unassigned and empty fields all become an invalid QDate, the model's form of no date. The
// test comes before the conversion so that a blank is never read as a real day. The time of day is
// dropped.
QDate dateOf(data::TPDField &field)
{
    if (field.IsNull() || field.IsUnassigned() || field.AsString().isEmpty())
        return {};
    return fromTDateTime(field.AsDateTime()).date();
}

// The counterpart of dateOf: a valid date is written as the start of that day, an invalid one as a
// null QDateTime.
void assignDate(data::TPDField &field, const QDate &date)
{
    data::AssignFieldDate(field, date.isValid() ? date.startOfDay() : QDateTime());
}

} // namespace

RmaEditModel::RmaEditModel(const RmaServices &services)
    : m_services(services), m_pickLists(std::make_unique<picklist::PickListStore>(services.mainData->Connection()))
{
    // Categories are read once, here; products are read again for each category. A failed query
    // throws, so no model exists without its category list.
    auto rows = m_services.mainData->Connection()->query(QStringLiteral("SELECT * FROM Category"));
    if (!rows)
        throw Exception(rows.error());
    for ((*rows)->first(); !(*rows)->eof(); (*rows)->next())
        m_categories.append({(*rows)->value(QStringLiteral("Category_id")).toInt(), (*rows)->value(QStringLiteral("CatName")).toString()});
    // Labels are numbered from 1 but stored from 0, which is why UserLabel subtracts one.
    for (int i = 1; i <= 4; ++i)
        m_labels << userLabel(*m_services.mainData, i);
}

// Defined here because the unique_ptr needs the complete PickListStore type, which the header only
// declares.
RmaEditModel::~RmaEditModel() = default;

QString RmaEditModel::Caption() const { return QStringLiteral("Edit RMA # ") + m_values.rmaNo; }

QString RmaEditModel::DateText(const QDate &date) const
{
    const FormatSettings &fs = m_services.formatSettings;
    return date.isValid() ? fs.formatDateTime(fs.shortDateFormat, date.startOfDay()) : QString();
}

// Replaces the product list with that of one category. The old list is cleared first, so a
// negative id or a failed query leaves it empty rather than holding another category's products.
void RmaEditModel::loadProducts(int categoryId)
{
    m_products.clear();
    if (categoryId < 0)
        return;
    if (m_services.hourglass)
        m_services.hourglass(true);
    // Its destructor turns the hourglass off however the function ends, including when the query
    // error is thrown.
    struct Restore {
        const RmaServices &s;
        ~Restore()
        {
            if (s.hourglass)
                s.hourglass(false);
        }
    } restore{m_services};
    auto rows = m_services.mainData->Connection()->query(
        QStringLiteral("SELECT * FROM Prod WHERE Category_ID = :Category_ID ORDER BY ProdDesc"), {{QStringLiteral(":Category_ID"), categoryId}});
    if (!rows)
        throw Exception(rows.error());
    for ((*rows)->first(); !(*rows)->eof(); (*rows)->next())
        m_products.append({(*rows)->value(QStringLiteral("Prod_ID")).toInt(), (*rows)->value(QStringLiteral("ProdDesc")).toString()});
}

// The product text is read before anything changes, since it comes from the list that loadProducts
// clears. The product index is reset before loading so that it cannot point into the wrong list if
// the query throws. An index out of range means no category and empties the products.
void RmaEditModel::SelectCategory(int index)
{
    const QString product = ProductText();
    m_values.categoryIndex = index >= 0 && index < m_categories.size() ? index : -1;
    m_values.productIndex = -1;
    loadProducts(m_values.categoryIndex < 0 ? -1 : m_categories[m_values.categoryIndex].id);
    // Carries the product over by exact text. If the old choice was "Pump" at position 3 and the
    // new list has "Pump" at 0, the index becomes 0; without a match it stays -1.
    for (int i = 0; i < m_products.size(); ++i)
        if (!product.isEmpty() && m_products[i].text == product)
            m_values.productIndex = i;
}

QString RmaEditModel::CategoryText() const
{
    return m_values.categoryIndex >= 0 ? m_categories[m_values.categoryIndex].text : QString();
}

QString RmaEditModel::ProductText() const
{
    return m_values.productIndex >= 0 ? m_products[m_values.productIndex].text : QString();
}

// Replaces the edited values with those of the record, which must not be null. The inquiry number
// is not touched; it comes from SetInquiry or SetInquiryNo.
void RmaEditModel::SetRma(const std::shared_ptr<data::IRMA> &rma)
{
    m_rma = rma;
    RmaValues &v = m_values;
    v.rmaNo = rma->RMANO().AsString();
    const QDateTime created = rma->RMADATE().IsNull() || rma->RMADATE().IsUnassigned() ? QDateTime()
                                                                                          : fromTDateTime(rma->RMADATE().AsDateTime());
    const FormatSettings &fs = m_services.formatSettings;
    v.created = created.isValid() ? fs.formatDateTime(fs.shortDateFormat + QLatin1Char(' ') + fs.shortTimeFormat, created) : QString();
    v.pick(PickField::Authorized) = rma->AUTHORIZED().AsString();
    v.pick(PickField::Description) = rma->DESCR().AsString();
    v.pick(PickField::RecBy) = rma->RECBY().AsString();
    v.pick(PickField::RmaType) = rma->RMATYPE().AsString();
    v.pick(PickField::Owner) = rma->RMAUSER().AsString();
    v.pick(PickField::ShipBy) = rma->SHIPBY().AsString();
    v.pick(PickField::Status) = rma->STATUS().AsString();
    v.custName = rma->CUSTNAME().AsString();
    v.custCom = rma->CUSTCOM().AsString();
    v.serialNo = rma->SERIALNO().AsString();
    v.notepad = rma->NOTEPAD().AsString();
    v.shipNote = rma->SHIPNOTE().AsString();
    v.userFld01 = rma->USERFLD01().AsString();
    v.userFld02 = rma->USERFLD02().AsString();
    v.complete = rma->COMPLETE().AsBoolean();
    v.dateReceived = dateOf(rma->RMADATE2());
    v.shipDate = dateOf(rma->SHIPDATE());
    v.userDate1 = dateOf(rma->USERFLD03());
    v.userDate2 = dateOf(rma->USERFLD04());
    // Both positions are reset before the list is cleared and before SelectCategory runs.
    // Otherwise SelectCategory would look up the previous record's product text and try to carry
    // it over.
    v.categoryIndex = -1;
    v.productIndex = -1;
    m_products.clear();
    // The category name must match exactly. If none does, the products stay empty and the product
    // search below finds nothing.
    const QString category = rma->CATEGORY().AsString();
    for (int i = 0; i < m_categories.size(); ++i)
        if (m_categories[i].text == category) {
            SelectCategory(i);
            break;
        }
    const QString product = rma->PRODUCT().AsString();
    // Here case is ignored, unlike in SelectCategory: "pump" in the record selects "Pump" in the
    // list. The first match wins.
    for (int i = 0; i < m_products.size(); ++i)
        if (m_products[i].text.compare(product, Qt::CaseInsensitive) == 0) {
            v.productIndex = i;
            break;
        }
}

// A null inquiry changes nothing. The INQUIRY_ID goes into the record at once, without waiting for
// Ok, and only if SetRma has already supplied a record.
void RmaEditModel::SetInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry)
{
    if (!inquiry)
        return;
    m_values.inqNo = inquiry->INQNO().AsString();
    if (m_rma)
        m_rma->INQUIRY_ID().SetAsInteger(inquiry->INQUIRY_ID().AsInteger());
}

// The category has to be selected first, because the product id is searched in the list that
// SelectCategory loads.
void RmaEditModel::SetCategoryProduct(int categoryId, int productId)
{
    for (int i = 0; i < m_categories.size(); ++i)
        if (m_categories[i].id == categoryId) {
            SelectCategory(i);
            break;
        }
    for (int i = 0; i < m_products.size(); ++i)
        if (m_products[i].id == productId)
            m_values.productIndex = i;
}

// Looks up the field's list in the store. On false the output flags are untouched, so callers set
// their own defaults. Items are read only when values is given, and are appended to it; the blank
// check passes null and saves that query.
bool RmaEditModel::listFlags(PickField f, bool *allowBlank, bool *validEntry, QStringList *values)
{
    auto list = m_pickLists->find(QStringLiteral("RMA"), QLatin1String(info(f).listField));
    if (!list)
        throw Exception(list.error());
    if (!list->has_value())
        return false;
    *allowBlank = (*list)->allowBlank;
    *validEntry = (*list)->validEntry;
    if (values) {
        auto items = m_pickLists->items((*list)->listsId);
        if (!items)
            throw Exception(items.error());
        for (const picklist::PickListItem &item : *items)
            *values << item.value;
    }
    return true;
}

bool RmaEditModel::Ok()
{
    // Clears the field named by an earlier failed attempt, so FocusControl speaks only of this
    // call.
    m_focus.clear();
    if (m_readOnly || !m_rma)
        return false;
    // 1. Lists that take only their own values.
    for (const PickFieldInfo &p : pickFields()) {
        const QString &text = m_values.pick(p.field);
        bool blank = true, valid = false;
        QStringList values;
        // The order of the tests matters: blank text skips the lookup and is left to the third
        // step, and valid is meaningful only after listFlags has returned true. A field without a
        // list accepts free text.
        if (text.isEmpty() || !listFlags(p.field, &blank, &valid, &values) || !valid)
            continue;
        // Case is ignored, so "open" passes for a list holding "Open"; the text is stored as
        // typed.
        if (!values.contains(text, Qt::CaseInsensitive)) {
            m_focus = QLatin1String(p.control);
            m_services.prompter->error(QStringLiteral("Error"),
                                       QStringLiteral("The field %1 has an invalid value.").arg(QLatin1String(p.name)));
            return false;
        }
    }
    // 2. The record takes the values.
    applyToRecord();
    // 3. Blank fields their lists refuse.
    for (PickField f : {PickField::RmaType, PickField::Status, PickField::Owner, PickField::Authorized, PickField::Description,
                        PickField::RecBy, PickField::ShipBy}) {
        bool blank = true, valid = false;
        // The blank flag starts as true and counts only if a list was found. This step runs after
        // applyToRecord, so a false result here means the record object already carries the new
        // values. The order differs from the first check: if RmaType and Status are both refused,
        // RmaType is named.
        if (!m_values.pick(f).isEmpty() || !listFlags(f, &blank, &valid, nullptr) || blank)
            continue;
        m_focus = QLatin1String(info(f).control);
        m_services.prompter->error(QStringLiteral("Error"), picklist::blankRefusedMessage(QLatin1String(info(f).name)));
        return false;
    }
    return true;
}

// Requires m_rma, which Ok checks before calling. The RMA number, creation date and inquiry are
// not written here.
void RmaEditModel::applyToRecord()
{
    data::IRMA &r = *m_rma;
    const RmaValues &v = m_values;
    using data::AssignFieldText;
    AssignFieldText(v.pick(PickField::RmaType), r.RMATYPE());
    AssignFieldText(v.pick(PickField::Status), r.STATUS());
    AssignFieldText(v.pick(PickField::Owner), r.RMAUSER());
    AssignFieldText(v.pick(PickField::Authorized), r.AUTHORIZED());
    AssignFieldText(v.pick(PickField::Description), r.DESCR());
    AssignFieldText(v.custName, r.CUSTNAME());
    AssignFieldText(v.custCom, r.CUSTCOM());
    AssignFieldText(CategoryText(), r.CATEGORY());
    // PRODUCT is written only when a product is selected, and its text comes from the Prod object
    // loaded by id rather than from the list entry.
    if (v.productIndex >= 0) {
        auto prod = As<data::IPROD>(data::LoadObject(QStringLiteral("Prod"), m_products[v.productIndex].id));
        r.PRODUCT().SetAsString(prod->PRODDESC().AsString());
    }
    AssignFieldText(v.serialNo, r.SERIALNO());
    r.COMPLETE().SetAsBoolean(v.complete);
    AssignFieldText(v.notepad, r.NOTEPAD());
    AssignFieldText(v.shipNote, r.SHIPNOTE());
    assignDate(r.RMADATE2(), v.dateReceived);
    AssignFieldText(v.pick(PickField::RecBy), r.RECBY());
    assignDate(r.SHIPDATE(), v.shipDate);
    AssignFieldText(v.pick(PickField::ShipBy), r.SHIPBY());
    AssignFieldText(v.userFld01, r.USERFLD01());
    AssignFieldText(v.userFld02, r.USERFLD02());
    assignDate(r.USERFLD03(), v.userDate1);
    assignDate(r.USERFLD04(), v.userDate2);
}

QList<std::pair<QString, QString>> RmaEditModel::PrintValues()
{
    const RmaValues &v = m_values;
    QList<std::pair<QString, QString>> out{
        {QStringLiteral("RmaNo"), v.rmaNo},
        {QStringLiteral("RmaUser"), v.pick(PickField::Owner)},
        {QStringLiteral("RmaDate"), v.created},
        {QStringLiteral("Authorized"), v.pick(PickField::Authorized)},
        {QStringLiteral("CustName"), v.custName},
        {QStringLiteral("CustCom"), v.custCom},
        {QStringLiteral("Category"), CategoryText()},
        {QStringLiteral("Product"), ProductText()},
        {QStringLiteral("SerialNo"), v.serialNo},
        {QStringLiteral("Descr"), v.pick(PickField::Description)},
        {QStringLiteral("Notepad"), v.notepad},
        {QStringLiteral("ShipNote"), v.shipNote},
        {QStringLiteral("RmaType"), v.pick(PickField::RmaType)},
        {QStringLiteral("RmaDate2"), DateText(v.dateReceived)},
        {QStringLiteral("RecBy"), v.pick(PickField::RecBy)},
        {QStringLiteral("ShipDate"), DateText(v.shipDate)},
        {QStringLiteral("ShipBy"), v.pick(PickField::ShipBy)},
        {QStringLiteral("Status"), v.pick(PickField::Status)},
        {QStringLiteral("UserFld01"), v.userFld01},
        {QStringLiteral("UserFld02"), v.userFld02},
        {QStringLiteral("UserFld03"), DateText(v.userDate1)},
        {QStringLiteral("UserFld04"), DateText(v.userDate2)},
        {QStringLiteral("Complete"), v.complete ? QStringLiteral("-1") : QStringLiteral("0")},
        {QStringLiteral("InqNo"), v.inqNo},
    };
    // Reloads the group first so that the prompts reflect the current settings; the labels in
    // m_labels remain as the constructor read them.
    m_services.mainData->Settings().ReloadGroup(QStringLiteral("RMA"));
    const char *keys[] = {"RMA_STRING1", "RMA_STRING2", "RMA_DATE1", "RMA_DATE2"};
    // The key order fixes the numbering: i = 0 puts RMA_STRING1 into UserPrompt1, and i = 3 puts
    // RMA_DATE2 into UserPrompt4.
    for (int i = 0; i < 4; ++i)
        out.append({QStringLiteral("UserPrompt%1").arg(i + 1), rmaSetting(*m_services.mainData, QLatin1String(keys[i]))});
    return out;
}

// Changes no record values and ignores the read-only flag, so an RMA that Ok refuses to change can
// still be printed.
Result<report::PageModel> RmaEditModel::PrintReport()
{
    // The single-RMA layout of the built-in printouts, over the dialog's values.
    client::reports::TdmReportsInternal reports(nullptr, m_services.formatSettings);
    return reports.prepareRma(PrintValues());
}

} // namespace kv::rma
