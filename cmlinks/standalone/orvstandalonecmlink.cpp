/*
 * Answers the contact manager calls straight from database tables. SetModuleConfiguration must
 * come first: it turns mapping lines into field lists and sets the contact id field that loads,
 * writes and searches depend on. A field id goes through resolve to find its table and column,
 * idValue fits the contact id to the id column's type, and the SQL is built from both. Errors come
 * back as a failed Result, whereas a refused write returns false and leaves its reason in
 * m_lastError. Column data and search statements are kept until the next configuration.
 */
#include "orvstandalonecmlink.h"

#include <db/connection.h>
#include <db/sqldialect.h>
#include <db/values.h>

#include <QCoreApplication>
#include <QRegularExpression>

namespace kv::cmlinks {

namespace {

// Also the table assumed for a field id that names none.
const QString contactsTable = QStringLiteral("Contacts");

// The mapping names in mapped-field order; the searchable fields are the same
// without MAP_ContactId and MAP_conNotepad.
const QStringList &mappingNames()
{
    // The order shows outside: callers search by an index into the list built from it, so moving a
    // name changes which field an index means.
    static const QStringList names = {
        QStringLiteral("MAP_ContactId"),  QStringLiteral("MAP_ConName"),    QStringLiteral("MAP_ConCompany"),
        QStringLiteral("MAP_conAddr1"),   QStringLiteral("MAP_conAddr2"),   QStringLiteral("MAP_conCity"),
        QStringLiteral("MAP_conState"),   QStringLiteral("MAP_conZip"),     QStringLiteral("MAP_conCountry"),
        QStringLiteral("MAP_conPhone"),   QStringLiteral("MAP_conFax"),     QStringLiteral("MAP_conEmail"),
        QStringLiteral("MAP_conNotepad"), QStringLiteral("MAP_conUsrFld1"), QStringLiteral("MAP_conUsrFld2"),
        QStringLiteral("MAP_conUsrFld3"), QStringLiteral("MAP_conUsrFld4"), QStringLiteral("MAP_conUsrFld5"),
        QStringLiteral("MAP_conUsrFld6"), QStringLiteral("MAP_conUsrFld7"),
    };
    return names;
}

QString configValue(const QStringList &lines, const QString &name)
{
    // The first matching line wins. A missing name and a name with a blank value both give an
    // empty string, which SetModuleConfiguration treats as not mapped.
    for (const QString &line : lines) {
        if (lineName(line).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return lineValue(line).trimmed();
    }
    return QString();
}

// Field ids of Contacts are reported as "Contacts.<Field>" whatever the
// database's spelling of the table.
QString tableLabel(const QString &table)
{
    return table.compare(contactsTable, Qt::CaseInsensitive) == 0 ? contactsTable : table;
}

// UpdateContact chooses how to parse a value by these groups, and valueText uses the yes/no and
// date groups for the way back. A type in none of them travels as plain text.
bool isBooleanType(int fieldType) { return fieldType == 5; }
bool isIntegerType(int fieldType) { return fieldType == 2 || fieldType == 3 || fieldType == 4 || fieldType == 25; }
bool isNumberType(int fieldType) { return fieldType == 6 || fieldType == 7 || fieldType == 8; }
bool isDateType(int fieldType) { return fieldType == 9 || fieldType == 10 || fieldType == 11; }

// A stored value as the link hands it out: '' for NULL, "True"/"False" for
// yes/no columns, 'yyyy-mm-dd hh:nn:ss' for date-times on both engines.
QString valueText(const QVariant &value, int fieldType)
{
    // Text goes out unchanged even when the column is typed as a date or number. Yes/no columns
    // are held back here so that they reach the conversion below.
    if (value.typeId() == QMetaType::QString && !isBooleanType(fieldType))
        return value.isNull() ? QString() : value.toString();
    if (db::isNullOrUnassigned(value))
        return QString();
    if (isBooleanType(fieldType))
        return value.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    if (isDateType(fieldType)) {
        const QDateTime dt = db::toDateTime(value);
        // A date that cannot be read is handed out as its raw text instead of being lost.
        return dt.isValid() ? db::dateTimeToStorageText(dt) : value.toString();
    }
    return value.toString();
}

// The id column of Contacts is an integer: an id that is no number names no contact.
std::optional<QVariant> idValue(const QString &contactId, int fieldType)
{
    // An id column that is not an integer is compared with the id text exactly as given.
    if (!isIntegerType(fieldType))
        return QVariant(contactId);
    bool ok = false;
    const qint64 id = contactId.trimmed().toLongLong(&ok);
    // " 17 " becomes 17, while "abc" gives no value. That is not an error in itself: loads answer
    // with empty text, UpdateContact refuses and AddToContactField fails.
    if (!ok)
        return std::nullopt;
    return QVariant(id);
}

} // namespace

// m_columns is made from *m_connection, so the connection must not be null and has to be declared
// before m_columns in the class.
TOrvStandAloneCMLink::TOrvStandAloneCMLink(std::shared_ptr<db::Connection> connection)
    : m_connection(std::move(connection)), m_columns(*m_connection)
{
}

TOrvStandAloneCMLink::~TOrvStandAloneCMLink() = default;

// Used for writes that cannot be carried out as asked; the caller gets false and fetches the
// reason through ErrorResultString.
Result<bool> TOrvStandAloneCMLink::refuse(const QString &reason)
{
    m_lastError = reason;
    return false;
}

// --- contact editing -------------------------------------------------------

Result<bool> TOrvStandAloneCMLink::NewContact()
{
    if (!m_editor)
        return makeError(QStringLiteral("This program cannot edit contacts."));
    // No id asks the editor for a new contact. An empty answer means nothing was saved: the call
    // returns false and the last contact id keeps its value.
    auto saved = m_editor(std::nullopt);
    if (!saved)
        return saved.failure();
    if (!saved->has_value())
        return false;
    m_lastContactId = **saved;
    return true;
}

Result<bool> TOrvStandAloneCMLink::EditContact(const QString &contactId)
{
    bool ok = false;
    const qint64 id = contactId.trimmed().toLongLong(&ok);
    // An id that is no number returns false before the editor is looked at, so this holds even in
    // a program that has none.
    if (!ok)
        return false;
    if (!m_editor)
        return makeError(QStringLiteral("This program cannot edit contacts."));
    auto saved = m_editor(id);
    if (!saved)
        return saved.failure();
    if (!saved->has_value())
        return false;
    m_lastContactId = **saved;
    return true;
}

Result<QString> TOrvStandAloneCMLink::GetLastContactId() { return QString::number(m_lastContactId); }

// --- module information and configuration ----------------------------------

Result<QString> TOrvStandAloneCMLink::Get_ModuleVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("Not Available") : version;
}

Result<QString> TOrvStandAloneCMLink::Get_ModuleName() { return linkName(); }
Result<QString> TOrvStandAloneCMLink::Get_ModuleUpdateUrl() { return m_updateUrl; }
Result<QString> TOrvStandAloneCMLink::Get_ModuleDescription() { return QStringLiteral("Contact Manager Link for Stand Alone"); }
Result<QString> TOrvStandAloneCMLink::Get_ModuleDataKey() { return dataKey(); }

Result<bool> TOrvStandAloneCMLink::SetModuleConfiguration(const QString &config)
{
    // The CR LF pair is tried first, so one Windows line end does not count as two.
    const QStringList lines = config.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    QStringList mapped;
    QStringList searchable;
    // Results are gathered in locals and copied to the members only after the id mapping is found,
    // so a rejected configuration leaves the former one working.
    int contactIdPosition = -1;
    int emailPosition = 0;
    for (const QString &name : mappingNames()) {
        const QString value = configValue(lines, name);
        if (value.isEmpty())
            continue;
        if (name == QLatin1String("MAP_ContactId"))
            contactIdPosition = int(mapped.size());
        mapped << value;
        if (name == QLatin1String("MAP_ContactId") || name == QLatin1String("MAP_conNotepad"))
            continue;
        // Positions count only names that have a value. With the id, name, company and email
        // mapped, email is entry 3 of the mapped list but entry 2 of the searchable one, because
        // the id is left out there.
        if (name == QLatin1String("MAP_conEmail"))
            emailPosition = int(searchable.size());
        searchable << value;
    }
    // Without this mapping no record could be found, so it is the one entry that must be present.
    if (contactIdPosition < 0)
        return makeError(QStringLiteral("Quenlix Kelvaro has encountered a Stand Alone error.\r\n"
                                        "Unable to locate the field mapping for field %1")
                             .arg(QStringLiteral("MAP_ContactId")));
    m_mapped = mapped;
    m_searchable = searchable;
    m_contactIdPosition = contactIdPosition;
    m_emailPosition = emailPosition;
    m_updateUrl = configValue(lines, QStringLiteral("ModuleUpdateUrl"));
    // The search statements were built from the old mapping and would go on searching its fields.
    m_searchPlan.reset();
    m_columns.forget();
    m_lastError.clear();
    return true;
}

// --- contact manager --------------------------------------------------------

Result<bool> TOrvStandAloneCMLink::Login(const QString &, const QString &) { return true; }
Result<bool> TOrvStandAloneCMLink::Logout() { return true; }
Result<QString> TOrvStandAloneCMLink::ErrorResultString() { return m_lastError; }

Result<TOrvStandAloneCMLink::FieldRef> TOrvStandAloneCMLink::resolve(const QString &fieldId)
{
    // "City" is read as Contacts.City and "Orders.Total" as column Total of Orders; the cut is at
    // the first dot.
    QString table = contactsTable;
    QString field = fieldId.trimmed();
    const qsizetype dot = field.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        table = field.left(dot);
        field = field.mid(dot + 1);
    }
    // Catches ids with an empty half, such as ".City" or "Orders.".
    if (table.isEmpty() || field.isEmpty())
        return makeError(QStringLiteral("\"%1\" is not a field of the contact manager.").arg(fieldId));
    auto column = m_columns.column(table, field);
    if (!column)
        return column.failure();
    auto name = m_columns.tableName(table);
    if (!name)
        return name.failure();
    // Callers put these looked-up names into their SQL, not the text of the field id, since names
    // cannot be bound as parameters.
    return FieldRef{*name, *column};
}

Result<TOrvStandAloneCMLink::FieldRef> TOrvStandAloneCMLink::contactIdColumn()
{
    // A negative position means no configuration has been accepted; without this test the list
    // access below would be out of range.
    if (m_contactIdPosition < 0)
        return makeError(QStringLiteral("The contact manager has not been configured."));
    return resolve(m_mapped.at(m_contactIdPosition));
}

Result<QString> TOrvStandAloneCMLink::descriptionLine(const QString &fieldId)
{
    auto ref = resolve(fieldId);
    if (!ref)
        return ref.failure();
    // Gives lines like "Contacts.City=24,30,City", the form FieldPickerModel::linkFieldRow takes
    // apart. The column name appears twice because it also serves as the label.
    return QStringLiteral("%1.%2=%3,%4,%5")
        .arg(tableLabel(ref->table), ref->column.name)
        .arg(ref->column.fieldType)
        .arg(ref->column.size)
        .arg(ref->column.name);
}

Result<StringsRef> TOrvStandAloneCMLink::GetFieldList()
{
    auto id = contactIdColumn();
    if (!id)
        return id.failure();
    auto columns = m_columns.columns(contactsTable);
    if (!columns)
        return columns.failure();
    QStringList lines;
    for (const TableColumn &c : *columns) {
        // The id column is left out, in line with UpdateContact, which refuses to change it. The
        // other columns are listed whether or not they are mapped.
        if (c.name.compare(id->column.name, Qt::CaseInsensitive) == 0)
            continue;
        lines << QStringLiteral("%1.%2=%3,%4,%5").arg(tableLabel(id->table), c.name).arg(c.fieldType).arg(c.size).arg(c.name);
    }
    return makeStrings(lines);
}

Result<StringsRef> TOrvStandAloneCMLink::GetSearchableFields()
{
    QStringList lines;
    // A line's position is the fieldIndex SearchContacts expects. One field that cannot be
    // resolved therefore fails the whole list, as skipping it would shift the later positions.
    for (const QString &field : std::as_const(m_searchable)) {
        auto line = descriptionLine(field);
        if (!line)
            return line.failure();
        lines << *line;
    }
    return makeStrings(lines);
}

Result<StringsRef> TOrvStandAloneCMLink::GetSearchResultFields() { return GetSearchableFields(); }

Result<StringsRef> TOrvStandAloneCMLink::GetSearchMethods()
{
    // The position is the methodIndex of SearchContacts: 0 matches the start, another value
    // matches anywhere.
    return makeStrings({QStringLiteral("Begins With"), QStringLiteral("Contains")});
}

Result<const TOrvStandAloneCMLink::SearchPlan *> TOrvStandAloneCMLink::searchPlan()
{
    // The pointer leads into m_searchPlan and is good only until the next SetModuleConfiguration
    // resets it.
    if (m_searchPlan)
        return &*m_searchPlan;
    auto id = contactIdColumn();
    if (!id)
        return id.failure();
    // Results carry every searchable field; all of them must be columns of Contacts.
    SearchPlan plan{*id, {}, {}};
    // The id is selected first, so the value of searchable field i is found in result column i +
    // 1.
    QStringList select{id->column.name};
    for (const QString &f : std::as_const(m_searchable)) {
        auto ref = resolve(f);
        if (!ref)
            return ref.failure();
        // Each statement reads from one table without a join, so a field of another table could
        // not be selected.
        if (ref->table.compare(id->table, Qt::CaseInsensitive) != 0)
            return makeError(QStringLiteral("The searchable field %1 is not a column of %2.").arg(f, tableLabel(id->table)));
        plan.fields << *ref;
        select << ref->column.name;
    }
    const QString head = QStringLiteral("SELECT %1 FROM %2 WHERE ").arg(select.join(QStringLiteral(", ")), id->table);
    const bool pg = m_connection->provider() == db::Provider::PostgreSQL;
    const db::SqlDialect dialect(pg ? db::SqlMode::PostgreSQL : db::SqlMode::SQLite);
    // One statement is made per searchable field, so sql[i] searches fields[i] and both lists stay
    // the same length.
    for (const FieldRef &searched : std::as_const(plan.fields)) {
        QString matched = searched.column.name;
        // LIKE compares text; other column types are compared as their text.
        if (pg && searched.column.fieldType != 24)
            matched = QStringLiteral("CAST(%1 AS text)").arg(matched);
        // Sorting uses the column itself and not its text form, so a number column sorts 9 before
        // 10 although it is matched as text.
        plan.sql << head
                        + QStringLiteral("%1 LIKE :Value ORDER BY %2%3")
                              .arg(matched, searched.column.name, dialect.selectTail(searchLimit));
    }
    // Stored only when complete; after a failure the next search builds the plan again.
    m_searchPlan = std::move(plan);
    return &*m_searchPlan;
}

Result<StringsRef> TOrvStandAloneCMLink::SearchContacts(int fieldIndex, int methodIndex, const QString &value)
{
    // Tested against m_searchable before the plan is used; the plan has one statement for each of
    // those fields, so the same index fits.
    if (fieldIndex < 0 || fieldIndex >= m_searchable.size())
        return makeError(QStringLiteral("Unable to locate the %1 field in the searchable field list").arg(fieldIndex));
    auto plan = searchPlan();
    if (!plan)
        return plan.failure();
    const SearchPlan &p = **plan;
    const QString &sql = p.sql.at(fieldIndex);
    // "Sm" becomes "Sm%" for method 0 and "%Sm%" otherwise. An empty value matches every entry
    // that is not NULL, up to the search limit.
    const QString pattern = methodIndex == 0 ? value + QLatin1Char('%') : QLatin1Char('%') + value + QLatin1Char('%');
    auto rs = m_connection->query(sql, {{QStringLiteral(":Value"), pattern}});
    if (!rs)
        return rs.failure();
    QStringList lines;
    lines.reserve((p.fields.size() + 1) * std::min((*rs)->rowCount(), searchLimit));
    int rows = 0;
    // The result is one flat list of id and field values, row after row. With two searchable
    // fields each contact takes three entries, so three hits give nine and the second contact
    // starts at entry 3. NULL is added as empty text to keep that spacing.
    for ((*rs)->first(); !(*rs)->eof() && rows < searchLimit; (*rs)->next(), ++rows) {
        lines << valueText((*rs)->value(0), p.id.column.fieldType);
        for (int i = 0; i < p.fields.size(); ++i)
            lines << valueText((*rs)->value(i + 1), p.fields.at(i).column.fieldType);
    }
    return makeStrings(lines);
}

Result<QString> TOrvStandAloneCMLink::LoadContact(const QString &contactId, const QString &fieldId)
{
    if (fieldId.isEmpty())
        return makeError(QStringLiteral("FieldID is an empty string"));
    if (contactId.isEmpty())
        return makeError(QStringLiteral("ContactID is an empty string"));
    auto field = resolve(fieldId);
    if (!field)
        return field.failure();
    auto id = contactIdColumn();
    if (!id)
        return id.failure();
    // The record of another table is found by the same id column.
    auto idInTable = m_columns.column(field->table, id->column.name);
    if (!idInTable)
        return idInTable.failure();
    // The type comes from the id column of the field's own table, which may differ from the one in
    // Contacts.
    const auto key = idValue(contactId, idInTable->fieldType);
    if (!key)
        return QString();
    auto rs = m_connection->query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :ContactID")
                                      .arg(field->column.name, field->table, idInTable->name),
                                  {{QStringLiteral(":ContactID"), *key}});
    if (!rs)
        return rs.failure();
    // An unknown contact reads as empty text, just like a NULL field, so callers cannot tell the
    // two apart from the result.
    if ((*rs)->isEmpty())
        return QString();
    return valueText((*rs)->value(0), field->column.fieldType);
}

Result<QStringList> TOrvStandAloneCMLink::LoadContactFields(const QString &contactId, const QStringList &fieldIds)
{
    if (contactId.isEmpty())
        return makeError(QStringLiteral("ContactID is an empty string"));
    auto id = contactIdColumn();
    if (!id)
        return id.failure();
    // Sized in advance so that each value can be put at the position of its request. Entries that
    // are never filled stay empty.
    QStringList values(fieldIds.size());
    // The fields by table, in the order their tables first appear.
    QStringList tables;
    using Wanted = QList<std::pair<qsizetype, FieldRef>>;
    QList<Wanted> byTable;
    // Every field is resolved before the first query, so a bad id fails the call without reading
    // any record.
    for (qsizetype i = 0; i < fieldIds.size(); ++i) {
        if (fieldIds.at(i).isEmpty())
            return makeError(QStringLiteral("FieldID is an empty string"));
        auto field = resolve(fieldIds.at(i));
        if (!field)
            return field.failure();
        // For requests A.x, B.y and A.z the groups are A with positions 0 and 2 and B with
        // position 1, which takes two queries instead of three. Grouping goes by the table name
        // resolve returned, not by the spelling in the request.
        qsizetype t = tables.indexOf(field->table);
        if (t < 0) {
            tables << field->table;
            byTable.append(Wanted());
            t = tables.size() - 1;
        }
        byTable[t].append({i, *field});
    }
    for (qsizetype t = 0; t < tables.size(); ++t) {
        auto idInTable = m_columns.column(tables.at(t), id->column.name);
        if (!idInTable)
            return idInTable.failure();
        const auto key = idValue(contactId, idInTable->fieldType);
        if (!key)
            continue; // no contact has that id: every value stays ''
        QStringList columns;
        for (const auto &[index, field] : byTable.at(t))
            columns << field.column.name;
        auto rs = m_connection->query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :ContactID")
                                          .arg(columns.join(QStringLiteral(", ")), tables.at(t), idInTable->name),
                                      {{QStringLiteral(":ContactID"), *key}});
        if (!rs)
            return rs.failure();
        // A contact may have no record in one table; its fields stay empty and the remaining
        // tables are still read.
        if ((*rs)->isEmpty())
            continue;
        // k follows the selected columns of this table while index leads back to the request. In
        // the example above, A's second column goes to position 2. Both loops walk the group in
        // the same order, which is what makes this match.
        int k = 0;
        for (const auto &[index, field] : byTable.at(t))
            values[index] = valueText((*rs)->value(k++), field.column.fieldType);
    }
    return values;
}

Result<bool> TOrvStandAloneCMLink::UpdateContact(const QString &contactId, const QString &fieldId, const QString &value)
{
    auto field = resolve(fieldId);
    if (!field)
        return refuse(field.error());
    auto id = contactIdColumn();
    if (!id)
        return id.failure();
    // A field of another table is written to that table, found by the same
    // id column; a table without that column cannot take it.
    auto idInTable = m_columns.column(field->table, id->column.name);
    if (!idInTable)
        return refuse(QStringLiteral("The field %1 cannot be written: %2").arg(fieldId, idInTable.error()));
    // Compared with the id column of the field's own table, so the key that ties another table's
    // record to its contact is protected as well.
    if (field->column.name.compare(idInTable->name, Qt::CaseInsensitive) == 0)
        return refuse(QStringLiteral("The contact id cannot be changed."));
    const auto key = idValue(contactId, idInTable->fieldType);
    if (!key)
        return refuse(QStringLiteral("Contact %1 was not found.").arg(contactId));

    const int type = field->column.fieldType;
    QVariant stored;
    // Yes, True and 1 store 1; everything else, empty text included, stores 0 and is not refused.
    if (isBooleanType(type)) {
        const QString v = value.trimmed();
        const bool yes = v.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0
                         || v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
        stored = yes ? 1 : 0;
    } else if (value.isEmpty() && type != 24 && type != 1) {
        // Empty text clears the field, where parsing it as a number or date would be refused.
        // Types 1 and 24 are excepted and store the empty text itself.
        stored = QVariant(QMetaType(QMetaType::QString)); // NULL
    } else if (isIntegerType(type)) {
        bool ok = false;
        stored = value.trimmed().toLongLong(&ok);
        if (!ok)
            return refuse(QStringLiteral("\"%1\" is not a whole number for the field %2.").arg(value, fieldId));
    } else if (isNumberType(type)) {
        bool ok = false;
        stored = value.trimmed().toDouble(&ok);
        if (!ok)
            return refuse(QStringLiteral("\"%1\" is not a number for the field %2.").arg(value, fieldId));
    } else if (isDateType(type)) {
        const QDateTime dt = db::toDateTime(value.trimmed());
        if (!dt.isValid())
            return refuse(QStringLiteral("\"%1\" is not a date for the field %2.").arg(value, fieldId));
        stored = dt;
    } else {
        // The remaining types take the text untrimmed.
        stored = value;
    }
    auto updated = m_connection->execute(
        QStringLiteral("UPDATE %1 SET %2 = :Value WHERE %3 = :ContactID").arg(field->table, field->column.name, idInTable->name),
        {{QStringLiteral(":Value"), stored}, {QStringLiteral(":ContactID"), *key}});
    if (!updated)
        return updated.failure();
    // The update itself shows whether the contact exists, so no query is needed beforehand.
    if (*updated == 0)
        return refuse(QStringLiteral("Contact %1 was not found.").arg(contactId));
    // Otherwise ErrorResultString would still report an earlier refusal after this success.
    m_lastError.clear();
    return true;
}

Result<QString> TOrvStandAloneCMLink::AddToContactField(const QString &contactId, const QString &fieldId, int delta)
{
    auto field = resolve(fieldId);
    if (!field)
        return field.failure();
    // Checked first because the statement adds inside the database, where other column types have
    // no whole number to add to.
    if (!isIntegerType(field->column.fieldType))
        return makeError(QStringLiteral("The field %1 does not hold whole numbers.").arg(fieldId));
    auto id = contactIdColumn();
    if (!id)
        return id.failure();
    auto idInTable = m_columns.column(field->table, id->column.name);
    if (!idInTable)
        return idInTable.failure();
    const auto key = idValue(contactId, idInTable->fieldType);
    if (!key)
        return makeError(QStringLiteral("Contact %1 was not found.").arg(contactId));
    // The sum is worked out by the database in one statement, not from a value read earlier. If a
    // field holds 10 and two workstations add 2 and 3, it ends at 15 in either order. COALESCE
    // lets a field that was never set count from 0, since NULL plus a number stays NULL.
    auto updated = m_connection->execute(QStringLiteral("UPDATE %1 SET %2 = COALESCE(%2, 0) + :Delta WHERE %3 = :ContactID")
                                             .arg(field->table, field->column.name, idInTable->name),
                                         {{QStringLiteral(":Delta"), delta}, {QStringLiteral(":ContactID"), *key}});
    if (!updated)
        return updated.failure();
    // Returned as an error and not through refuse, because this method answers with text and has
    // no false to give.
    if (*updated == 0)
        return makeError(QStringLiteral("Contact %1 was not found.").arg(contactId));
    m_lastError.clear();
    // Read back by a separate query, so the answer can already include what another workstation
    // added in between.
    return LoadContact(contactId, fieldId);
}

// This call and the next succeed with an empty result, so callers must expect an empty string and
// a null link.
Result<QString> TOrvStandAloneCMLink::KVConnect(LinkWord, LinkWord) { return QString(); }
Result<LinkRef> TOrvStandAloneCMLink::Get_ConversionList(LinkWord, LinkWord) { return LinkRef(); }

Result<StringsRef> TOrvStandAloneCMLink::SearchEmailAddress(const QString &address)
{
    // Method 2 is not 0, so the address is matched anywhere in the field: "ann" also finds
    // "joanna". The position is the one noted during configuration.
    return SearchContacts(m_emailPosition, 2, address);
}

} // namespace kv::cmlinks
