/*
 * Reads and writes FieldMap rows, which tie the numbered fields of a view tab to a table and
 * column. The list side loads a view's rows into plain structs, turns each stored validation code
 * into its description and hands the rows to a table model. The detail side loads one row, keeps
 * the edits in memory and writes them back in one UPDATE. The list's codes must be loaded before
 * its rows, because descriptions are looked up while the rows are read. The detail side reloads
 * its codes itself whenever the kind of field changes.
 */
#include "viewfields.h"

#include <config/cmpages/inquirytabpages.h>
#include <db/connection.h>

namespace kv::config {

ViewTabFields::ViewTabFields(db::Connection &connection, QString moduleKey) : m_connection(connection), m_module(std::move(moduleKey)) {}

// Rows already listed keep the descriptions they were given; call LoadFields again after a change
// of codes to refresh them.
void ViewTabFields::LoadValidators()
{
    m_validators = fieldValidators(ValidatorUse::List, m_module);
}

// Trims the stored code, not the offered ones, so " date " finds an offered "DATE". The first
// match wins. With no codes loaded the answer is " ".
QString ViewTabFields::validatorText(const QString &code) const
{
    for (const auto &[c, text] : m_validators)
        if (c.compare(code.trimmed(), Qt::CaseInsensitive) == 0)
            return text;
    return QStringLiteral(" ");
}

Result<void> ViewTabFields::LoadFields(int viewId)
{
    // Kept before the query runs, so that clearFields can list the same view again. If the query
    // fails, the new view id stands with an empty row list.
    m_viewId = viewId;
    m_rows.clear();
    auto rs = m_connection.query(QStringLiteral("SELECT * FROM FieldMap WHERE VIEWID = :v ORDER BY MAP_POSITION"), {{QStringLiteral(":v"), viewId}});
    if (!rs)
        return rs.failure();
    for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
        auto &r = **rs;
        ViewFieldRow row;
        row.id = r.value(QStringLiteral("FIELDMAP_ID")).toLongLong();
        row.position = r.value(QStringLiteral("MAP_POSITION")).toInt();
        row.prompt = r.value(QStringLiteral("CAPTION")).toString();
        row.fieldName = r.value(QStringLiteral("FIELDNAME")).toString();
        row.tableName = r.value(QStringLiteral("TABLENAME")).toString();
        row.validator = r.value(QStringLiteral("FIELDVALIDATOR")).toString();
        // Resolved once per row here, not when the model paints it.
        row.fieldType = validatorText(row.validator);
        row.canModify = r.value(QStringLiteral("CANMODIFY")).toBool();
        m_rows << row;
    }
    return {};
}

// An empty list of ids changes no row and still lists the view again. A failure from that last
// listing comes after the commit, so the fields are cleared even though an error is returned.
Result<void> ViewTabFields::clearFields(const QList<qint64> &ids)
{
    db::Transaction transaction(m_connection);
    Result<void> done = transaction.begin();
    for (qint64 id : ids) {
        // After a failed begin or a failed update no further statement is sent, and the commit
        // below is skipped.
        if (!done)
            break;
        // The row itself stays with its VIEWID and MAP_POSITION, so the view keeps its numbered
        // slot. An id that matches no row is not an error here, as the count of changed rows is
        // not looked at.
        auto cleared = m_connection.execute(QStringLiteral("UPDATE FieldMap SET TableName = NULL, FieldName = NULL, Caption = NULL, "
                                                           "CanModify = 0, FieldValidator = NULL WHERE FieldMap_ID = :id"),
                                            {{QStringLiteral(":id"), id}});
        if (!cleared)
            done = cleared.failure();
    }
    if (done)
        done = transaction.commit();
    if (!done)
        return done;
    return LoadFields(m_viewId);
}

// ---------------------------------------------------------------------------

ViewFieldListModel::ViewFieldListModel(QObject *parent)
    : RowTableModel({QStringLiteral("Field #"), QStringLiteral("Prompt"), QStringLiteral("Field Name"), QStringLiteral("Table Name"),
                     QStringLiteral("Field Type"), QStringLiteral("Can Modify")},
                    parent)
{
}

// An empty prompt is what marks a field as unused, both for the blank "Can Modify" cell and for
// InUse. The CanModify role still gives the stored flag, so the two can differ for a field without
// prompt.
QVariant ViewFieldListModel::cell(const ViewFieldRow &row, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0: return QString::number(row.position);
        case 1: return row.prompt;
        case 2: return row.fieldName;
        case 3: return row.tableName;
        case 4: return row.fieldType;
        case 5: return row.prompt.isEmpty() ? QString() : row.canModify ? QStringLiteral("Yes") : QStringLiteral("No");
        default: return {};
        }
    case int(ViewFieldRole::FieldMapId): return row.id;
    case int(ViewFieldRole::Position): return row.position;
    case int(ViewFieldRole::Validator): return row.validator;
    case int(ViewFieldRole::CanModify): return row.canModify;
    case int(ViewFieldRole::InUse): return !row.prompt.isEmpty();
    default: return {};
    }
}

// ---------------------------------------------------------------------------

ViewFieldDetails::ViewFieldDetails(db::Connection &connection, QString moduleKey) : m_connection(connection), m_module(std::move(moduleKey)) {}

// The id comes as text and is kept as given for the error messages. Text that is no number is
// reported as a missing record without asking the database.
Result<void> ViewFieldDetails::load(const QString &fieldId)
{
    m_idText = fieldId;
    bool ok = false;
    m_id = fieldId.trimmed().toLongLong(&ok);
    if (!ok)
        return makeError(ErrorKind::NotFound, missingRecord(fieldId));
    auto rs = m_connection.query(QStringLiteral("SELECT * FROM FieldMap WHERE FieldMap_ID = :id"), {{QStringLiteral(":id"), m_id}});
    if (!rs)
        return rs.failure();
    (*rs)->first();
    if ((*rs)->eof())
        return makeError(ErrorKind::NotFound, missingRecord(fieldId));
    auto &r = **rs;
    const QString table = r.value(QStringLiteral("TABLENAME")).toString();
    const QString field = r.value(QStringLiteral("FIELDNAME")).toString();
    m_rowCanModify = r.value(QStringLiteral("CANMODIFY")).toBool();
    m_rowValidator = r.value(QStringLiteral("FIELDVALIDATOR")).toString();
    m_prompt = r.value(QStringLiteral("CAPTION")).toString();
    const bool inquiry = table.compare(QLatin1String("inquiry"), Qt::CaseInsensitive) == 0;
    // An inquiry field is shown by its column alone, other fields as table.field. Table
    // "dbo.Contact" with field "City" gives "dbo.Contact.City", which splitMapping takes apart
    // into the same two values. If either part is missing the mapping is empty.
    m_mapping = inquiry ? field : (!table.isEmpty() && !field.isEmpty() ? table + QLatin1Char('.') + field : QString());
    // Comes last because it takes editing and validation from m_rowCanModify and m_rowValidator,
    // which must already hold this row's values.
    setInquiryField(inquiry);
    return {};
}

// Replaces the list but not m_validatorIndex, which counts into it; setInquiryField picks the
// index anew after calling this.
void ViewFieldDetails::LoadValidators()
{
    m_validators = fieldValidators(m_inquiry ? ValidatorUse::InquiryField : ValidatorUse::ContactManagerField, m_module);
}

// Switching the kind drops an editing flag or validation chosen since the load and goes back to
// the row's own values. Mapping and prompt are left as they are.
void ViewFieldDetails::setInquiryField(bool inquiry)
{
    m_inquiry = inquiry;
    LoadValidators();
    m_allowEdit = m_inquiry || m_rowCanModify;
    m_validatorIndex = -1;
    int string = -1;
    // The row's code is sought without regard to case, and the last match wins. STRING is noted in
    // the same pass as the fallback for a code this kind does not offer; if that is not offered
    // either, the index stays -1 and validatorCode is empty.
    for (int i = 0; i < m_validators.size(); ++i) {
        if (m_validators.at(i).first.compare(m_rowValidator.trimmed(), Qt::CaseInsensitive) == 0)
            m_validatorIndex = i;
        if (m_validators.at(i).first == QLatin1String("STRING"))
            string = i;
    }
    if (m_validatorIndex < 0)
        m_validatorIndex = string;
}

void ViewFieldDetails::setAllowEdit(bool on)
{
    // An inquiry field can always be edited.
    m_allowEdit = m_inquiry || on;
}

// An index outside the list, such as -1 for no selection, leaves the earlier choice standing.
void ViewFieldDetails::setValidatorIndex(int index)
{
    if (index >= 0 && index < m_validators.size())
        m_validatorIndex = index;
}

QString ViewFieldDetails::validatorCode() const
{
    return m_validatorIndex >= 0 && m_validatorIndex < m_validators.size() ? m_validators.at(m_validatorIndex).first : QString();
}

// One empty part is still taken as a pick; both must be empty to clear. Editing and validation are
// not touched.
void ViewFieldDetails::picked(const PickerRow &row)
{
    if (row.tableName.isEmpty() && row.fieldName.isEmpty()) {
        m_mapping.clear();
        m_prompt.clear();
        return;
    }
    m_mapping = m_inquiry ? row.fieldName : row.tableName + QLatin1Char('.') + row.fieldName;
    m_prompt = row.prompt;
}

std::pair<QString, QString> ViewFieldDetails::splitMapping(const QString &mapping, bool inquiry)
{
    if (inquiry)
        return {QStringLiteral("INQUIRY"), mapping};
    // split gives at least one piece even for empty text, so first and last exist.
    // "dbo.Contact.City" becomes "dbo.Contact" and "City", "Contact.City" becomes "Contact" and
    // "City", and an empty mapping gives two empty parts.
    const QStringList pieces = mapping.split(QLatin1Char('.'));
    const QString table = pieces.size() == 3 ? pieces.at(0) + QLatin1Char('.') + pieces.at(1) : pieces.first();
    return {table, pieces.last()};
}

Result<void> ViewFieldDetails::save()
{
    auto rs = m_connection.query(QStringLiteral("SELECT FIELDMAP_ID FROM FieldMap WHERE FieldMap_ID = :id"), {{QStringLiteral(":id"), m_id}});
    if (!rs)
        return rs.failure();
    (*rs)->first();
    if ((*rs)->eof())
        return makeError(ErrorKind::NotFound, missingRecord(m_idText));
    const auto [table, field] = splitMapping(m_mapping, m_inquiry);
    auto saved = m_connection.execute(
        QStringLiteral("UPDATE FieldMap SET TableName = :t, FieldName = :f, Caption = :c, CanModify = :m, FieldValidator = :v "
                       "WHERE FieldMap_ID = :id"),
        {{QStringLiteral(":t"), table},
         {QStringLiteral(":f"), field},
         {QStringLiteral(":c"), m_prompt},
         {QStringLiteral(":m"), m_allowEdit},
         {QStringLiteral(":v"), validatorCode()},
         {QStringLiteral(":id"), m_id}});
    if (!saved)
        return saved.failure();
    // The row can vanish between the check above and this update; no changed row is then reported
    // like a row not found.
    if (saved.value() == 0)
        return makeError(ErrorKind::NotFound, missingRecord(m_idText));
    return {};
}

} // namespace kv::config
