/*
 * Keeps one named set of filters in memory and moves it between there and a JSON file in the
 * server folder. The set name must be chosen first, because the data, lock and status paths are
 * all built from it at each use. Loading replaces the rows; saving writes whatever rows are in
 * memory, which an editor rebuilds by clearing them and appending each filter. Editing is guarded
 * by a lock file, while the status file only carries the editor's name for the message to others.
 * Names that do not fit the pattern are turned away before any of these files is touched.
 */
#include "filterdata.h"

#include <core/atomicfile.h>
#include <filelock/netfilelock.h>
#include <foundation/localesettings.h>
#include <fs/fileresolver.h>
#include <ini/inifile.h>
#include <prompter/prompter.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace kv::filters {

namespace {

const QString FolderName = QStringLiteral("Filters");
const QString StatusSection = QStringLiteral("STATUS");
const QString LockUserKey = QStringLiteral("LockUser");
const QString LockedOnKey = QStringLiteral("LockedOn");
const QString FormatName = QStringLiteral("Kelvaro saved filters");

// The name becomes part of a file path, so separators, dots and spaces do not match, nor does an
// empty name or one longer than 64 characters.
bool validSetName(const QString &name)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return safe.match(name).hasMatch();
}

// The texts are cut here as well as in AppendFilter, because rows that came from LoadFilters never
// went through that method.
QJsonObject criterionToJson(const TCriteriaItem &c)
{
    QJsonObject o;
    // Written as null to keep the column in the stored row; criterionFromJson does not read it.
    o.insert(QStringLiteral("CriteriaId"), QJsonValue::Null);
    o.insert(QStringLiteral("OpenParen"), c.OpenParen);
    o.insert(QStringLiteral("FieldName"), c.FieldName.left(TFilterData::FieldNameSize));
    o.insert(QStringLiteral("FieldType"), c.FieldType);
    o.insert(QStringLiteral("Operation"), c.Operation);
    o.insert(QStringLiteral("UseValueIndex"), c.UseValueIndex);
    o.insert(QStringLiteral("ValueIndex"), c.ValueIndex);
    o.insert(QStringLiteral("ValueString"), c.ValueString.left(TFilterData::ValueStringSize));
    o.insert(QStringLiteral("CloseParen"), c.CloseParen);
    o.insert(QStringLiteral("JoinType"), c.JoinType);
    return o;
}

// A missing key or a value of the wrong type does not fail: it reads as false, 0 or an empty text.
TCriteriaItem criterionFromJson(const QJsonObject &o)
{
    TCriteriaItem c;
    c.OpenParen = o.value(QStringLiteral("OpenParen")).toBool();
    c.FieldName = o.value(QStringLiteral("FieldName")).toString();
    c.FieldType = o.value(QStringLiteral("FieldType")).toInt();
    c.Operation = o.value(QStringLiteral("Operation")).toInt();
    c.UseValueIndex = o.value(QStringLiteral("UseValueIndex")).toBool();
    c.ValueIndex = o.value(QStringLiteral("ValueIndex")).toInt();
    c.ValueString = o.value(QStringLiteral("ValueString")).toString();
    c.CloseParen = o.value(QStringLiteral("CloseParen")).toBool();
    c.JoinType = o.value(QStringLiteral("JoinType")).toInt();
    return c;
}

} // namespace

// The clock starts as the local system time, so LockFilters can call it without setClock.
TFilterData::TFilterData(QString serverFolder, QString userName, prompt::Prompter *prompter)
    : m_serverFolder(std::move(serverFolder)), m_userName(std::move(userName)), m_prompter(prompter),
      m_clock([] { return QDateTime::currentDateTime(); })
{
}

// Only the lock is released; the names in the status file are left as they are.
TFilterData::~TFilterData()
{
    if (m_lock)
        m_lock->Release();
}

// Rows already loaded and a lock already held stay as they are, while every path follows the new
// name at once. Choose the set before loading or locking.
void TFilterData::SetFilterSet(const QString &name) { m_set = name; }

// The resolver may find the folder under a name it accepts as the same; otherwise the plain path
// is returned, which need not exist yet. FilterFilePath and StatusFilePath fall back in the same
// way for a file still to be made.
QString TFilterData::filtersFolder() const
{
    if (const auto found = fs::defaultFileResolver().find(m_serverFolder, FolderName))
        return *found;
    return QDir(m_serverFolder).filePath(FolderName);
}

QString TFilterData::FilterFilePath() const
{
    const QString folder = filtersFolder();
    return fs::defaultFileResolver().find(folder, m_set + QStringLiteral(".flt"))
        .value_or(QDir(folder).filePath(m_set + QStringLiteral(".flt")));
}

// Only the folder is looked up here; the file name is fixed.
QString TFilterData::LockFilePath() const { return QDir(filtersFolder()).filePath(m_set + QStringLiteral(".LCK")); }

QString TFilterData::StatusFilePath() const
{
    const QString folder = filtersFolder();
    return fs::defaultFileResolver().find(folder, m_set + QStringLiteral(".INI"))
        .value_or(QDir(folder).filePath(m_set + QStringLiteral(".INI")));
}

// The checks run from the name to the server folder to the "Filters" folder, so the error tells
// which one stopped the load. A missing server folder is reported and not created; only the folder
// inside it is made.
Result<void> TFilterData::LoadFilters()
{
    // Cleared before the first check, so no failure can leave the rows of an earlier set behind.
    m_rows.clear();
    if (!validSetName(m_set))
        return makeError(ErrorKind::InvalidInput, QStringLiteral("\"%1\" cannot name a filter set.").arg(m_set));
    if (m_serverFolder.isEmpty() || !QDir(m_serverFolder).exists())
        return makeError(ErrorKind::NotConfigured, QStringLiteral("The server folder \"%1\" is not there, so the saved filters cannot be read.").arg(m_serverFolder));
    const QString folder = filtersFolder();
    if (!QDir(folder).exists() && !QDir(m_serverFolder).mkpath(FolderName))
        return makeError(ErrorKind::Io, QStringLiteral("The folder \"%1\" cannot be made.").arg(folder));
    QFile file(FilterFilePath());
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return makeError(ErrorKind::Io, QStringLiteral("The saved filters \"%1\" cannot be read: %2").arg(file.fileName(), file.errorString()));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    const QJsonObject root = doc.object();
    // The whole outer shape is checked before the first row is added, so a refused file adds none.
    // The parser's reason goes into the message only when the text is not JSON at all; JSON of
    // another shape has no such reason.
    if (doc.isNull() || !doc.isObject() || root.value(QStringLiteral("Format")).toString() != FormatName ||
        !root.value(QStringLiteral("Filters")).isArray())
        return makeError(ErrorKind::InvalidInput,
                         QStringLiteral("\"%1\" is not a saved-filter file%2.")
                             .arg(file.fileName(), doc.isNull() ? QStringLiteral(" (") + parseError.errorString() + QLatin1Char(')') : QString()));
    for (const QJsonValue &value : root.value(QStringLiteral("Filters")).toArray()) {
        const QJsonObject o = value.toObject();
        TFilterRow row;
        // The id is taken as stored and not counted again.
        row.FilterId = o.value(QStringLiteral("FilterId")).toInt();
        row.Filter.FilterName = o.value(QStringLiteral("FilterName")).toString();
        row.Filter.UseQuickFilter = o.value(QStringLiteral("UseQuickFilter")).toBool();
        row.Filter.FilterString = o.value(QStringLiteral("FilterString")).toString();
        QList<TCriteriaItem> criteria;
        for (const QJsonValue &c : o.value(QStringLiteral("FilterCriteria")).toArray())
            criteria.append(criterionFromJson(c.toObject()));
        row.Filter.SetCriteria(std::move(criteria));
        m_rows.append(std::move(row));
    }
    return {};
}

QString TFilterData::lockedByText(const QString &user)
{
    return QStringLiteral("Unable to initialize the filter editing system at this time.\r\n\r\nThe filters are currently being edited by %1.").arg(user);
}

// Both keys are written in one call; empty texts mean that nobody is editing.
Result<void> TFilterData::writeStatus(const QString &user, const QString &lockedOn)
{
    ini::IniFile ini(StatusFilePath());
    return ini.writeStrings(StatusSection, {{LockUserKey, user}, {LockedOnKey, lockedOn}});
}

// The lock file decides who edits, and the status file is read only after a failed attempt. A name
// left there by an editor who is gone therefore does not stop anyone who can take the lock.
bool TFilterData::LockFilters()
{
    // A second call on the same object succeeds at once and leaves the status as it was.
    if (m_lock)
        return true;
    if (!validSetName(m_set))
        return false;
    // The lock file needs its folder, and LoadFilters may not have run yet.
    QDir(m_serverFolder).mkpath(FolderName);
    const TFileLockAttempt attempt = NetFileLockTry(LockFilePath());
    if (!attempt.lock) {
        // A lock held by this process belongs to another object here, since our own was handled at
        // the top, so it counts as another editor too.
        const bool heldByOther = attempt.failure == TFileLockFailure::HeldByOther ||
                                 attempt.failure == TFileLockFailure::HeldByThisProcess;
        QString user = ini::IniFile(StatusFilePath()).readString(StatusSection, LockUserKey, QString());
        // Someone holds the lock but has not written the name yet (or could
        // not): still somebody else's edit, never a second editor.
        if (user.isEmpty() && heldByOther)
            user = QStringLiteral("another user");
        if (!user.isEmpty()) {
            if (m_prompter)
                m_prompter->message(prompt::Kind::Error, QString(), lockedByText(user), prompt::Buttons::Ok);
            return false;
        }
    } else {
        m_lock = attempt.lock;
    }
    // The status is information only: a failed write does not undo the lock.
    const FormatSettings fs = CurrentFormatSettings();
    (void)writeStatus(m_userName, fs.formatDateTime(QStringLiteral("c"), m_clock()));
    return true;
}

void TFilterData::UnlockFilters()
{
    if (m_lock)
        m_lock->Release();
    // The lock object belongs to the process-wide list, so the pointer is dropped and not deleted.
    m_lock = nullptr;
    // Without a usable name or folder there is no status file to empty. A failed write is ignored,
    // as in LockFilters.
    if (validSetName(m_set) && QDir(filtersFolder()).exists())
        (void)writeStatus(QString(), QString());
}

void TFilterData::ClearFilters() { m_rows.clear(); }

void TFilterData::AppendFilter(const TFilterItem &filter)
{
    TFilterRow row;
    // The id follows from the row count: with two rows present the next filter gets 3. This gives
    // 1, 2, 3 only when the rows were cleared first.
    row.FilterId = int(m_rows.size()) + 1;
    row.Filter = filter;
    row.Filter.FilterName = filter.FilterName.left(FilterNameSize);
    // The cuts are made on a copy, so the caller's filter keeps its full texts. A name of 45
    // characters is stored with its first 40.
    QList<TCriteriaItem> criteria = filter.Criteria();
    for (TCriteriaItem &c : criteria) {
        c.FieldName = c.FieldName.left(FieldNameSize);
        c.ValueString = c.ValueString.left(ValueStringSize);
    }
    row.Filter.SetCriteria(std::move(criteria));
    m_rows.append(std::move(row));
}

// The server folder is not checked on its own here; if the "Filters" folder cannot be made, the
// error names that folder.
Result<void> TFilterData::SaveFilters()
{
    if (!validSetName(m_set))
        return makeError(ErrorKind::InvalidInput, QStringLiteral("\"%1\" cannot name a filter set.").arg(m_set));
    if (!QDir(filtersFolder()).exists() && !QDir(m_serverFolder).mkpath(FolderName))
        return makeError(ErrorKind::Io, QStringLiteral("The folder \"%1\" cannot be made.").arg(filtersFolder()));
    QJsonArray filters;
    for (const TFilterRow &row : m_rows) {
        QJsonObject o;
        o.insert(QStringLiteral("FilterId"), row.FilterId);
        o.insert(QStringLiteral("FilterName"), row.Filter.FilterName);
        o.insert(QStringLiteral("UseQuickFilter"), row.Filter.UseQuickFilter);
        o.insert(QStringLiteral("FilterOrder"), QJsonValue::Null);
        QJsonArray criteria;
        for (const TCriteriaItem &c : row.Filter.Criteria())
            criteria.append(criterionToJson(c));
        o.insert(QStringLiteral("FilterCriteria"), criteria);
        o.insert(QStringLiteral("FilterString"), row.Filter.FilterString);
        filters.append(o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("Format"), FormatName);
    root.insert(QStringLiteral("FilterSet"), m_set);
    root.insert(QStringLiteral("Filters"), filters);
    // The file is replaced as a whole, so a list that reads during the save does not meet half a
    // document.
    const auto written = writeFileAtomically(FilterFilePath(), QJsonDocument(root).toJson(QJsonDocument::Indented));
    if (!written)
        return written.failure().withContext(QStringLiteral("Saving the filters \"%1\": ").arg(m_set));
    return {};
}

// The pointer leads into m_rows, so it must not be kept across LoadFilters, ClearFilters or
// AppendFilter.
const TFilterItem *TFilterData::FilterById(int filterId) const
{
    for (const TFilterRow &row : m_rows)
        if (row.FilterId == filterId)
            return &row.Filter;
    return nullptr;
}

} // namespace kv::filters
