/*
 * Reads and writes templates, signatures, merge keywords and the settings that belong to them
 * through one shared database connection. The document kind selects the table and the settings
 * keys, so both kinds run through the same statements. Failures are returned to the caller, and a
 * row that does not exist is kept apart from them as an empty optional. Styles and defaults are
 * texts in the settings table; saving one tries an update first and adds the row only when nothing
 * was updated.
 */
#include "templatestore.h"

#include <db/connection.h>
#include <settings/globalsettingstable.h>

namespace kv::authoring {

namespace {

// NULL becomes an invalid QDateTime, the counterpart of dateValue() below, so an unset date
// survives reading and writing.
QDateTime dateOf(const QVariant &v) { return v.isNull() ? QDateTime() : v.toDateTime(); }

// A date that is not set is stored as NULL.
QVariant dateValue(const QDateTime &d) { return d.isValid() ? QVariant(d) : QVariant(); }

// Reads the columns common to the list and property queries from the current record. The two user
// names stay empty here because each query gives them its own aliases; the caller fills them in.
DocumentRow rowOf(const db::RecordSet &rs)
{
    DocumentRow row;
    row.id = rs.value(QStringLiteral("ID")).toLongLong();
    row.group = rs.value(QStringLiteral("TemplateGroup")).toString();
    row.name = rs.value(QStringLiteral("TemplateName")).toString();
    row.createdOn = dateOf(rs.value(QStringLiteral("CreatedOn")));
    row.modifiedOn = dateOf(rs.value(QStringLiteral("ModifiedOn")));
    return row;
}

// The list and property queries name the two users' OperIDs.
QString documentSelect(const QString &table, const QString &createdAs, const QString &modifiedAs)
{
    // Left joins keep a document in the result even when its creator or last editor has no row in
    // USERS; that name is then NULL and reads as empty text. Table and alias names cannot be bound
    // as parameters, so they are put into the text, and the callers pass only fixed names.
    return QStringLiteral("SELECT d.ID, d.TemplateGroup, d.TemplateName, d.CreatedBy, d.CreatedOn, d.ModifiedBy, "
                          "d.ModifiedOn, c.OPERID AS %2, m.OPERID AS %3 FROM %1 d "
                          "LEFT JOIN USERS c ON c.USERS_ID = d.CreatedBy "
                          "LEFT JOIN USERS m ON m.USERS_ID = d.ModifiedBy")
        .arg(table, createdAs, modifiedAs);
}

} // namespace

Tdm::Tdm(std::shared_ptr<db::Connection> connection) : m_connection(std::move(connection)) {}

// The two tables are addressed with the same column names throughout, so a column added for one
// kind has to exist in the other as well.
QString Tdm::table(DocumentKind kind)
{
    return kind == DocumentKind::Template ? QStringLiteral("EmailTemplates") : QStringLiteral("EmailSignatures");
}

QString Tdm::styleKey(DocumentKind kind)
{
    return kind == DocumentKind::Template ? QStringLiteral("TempStyle") : QStringLiteral("SigStyle");
}

// Each combination of kind and use has its own settings row, so setting one default leaves the
// other three alone.
QString Tdm::defaultKey(DocumentKind kind, DefaultUse use)
{
    if (kind == DocumentKind::Template)
        return use == DefaultUse::Inquiry ? QStringLiteral("TempDefault") : QStringLiteral("GENTDEFAULT");
    return use == DefaultUse::Inquiry ? QStringLiteral("SigDefault") : QStringLiteral("GENSDEFAULT");
}

Result<QList<DocumentRow>> Tdm::documentList(DocumentKind kind) const
{
    // Ordering by id gives the list a fixed starting order. A stable sort on top of it keeps
    // documents of the same group in id order.
    auto rs = m_connection->query(documentSelect(table(kind), QStringLiteral("CreatedByUser"), QStringLiteral("ModifiedByUser"))
                                  + QStringLiteral(" ORDER BY d.ID"));
    if (!rs)
        return rs.failure();
    QList<DocumentRow> rows;
    for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
        DocumentRow row = rowOf(**rs);
        row.createdByUser = (*rs)->value(QStringLiteral("CreatedByUser")).toString();
        row.modifiedByUser = (*rs)->value(QStringLiteral("ModifiedByUser")).toString();
        rows << row;
    }
    return rows;
}

// There are three results to tell apart: a failed query, no such document (an empty optional), and
// the text. A document whose data is NULL is still found and gives an empty text.
Result<std::optional<QString>> Tdm::documentData(DocumentKind kind, qint64 id) const
{
    auto rs = m_connection->query(QStringLiteral("SELECT TemplateData FROM %1 WHERE ID = :ID").arg(table(kind)),
                                  {{QStringLiteral(":ID"), id}});
    if (!rs)
        return rs.failure();
    if ((*rs)->isEmpty())
        return std::optional<QString>();
    return std::optional<QString>((*rs)->value(0).toString());
}

Result<std::optional<DocumentProperties>> Tdm::documentProperties(DocumentKind kind, qint64 id) const
{
    // The aliases differ from those of documentList(), so the names read below must match the ones
    // passed here.
    auto rs = m_connection->query(documentSelect(table(kind), QStringLiteral("createdusername"), QStringLiteral("modifiedusername"))
                                      + QStringLiteral(" WHERE d.ID = :ID"),
                                  {{QStringLiteral(":ID"), id}});
    if (!rs)
        return rs.failure();
    if ((*rs)->isEmpty())
        return std::optional<DocumentProperties>();
    DocumentProperties p;
    p.row = rowOf(**rs);
    p.row.createdByUser = (*rs)->value(QStringLiteral("createdusername")).toString();
    p.row.modifiedByUser = (*rs)->value(QStringLiteral("modifiedusername")).toString();
    // The numeric user ids are kept next to the names, because a name is empty when its user is
    // not in USERS. A NULL id reads as 0.
    p.createdBy = (*rs)->value(QStringLiteral("CreatedBy")).toLongLong();
    p.modifiedBy = (*rs)->value(QStringLiteral("ModifiedBy")).toLongLong();
    return std::optional<DocumentProperties>(p);
}

Result<qint64> Tdm::insertDocument(DocumentKind kind, const QString &group, const QString &name, const QString &data,
                                   qint64 createdBy, const QDateTime &createdOn, qint64 modifiedBy,
                                   const QDateTime &modifiedOn)
{
    // The second argument names the key column, whose new value is the result. It is left out of
    // the value list, so the database has to assign it.
    return m_connection->insert(table(kind), QStringLiteral("ID"),
                                {{QStringLiteral("TemplateGroup"), group},
                                 {QStringLiteral("TemplateName"), name},
                                 {QStringLiteral("TemplateData"), data},
                                 {QStringLiteral("CreatedBy"), createdBy},
                                 {QStringLiteral("CreatedOn"), dateValue(createdOn)},
                                 {QStringLiteral("ModifiedBy"), modifiedBy},
                                 {QStringLiteral("ModifiedOn"), dateValue(modifiedOn)}});
}

// Replaces the text and records who changed it and when; the group, the name and the creation data
// are not touched. An invalid date is stored as NULL.
Result<int> Tdm::updateDocument(DocumentKind kind, qint64 id, const QString &data, qint64 modifiedBy,
                                const QDateTime &modifiedOn)
{
    return m_connection->execute(
        QStringLiteral("UPDATE %1 SET TemplateData = :TemplateData, ModifiedBy = :ModifiedBy, ModifiedOn = :dTodaysDate "
                       "WHERE ID = :ID")
            .arg(table(kind)),
        {{QStringLiteral(":TemplateData"), data},
         {QStringLiteral(":ModifiedBy"), modifiedBy},
         {QStringLiteral(":dTodaysDate"), dateValue(modifiedOn)},
         {QStringLiteral(":ID"), id}});
}

// Changes group and name only. ModifiedBy and ModifiedOn keep their values, so renaming a document
// does not count as editing its text.
Result<int> Tdm::saveProperties(DocumentKind kind, qint64 id, const QString &group, const QString &name)
{
    return m_connection->execute(
        QStringLiteral("UPDATE %1 SET TemplateGroup = :templategroup, TemplateName = :templatename WHERE ID = :id")
            .arg(table(kind)),
        {{QStringLiteral(":templategroup"), group}, {QStringLiteral(":templatename"), name}, {QStringLiteral(":id"), id}});
}

Result<int> Tdm::deleteDocument(DocumentKind kind, qint64 id)
{
    return m_connection->execute(QStringLiteral("DELETE FROM %1 WHERE ID = :ID").arg(table(kind)),
                                 {{QStringLiteral(":ID"), id}});
}

// The groups are not kept in a table of their own: they are the distinct values found among the
// keywords, in descending order, so a group exists as long as one keyword names it.
Result<QStringList> Tdm::keywordGroups() const
{
    auto rs = m_connection->query(
        QStringLiteral("SELECT DISTINCT Keyword_Group FROM EmailTemplateKeywords ORDER BY Keyword_Group DESC"));
    if (!rs)
        return rs.failure();
    QStringList groups;
    for ((*rs)->first(); !(*rs)->eof(); (*rs)->next())
        groups << (*rs)->value(0).toString();
    return groups;
}

Result<QList<MergeKeyword>> Tdm::keywords(const QString &group) const
{
    auto rs = m_connection->query(QStringLiteral("SELECT Keyword_ID, Keyword, Keyword_Table, Keyword_Field, Keyword_Group "
                                                 "FROM EmailTemplateKeywords WHERE Keyword_Group = :Keyword_Group "
                                                 "ORDER BY Keyword_ID"),
                                  {{QStringLiteral(":Keyword_Group"), group}});
    if (!rs)
        return rs.failure();
    QList<MergeKeyword> list;
    // The fields are read by position, so the order of the SELECT list above must stay in step
    // with the members of MergeKeyword.
    for ((*rs)->first(); !(*rs)->eof(); (*rs)->next())
        list << MergeKeyword{(*rs)->value(0).toLongLong(), (*rs)->value(1).toString(), (*rs)->value(2).toString(),
                             (*rs)->value(3).toString(), (*rs)->value(4).toString()};
    return list;
}

// Offers at most ten inquiries, those with the lowest INQUIRY_ID, and not the whole table.
Result<QStringList> Tdm::inquiryNumbers() const
{
    auto rs = m_connection->query(QStringLiteral("SELECT INQNO FROM INQUIRY ORDER BY INQUIRY_ID LIMIT 10"));
    if (!rs)
        return rs.failure();
    QStringList numbers;
    for ((*rs)->first(); !(*rs)->eof(); (*rs)->next())
        numbers << (*rs)->value(0).toString();
    return numbers;
}

Result<std::optional<QVariantMap>> Tdm::mergeRow(const QString &inqNo) const
{
    // PRIORITY is an inner join: an inquiry without a matching priority gives no row at all, the
    // same result as an unknown number. PROD and CATEGORY are left joins, so their columns are
    // NULL when they have no match; the category is reached through the product and is therefore
    // missing whenever the product is.
    auto rs = m_connection->query(
        QStringLiteral("SELECT INQUIRY.*, PRIORITY.*, CATEGORY.*, PROD.* FROM (((INQUIRY INNER JOIN PRIORITY ON "
                       "INQUIRY.PRIORITY_ID = PRIORITY.PRIORITY_ID) LEFT JOIN PROD ON INQUIRY.PROD_ID = PROD.PROD_ID) "
                       "LEFT JOIN CATEGORY ON CATEGORY.CATEGORY_ID = PROD.CATEGORY_ID) WHERE INQUIRY.INQNO = :InqNo"),
        {{QStringLiteral(":InqNo"), inqNo}});
    if (!rs)
        return rs.failure();
    if ((*rs)->isEmpty())
        return std::optional<QVariantMap>();
    QVariantMap row;
    for (int i = 0; i < (*rs)->fieldCount(); ++i) {
        // Names are put into upper case, so look-ups in the returned map must use upper-case keys.
        // With fields INQUIRY.PROD_ID and PROD.PROD_ID in that order, both full names are stored
        // and plain PROD_ID keeps the inquiry's value.
        const QString name = (*rs)->fieldName(i).toUpper();
        row.insert(name, (*rs)->value(i));
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        // A column that several tables share is found by its plain name too;
        // the first table's value wins, as the inquiry's does in the join.
        if (dot >= 0 && !row.contains(name.mid(dot + 1)))
            row.insert(name.mid(dot + 1), (*rs)->value(i));
    }
    return std::optional<QVariantMap>(row);
}

// Keys are matched without regard to case, here and in updateSetting(), so a row stored as
// "TEMPSTYLE" serves for "TempStyle" in reading and in writing.
Result<std::optional<QString>> Tdm::settingData(const QString &key) const
{
    return GlobalSettingsTable(*m_connection).groupData(key, GlobalSettingsTable::KeyMatch::IgnoringCase);
}

// Callers rely on the count: 0 tells them that no row has this key yet and that insertSetting() is
// needed.
Result<int> Tdm::updateSetting(const QString &key, const QString &data)
{
    return GlobalSettingsTable(*m_connection).replaceGroupData(key, data, GlobalSettingsTable::KeyMatch::IgnoringCase);
}

// Adds a row without looking for an existing one, so it is called only after an update has found
// none. The new row's id is dropped.
Result<void> Tdm::insertSetting(const QString &key, const QString &data)
{
    auto id = GlobalSettingsTable(*m_connection).addGroup(key, data);
    if (!id)
        return id.failure();
    return {};
}

Result<std::optional<QString>> Tdm::styleText(DocumentKind kind) const { return settingData(styleKey(kind)); }

Result<TemplateStyle> Tdm::style(DocumentKind kind) const
{
    auto text = styleText(kind);
    if (!text)
        return text.failure();
    // A missing row is not a failure: it is parsed as empty text, and only a failed read reaches
    // the caller as an error.
    return parseStyleText(text->value_or(QString()));
}

Result<bool> Tdm::saveStyle(DocumentKind kind, const TemplateStyle &style)
{
    const QString text = buildStyleText(style);
    auto updated = updateSetting(styleKey(kind), text);
    // Updating first reuses an existing row whatever the case of its key; inserting straight away
    // could leave two rows for one style.
    if (!updated)
        return updated.failure();
    if (*updated > 0)
        return true;
    auto inserted = insertSetting(styleKey(kind), text);
    if (!inserted)
        return inserted.failure();
    return true;
}

Result<std::optional<qint64>> Tdm::readDefault(DocumentKind kind, DefaultUse use) const
{
    auto data = settingData(defaultKey(kind, use));
    if (!data)
        return data.failure();
    // A single blank stands for "no default" and is treated like a missing row.
    if (!data->has_value() || **data == QLatin1String(" "))
        return std::optional<qint64>();
    bool ok = false;
    // Surrounding blanks are tolerated, so " 42 " gives 42. Text that is not a whole number, such
    // as "42a", counts as no default and not as an error.
    const qint64 id = (*data)->trimmed().toLongLong(&ok);
    if (!ok)
        return std::optional<qint64>();
    return std::optional<qint64>(id);
}

// Looks only at whether the row is there, not at what it holds. This lets a caller tell a default
// that was never stored from one without a usable id, which readDefault() reports alike.
Result<bool> Tdm::defaultRowExists(DocumentKind kind, DefaultUse use) const
{
    auto data = settingData(defaultKey(kind, use));
    if (!data)
        return data.failure();
    return data->has_value();
}

// The error names the step that failed, update or insert, because the manager picks its message by
// it.
std::variant<DefaultSetOutcome, DefaultSetError> Tdm::setInquiryDefault(DocumentKind kind, qint64 id)
{
    const QString key = defaultKey(kind, DefaultUse::Inquiry);
    const QString value = QString::number(id);
    auto updated = updateSetting(key, value);
    if (!updated)
        return DefaultSetError{DefaultSetError::Step::Update, updated.error()};
    if (*updated > 0)
        return DefaultSetOutcome::Updated;
    auto inserted = insertSetting(key, value);
    if (!inserted)
        return DefaultSetError{DefaultSetError::Step::Insert, inserted.error()};
    return DefaultSetOutcome::Inserted;
}

Result<void> Tdm::setGeneralDefault(DocumentKind kind, qint64 id)
{
    const QString key = defaultKey(kind, DefaultUse::General);
    auto updated = updateSetting(key, QString::number(id));
    if (!updated)
        return updated.failure();
    if (*updated > 0)
        return {};
    // The insert only creates the row and does not carry the id, so the update is repeated to
    // write it. Without that second update the default would not be stored the first time it is
    // set.
    if (auto inserted = insertSetting(key, QString()); !inserted)
        return inserted;
    auto again = updateSetting(key, QString::number(id));
    if (!again)
        return again.failure();
    return {};
}

} // namespace kv::authoring
