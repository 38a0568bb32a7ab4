/*
 * Holds one hot tip while it is edited: its field values, attachments and keywords, the lock on
 * it, and the checks and statements that store it. NewHotTip() or EditHotTip() fills the model and
 * takes the snapshot m_loaded. Keyword changes touch only memory: m_allKeys is the list as the
 * user sees it, while m_deleteKeys and m_saveKeys queue the work for the database. save() runs
 * validate(), writes the tip and both queues in one transaction, and updates the in-memory state
 * only after the commit.
 */
#include "hottipeditor.h"

#include "tipattachments.h"

#include <db/connection.h>
#include <db/recordset.h>
#include <filelock/netfilelock.h>

#include <QDir>
#include <QFileInfo>

namespace kv::hottips {

namespace {
// Keywords and tip ids are compared without regard to case throughout this model.
bool same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The statement must select the caption first and the value second; the value stays a QVariant, so
// any key type passes through. The order of the list is that of the statement.
Result<QList<Choice>> choices(db::Connection &c, const QString &sql, const db::Params &params = {})
{
    auto rows = c.query(sql, params);
    if (!rows)
        return rows.failure();
    QList<Choice> list;
    for (; !(*rows)->eof(); (*rows)->next())
        list << Choice{(*rows)->value(0).toString(), (*rows)->value(1)};
    return list;
}
} // namespace

HotTipEditorModel::HotTipEditorModel(HotTipContext context) : m_context(std::move(context)) {}

// The lock lasts as long as the model, not just until save(). There is none for a new tip, nor
// when the tip was opened read-only or without locking.
HotTipEditorModel::~HotTipEditorModel()
{
    if (m_lock)
        m_lock->Release();
}

// Taking the number comes first, because it can fail: the values, keywords and attachments of the
// previous tip are then still untouched.
Result<void> HotTipEditorModel::NewHotTip()
{
    // Calling an empty std::function throws, so a missing counter is replaced by one that returns
    // an empty text.
    auto number = newTipId(m_context.nextTipNumber ? m_context.nextTipNumber : [] { return QString(); });
    if (!number)
        return number.failure();
    // The id stays 0 until save() has committed the insert and stores the new key here.
    m_hotTipsId = 0;
    m_loadedTipId.clear();
    values = Values{};
    values.tipId = *number;
    values.tipDate = m_context.now();
    values.status = statusPending();
    values.manager = m_context.rights.operId;
    m_allKeys.clear();
    m_deleteKeys.clear();
    m_saveKeys.clear();
    attachments.clear();
    // For a user who may not change the administration fields, save() goes back to this snapshot,
    // so a new tip of theirs stays pending with themselves as manager.
    m_loaded = values;
    return {};
}

// The row must exist and the lock question must be settled before any value is replaced, so a
// missing tip or a refused lock leaves the values as they were. The read-only outcome is no error:
// loading goes on and save() refuses later.
Result<void> HotTipEditorModel::EditHotTip(qint64 hotTipsId, LockPolicy lock)
{
    auto rows = m_context.connection->query(
        QStringLiteral("SELECT TIPID, TIPDESC, TIPMEMO, TIPATTACH, PROD_ID, TIPMGR, TIPSTATUS, TIP_PRINT, TIP_EMAIL, TIP_PUBLISH, "
                       "TIPDATE, TIPLDATE, TIPLOPER FROM HOTTIPS WHERE HOTTIPS_ID = :id"),
        {{QStringLiteral(":id"), hotTipsId}});
    if (!rows)
        return rows.failure();
    if ((*rows)->isEmpty())
        return makeError(ErrorKind::NotFound, QStringLiteral("Unable to load Hot Tip.\r\nHot Tip was not found."));
    if (lock != LockPolicy::None && !m_lock) {
        // The USERS folder of the server folder holds the lock files; a new
        // server folder may not have it yet.
        const QString path = editLockPath(m_context.serverFolder, hotTipsId);
        QDir().mkpath(QFileInfo(path).absolutePath());
        const TFileLockAttempt attempt = NetFileLockTry(path);
        // A lock held by this same process, such as by another editor window, counts as a tip in
        // use just like one held by another user. Other failures mean that the lock could not be
        // made, and are reported as Io under either locking policy.
        const bool held = attempt.failure == TFileLockFailure::HeldByOther || attempt.failure == TFileLockFailure::HeldByThisProcess;
        if (attempt.lock) {
            m_lock = attempt.lock;
        } else if (!held) {
            // Not another user's edit: the lock file cannot be made at all.
            return makeError(ErrorKind::Io, attempt.message);
        } else if (lock == LockPolicy::Required) {
            return makeError(ErrorKind::Conflict, editLockRefused());
        } else {
            // The reason is kept because save() returns it as its error text.
            m_readOnly = true;
            m_readOnlyReason = editLockRefused();
        }
    }
    // The column numbers below follow the SELECT list above, from 0 for TIPID to 12 for TIPLOPER;
    // a column added in the middle shifts all that come after it.
    db::RecordSet &r = **rows;
    m_hotTipsId = hotTipsId;
    values = Values{};
    values.tipId = r.value(0).toString();
    m_loadedTipId = values.tipId;
    values.description = r.value(1).toString();
    values.memo = r.value(2).toString();
    setAttachmentsFromText(r.value(3).toString(), false);
    // A database null can arrive as a valid QVariant that is null. It is turned into an invalid
    // one here, since optionsProblem() tests only isValid().
    values.prodId = r.value(4).isNull() ? QVariant() : r.value(4);
    values.manager = r.value(5).toString();
    values.status = r.value(6).toString();
    values.allowPrint = r.value(7).toBool();
    values.allowEmail = r.value(8).toBool();
    values.allowPublish = r.value(9).toBool();
    values.tipDate = r.value(10).toDateTime();
    values.lastModifiedOn = r.value(11).toDateTime();
    values.lastModifiedBy = r.value(12).toString();
    // The category comes from the product (the tip's own CATEGORY is not read).
    if (values.prodId.isValid()) {
        auto category = categoryOfProduct(values.prodId);
        if (!category)
            return category.failure();
        values.categoryId = *category;
        // A product that no longer exists, or has no category, is dropped as well, so that
        // validate() asks the user to choose both again.
        if (!values.categoryId.isValid())
            values.prodId = QVariant();
    }
    auto keys = m_context.connection->query(QStringLiteral("SELECT HTKEYS_ID, KEYWORD FROM HTKEYS WHERE HOTTIPS_ID = :id"),
                                            {{QStringLiteral(":id"), hotTipsId}});
    if (!keys)
        return keys.failure();
    m_allKeys.clear();
    m_deleteKeys.clear();
    m_saveKeys.clear();
    for (; !(*keys)->eof(); (*keys)->next())
        m_allKeys << std::make_shared<KeywordRecord>(KeywordRecord{(*keys)->value(0).toLongLong(), hotTipsId, (*keys)->value(1).toString()});
    // Taken after the product has been corrected, so the snapshot matches what the editor shows.
    m_loaded = values;
    return {};
}

Result<QList<Choice>> HotTipEditorModel::categories() const
{
    return choices(*m_context.connection, QStringLiteral("SELECT CATNAME, CATEGORY_ID FROM CATEGORY ORDER BY CATNAME"));
}

Result<QList<Choice>> HotTipEditorModel::products(const QVariant &categoryId) const
{
    // Without a category there is nothing to choose from, which is an empty list and no error; the
    // database is not asked.
    if (!categoryId.isValid() || categoryId.isNull())
        return QList<Choice>();
    return choices(*m_context.connection,
                   QStringLiteral("SELECT PRODDESC, PROD_ID FROM PROD WHERE CATEGORY_ID = :c ORDER BY PRODDESC"),
                   {{QStringLiteral(":c"), categoryId}});
}

Result<QList<Choice>> HotTipEditorModel::managers() const
{
    return choices(*m_context.connection, QStringLiteral("SELECT OPNAME, OPERID FROM USERS ORDER BY OPNAME"));
}

QStringList HotTipEditorModel::statuses() { return {statusActive(), statusInactive(), statusPending(), statusTemplate()}; }

// An unknown product and a product with a null category give the same result, an invalid QVariant;
// only a failed query is an error.
Result<QVariant> HotTipEditorModel::categoryOfProduct(const QVariant &prodId) const
{
    auto v = m_context.connection->scalar(QStringLiteral("SELECT CATEGORY_ID FROM PROD WHERE PROD_ID = :p"),
                                          {{QStringLiteral(":p"), prodId}});
    if (!v)
        return v.failure();
    return v->isValid() && !v->isNull() ? *v : QVariant();
}

QStringList HotTipEditorModel::keywordCaptions() const
{
    QStringList list;
    for (const auto &k : m_allKeys)
        list << k->keyword;
    return list;
}

// Looks at the visible list only. A keyword queued in m_deleteKeys has already left that list, so
// it can be added again before saving.
bool HotTipEditorModel::KeywordIsFree(const QString &text) const
{
    for (const auto &k : m_allKeys)
        if (same(k->keyword, text))
            return false;
    return true;
}

namespace {
// Gives the form in which keywords are stored. Trimming comes before the length check, so
// surrounding blanks do not count towards the 25 characters.
Result<QString> keywordText(const QString &text)
{
    const QString upper = text.trimmed().toUpper();
    if (upper.isEmpty())
        return makeError(ErrorKind::InvalidInput, QStringLiteral("A keyword must not be blank."));
    if (upper.size() > 25)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("A keyword holds at most 25 characters."));
    return upper;
}
} // namespace

Result<void> HotTipEditorModel::addKeyword(const QString &text)
{
    auto upper = keywordText(text);
    if (!upper)
        return upper.failure();
    if (!KeywordIsFree(*upper))
        return makeError(ErrorKind::Conflict, QStringLiteral("Unable to add duplicate keyword."));
    // Both lists share this one record: a later rename shows in both, and the id that save()
    // assigns does too. Id 0 makes save() insert it; the tip id may also still be 0 here, so
    // save() does not rely on it.
    auto record = std::make_shared<KeywordRecord>(KeywordRecord{0, m_hotTipsId, *upper});
    m_allKeys << record;
    m_saveKeys << record;
    return {};
}

// Removes every keyword that matches, not just one, since loaded rows may differ only in case.
void HotTipEditorModel::deleteKeyword(const QString &caption)
{
    // Runs backwards so that removeAt() does not shift entries that are still to be visited.
    for (qsizetype i = m_allKeys.size() - 1; i >= 0; --i) {
        if (same(m_allKeys.at(i)->keyword, caption)) {
            // Only a stored keyword needs a DELETE. One with id 7 is queued, while one added since
            // the last save has id 0 and simply disappears.
            if (m_allKeys.at(i)->id > 0)
                m_deleteKeys << m_allKeys.at(i);
            m_allKeys.removeAt(i);
        }
    }
    // Without this, save() would still insert or update a keyword the user has removed.
    m_saveKeys.removeIf([&](const auto &k) { return same(k->keyword, caption); });
}

// Searches from the end, so among entries that differ only in case the one furthest down the list
// is taken; nullptr when none matches.
std::shared_ptr<KeywordRecord> HotTipEditorModel::lastWithKeyword(const QString &keyword) const
{
    for (qsizetype i = m_allKeys.size() - 1; i >= 0; --i)
        if (same(m_allKeys.at(i)->keyword, keyword))
            return m_allKeys.at(i);
    return nullptr;
}

// Renames the shared record in place, so it keeps its id and its position in m_allKeys. All checks
// come before the change, and a refused text alters nothing.
Result<void> HotTipEditorModel::editKeyword(const QString &caption, const QString &newText)
{
    auto record = lastWithKeyword(caption);
    if (!record)
        return makeError(ErrorKind::NotFound, QStringLiteral("There is no keyword %1.").arg(caption));
    auto upper = keywordText(newText);
    if (!upper)
        return upper.failure();
    if (!KeywordIsFree(*upper))
        return makeError(ErrorKind::Conflict, QStringLiteral("Unable to edit to a duplicate keyword."));
    record->keyword = *upper;
    // The record may be queued already and then carries the new text, so it is taken out before
    // being appended. FOO added and then renamed to BAR is thus queued once and inserted once, as
    // BAR.
    m_saveKeys.removeIf([&](const auto &k) { return same(k->keyword, *upper); });
    m_saveKeys << record;
    return {};
}

// Stores the file under the current tip id and returns an entry with the stored location, not the
// one passed in. The entry is not added to attachments; that is left to the caller.
Result<HotTipEditorModel::Attachment> HotTipEditorModel::prepareAttachment(const QString &title, const QString &location) const
{
    auto stored = storeAttachment(m_context.serverFolder, values.tipId, location);
    if (!stored)
        return stored.failure();
    return Attachment{cleanAttachmentTitle(title), *stored};
}

// With append the lines are added after the present attachments, otherwise they replace them.
void HotTipEditorModel::setAttachmentsFromText(const QString &tipAttach, bool append)
{
    if (!append)
        attachments.clear();
    for (const QString &line : attachmentLines(tipAttach)) {
        const AttachmentPieces p = splitAttachmentLine(line);
        attachments << Attachment{p.title, p.location};
    }
}

// Builds the TIPATTACH text, one line per attachment with title and location parted by a bar and
// ended by CR LF, such as Manual|manual.pdf.
QString HotTipEditorModel::attachmentText() const
{
    QString text;
    for (const Attachment &a : attachments)
        text += cleanAttachmentTitle(a.title) + QLatin1Char('|') + cleanAttachmentLocation(a.location) + QLatin1String("\r\n");
    return text;
}

Result<QList<Choice>> HotTipEditorModel::templates() const
{
    return choices(*m_context.connection,
                   QStringLiteral("SELECT TIPDESC, HOTTIPS_ID FROM HOTTIPS WHERE TIPSTATUS = :s ORDER BY TIPDESC"),
                   {{QStringLiteral(":s"), statusTemplate()}});
}

// Returns the raw texts and leaves the model alone, so the caller decides whether they replace or
// extend what is there. The attachment text suits setAttachmentsFromText().
Result<TemplateContent> HotTipEditorModel::loadTemplate(qint64 hotTipsId) const
{
    auto rows = m_context.connection->query(QStringLiteral("SELECT TIPMEMO, TIPATTACH FROM HOTTIPS WHERE HOTTIPS_ID = :id"),
                                            {{QStringLiteral(":id"), hotTipsId}});
    if (!rows)
        return rows.failure();
    if ((*rows)->isEmpty())
        return makeError(ErrorKind::NotFound, QStringLiteral("Unable to load Hot Tip.\r\nHot Tip was not found."));
    return TemplateContent{(*rows)->value(0).toString(), (*rows)->value(1).toString()};
}

// Points to the category field even when only the product is missing.
std::optional<HotTipEditorModel::Problem> HotTipEditorModel::optionsProblem() const
{
    if (!values.categoryId.isValid() || !values.prodId.isValid())
        return Problem{optionsRequiredText(), Field::Category};
    return std::nullopt;
}

// An error means that the check itself failed in the database; a Problem is something the user
// must correct, with the field to go to; an empty optional means acceptable. Only the first
// problem found is reported.
Result<std::optional<HotTipEditorModel::Problem>> HotTipEditorModel::validate() const
{
    using P = std::optional<Problem>;
    const QString tipId = values.tipId.trimmed();
    if (tipId.isEmpty())
        return P(Problem{QStringLiteral("A unique tip id is required."), Field::TipId});
    if (tipId.size() > 10)
        return P(Problem{QStringLiteral("A tip id holds at most 10 characters."), Field::TipId});
    // An existing tip whose id has not changed is not counted, because its own row would be found
    // and reported as a duplicate.
    if (!same(values.tipId, m_loadedTipId) || isNew()) {
        auto n = m_context.connection->scalar(QStringLiteral("select count(*) from HOTTIPS WHERE TIPID = :t"),
                                              {{QStringLiteral(":t"), values.tipId}});
        if (!n)
            return n.failure();
        if (n->toInt() > 0)
            return P(Problem{QStringLiteral("Another hot tip exists with that tip id. \r\nA unique tip id is required."), Field::TipId});
    }
    if (values.description.trimmed().isEmpty())
        return P(Problem{QStringLiteral("A hot tip description is required."), Field::Description});
    // Counts surrounding blanks too, because the description is stored untrimmed.
    if (values.description.size() > 45)
        return P(Problem{QStringLiteral("A hot tip description holds at most 45 characters."), Field::Description});
    if (auto p = optionsProblem())
        return P(p);
    // Keywords that are not saved yet count as well, since save() writes them together with the
    // status.
    if (statusIs(values.status, statusActive()) && m_allKeys.isEmpty())
        return P(Problem{QStringLiteral("An active hot tip requires at least one keyword."), Field::Keywords});
    return P();
}

// Has three outcomes: an error, a Problem from validate() with nothing written, or an empty
// optional once everything is committed.
Result<std::optional<HotTipEditorModel::Problem>> HotTipEditorModel::save()
{
    if (m_readOnly)
        return makeError(ErrorKind::Conflict, m_readOnlyReason.isEmpty() ? editLockRefused() : m_readOnlyReason);
    // Must come before validate(), so that the keyword rule for active tips is checked against the
    // status that will really be stored.
    if (!canChangeAdministration()) {
        // Only a hot-tip administrator changes manager, status and permissions.
        values.manager = m_loaded.manager;
        values.status = m_loaded.status;
        values.allowPrint = m_loaded.allowPrint;
        values.allowEmail = m_loaded.allowEmail;
        values.allowPublish = m_loaded.allowPublish;
    }
    auto problem = validate();
    if (!problem)
        return problem.failure();
    if (*problem)
        return problem;
    db::Connection &c = *m_context.connection;
    // Each return before commit() leaves the transaction uncommitted and the keyword queues as
    // they were.
    db::Transaction transaction(c);
    if (auto begun = transaction.begin(); !begun)
        return begun.failure();
    const QDateTime now = m_context.now();
    // Keys are kept only once everything is committed, so a failed save can be retried.
    qint64 tipKey = m_hotTipsId;
    // Pairs each inserted record with its new id. Setting the id at once would make a retry after
    // a failure update a row that was never committed.
    QList<std::pair<std::shared_ptr<KeywordRecord>, qint64>> newKeys;
    // Shared by the insert and the update. TIPDATE is left out, so saving an existing tip keeps
    // its date.
    const db::Params columns = {
        {QStringLiteral("TIPATTACH"), attachments.isEmpty() ? QVariant() : QVariant(attachmentText())},
        {QStringLiteral("TIPMEMO"), values.memo},
        {QStringLiteral("TIPID"), values.tipId.trimmed().toUpper()},
        {QStringLiteral("TIPDESC"), values.description},
        {QStringLiteral("CATEGORY"), values.categoryId},
        {QStringLiteral("PROD_ID"), values.prodId},
        {QStringLiteral("TIPMGR"), values.manager},
        {QStringLiteral("TIPSTATUS"), values.status},
        {QStringLiteral("TIP_PRINT"), values.allowPrint},
        {QStringLiteral("TIP_EMAIL"), values.allowEmail},
        {QStringLiteral("TIP_PUBLISH"), values.allowPublish},
        {QStringLiteral("TIPLDATE"), now},
        {QStringLiteral("TIPLOPER"), m_context.rights.operId},
    };
    if (isNew()) {
        db::Params insert = columns;
        insert << std::pair{QStringLiteral("TIPDATE"), QVariant(values.tipDate)};
        auto id = c.insert(QStringLiteral("HOTTIPS"), QStringLiteral("HOTTIPS_ID"), insert);
        if (!id)
            return id.failure();
        tipKey = *id;
    } else {
        QString sql = QStringLiteral("UPDATE HOTTIPS SET ");
        db::Params params;
        // Each column name doubles as its parameter name: the first two give TIPATTACH =
        // :TIPATTACH, TIPMEMO = :TIPMEMO. The names come from the fixed list above and the values
        // are bound.
        for (int i = 0; i < columns.size(); ++i) {
            sql += (i ? QStringLiteral(", ") : QString()) + columns.at(i).first + QStringLiteral(" = :") + columns.at(i).first;
            params << std::pair{QLatin1Char(':') + columns.at(i).first, columns.at(i).second};
        }
        sql += QStringLiteral(" WHERE HOTTIPS_ID = :HOTTIPS_ID");
        params << std::pair{QStringLiteral(":HOTTIPS_ID"), QVariant(tipKey)};
        if (auto updated = c.execute(sql, params); !updated)
            return updated.failure();
    }
    // Deletes run before the inserts, so a keyword that was removed and added again is not in the
    // table twice, even for a moment.
    for (const auto &k : std::as_const(m_deleteKeys)) {
        if (auto deleted = c.execute(QStringLiteral("DELETE FROM HTKEYS WHERE HTKEYS_ID = :id"), {{QStringLiteral(":id"), k->id}});
            !deleted)
            return deleted.failure();
    }
    for (const auto &k : std::as_const(m_saveKeys)) {
        // Uses tipKey and not the record's own tip id, which is still 0 for a keyword added to a
        // new tip.
        if (k->id < 1) {
            auto id = c.insert(QStringLiteral("HTKEYS"), QStringLiteral("HTKEYS_ID"),
                               {{QStringLiteral("HOTTIPS_ID"), tipKey}, {QStringLiteral("KEYWORD"), k->keyword}});
            if (!id)
                return id.failure();
            newKeys << std::pair{k, *id};
        } else if (auto updated = c.execute(QStringLiteral("UPDATE HTKEYS SET HOTTIPS_ID = :t, KEYWORD = :k WHERE HTKEYS_ID = :id"),
                                            {{QStringLiteral(":t"), tipKey},
                                             {QStringLiteral(":k"), k->keyword},
                                             {QStringLiteral(":id"), k->id}});
                   !updated) {
            return updated.failure();
        }
    }
    if (auto committed = transaction.commit(); !committed)
        return committed.failure();
    // From here on the data is stored, so the model may take over the new keys. The records are
    // shared with m_allKeys, so the next change to a new keyword becomes an update.
    m_hotTipsId = tipKey;
    for (auto &[record, id] : newKeys)
        record->id = id;
    for (auto &k : m_allKeys)
        k->hotTipsId = tipKey;
    // The queues are emptied only now; clearing them earlier would lose the keyword changes if the
    // commit failed.
    m_deleteKeys.clear();
    m_saveKeys.clear();
    // The next save() then takes the id as unchanged and does not count the tip's own row.
    m_loadedTipId = values.tipId;
    values.lastModifiedOn = now;
    values.lastModifiedBy = m_context.rights.operId;
    // Becomes the state that the next save() restores administration fields from.
    m_loaded = values;
    return std::optional<Problem>();
}

} // namespace kv::hottips
