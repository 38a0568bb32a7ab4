#include "jobfile.h"

#include "datetimenumber.h"
#include "jobfilenames.h"

#include <core/atomicfile.h>

#include <fs/fileops.h>
#include <fs/fileresolver.h>
#include <fs/storedpath.h>

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <limits>
#include <vector>

#include <unistd.h>

namespace kv::services {

namespace k = jobkeys;

namespace {

// A numbered list of a job file (`email`: count and MSG1..MSG<count>;
// `IMPORTED`: Count and MSG1..MSG<Count>) as it is present in the file. Only
// the keys that exist are visited, so a count far beyond the entries (say
// 2,000,000,000) costs no more than the entries themselves.
struct NumberedList {
    struct Entry {
        int index = 0;
        QString key;   // as spelled in the file
        QString value;
    };
    std::vector<Entry> entries; // index 1..declared, in index order, empty values included
    qint64 declared = 0;        // the count as written; missing, unreadable or negative: 0
    int highest = 0;            // the highest index present (at or below the declared count)

    // The count the list really has: the declared count, but never beyond
    // the last entry present.
    int count() const { return int(std::min<qint64>(declared, highest)); }
};

// "MSG17" -> 17; anything else (no digits, "MSG017", "MSG0") -> 0.
int entryIndex(const QString &key)
{
    if (!key.startsWith(k::MsgPrefix, Qt::CaseInsensitive))
        return 0;
    const QStringView digits = QStringView(key).mid(k::MsgPrefix.size());
    if (digits.isEmpty() || digits.front() == QLatin1Char('0'))
        return 0;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok ? n : 0;
}

NumberedList numberedList(const ini::IniDocument &doc, const QString &section, const QString &countKey)
{
    NumberedList list;
    bool ok = false;
    const qint64 declared = doc.value(section, countKey).value_or(QString()).trimmed().toLongLong(&ok);
    list.declared = ok && declared > 0 ? declared : 0;
    if (list.declared == 0)
        return list;
    for (const QString &key : doc.keys(section)) {
        const int n = entryIndex(key);
        if (n <= 0 || n > list.declared)
            continue;
        list.entries.push_back({n, key, doc.value(section, key).value_or(QString())});
        list.highest = std::max(list.highest, n);
    }
    std::sort(list.entries.begin(), list.entries.end(),
              [](const NumberedList::Entry &a, const NumberedList::Entry &b) { return a.index < b.index; });
    return list;
}

// Appends `value` as entry count + 1 and raises the count, in one write.
// The count is first brought down to the entries present, so a count written
// far too high (or at the largest number) cannot push the new entry out of
// reach or overflow.
Result<void> appendToList(ini::IniFile &file, const QString &section, const QString &countKey, const QString &value)
{
    Result<void> full;
    auto changed = file.change([&](ini::IniDocument &doc) {
        const int count = numberedList(doc, section, countKey).count();
        if (count == std::numeric_limits<int>::max()) {
            full = makeError(QStringLiteral("The list [%1] of %2 is full").arg(section, file.fileName()));
            return false;
        }
        doc.setValue(section, k::MsgPrefix + QString::number(count + 1), value);
        doc.setValue(section, countKey, QString::number(count + 1));
        return true;
    });
    if (!full)
        return full;
    return changed;
}

} // namespace

QString jobQueueFolder(const QString &serverDir)
{
    return fs::defaultFileResolver().resolveForWrite(serverDir, QStringLiteral("JOBQUEUE"));
}

bool isBareFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && name != QLatin1String("..") && name != QLatin1String(".");
}

Result<QString> locateJobFile(const QString &jobQueueDir, const QString &argument)
{
    const QString name = argument.trimmed();
    if (name.isEmpty())
        return makeError(ErrorKind::InvalidInput, QStringLiteral("No job file was named"));
    if (!isBareFileName(name))
        return makeError(ErrorKind::InvalidInput, QStringLiteral("Invalid job file name \"%1\"").arg(name));
    if (const auto found = fs::defaultFileResolver().find(jobQueueDir, name))
        return *found;
    return makeError(ErrorKind::NotFound, QStringLiteral("Job file %1 not found in %2").arg(name, jobQueueDir));
}

std::optional<QString> jobFileFromArguments(const QStringList &arguments, const QString &serverDir,
                                            const std::function<void(int code, const QString &text)> &error)
{
    const QString argument = arguments.value(0).trimmed();
    if (argument.isEmpty()) {
        error(2, QStringLiteral("Missing required job parameter."));
        return std::nullopt;
    }
    const QString queue = jobQueueFolder(serverDir);
    auto path = locateJobFile(queue, argument);
    if (!path) {
        error(3, QStringLiteral("Job file %1 not found.").arg(fs::withTrailingSeparator(queue) + argument));
        return std::nullopt;
    }
    return path.value();
}

JobFile::JobFile(QString path) : m_ini(std::move(path)) {}

bool JobFile::exists() const { return QFileInfo::exists(path()); }

QString JobFile::type() const { return m_ini.readString(k::JobInfo, k::Type, QString()); }

QString JobFile::jobId() const { return m_ini.readString(k::JobInfo, k::JobIdKey, QString()); }

int JobFile::retryCount() const { return m_ini.readInteger(k::JobInfo, k::RetryCount, 0); }

JobMailAccount JobFile::mailAccount(const QString &section) const
{
    const ini::IniDocument doc = ini::loadIniDocument(path());
    auto get = [&](const QString &key) { return doc.value(section, key).value_or(QString()); };
    return JobMailAccount{get(k::Server), get(k::Username), get(k::Password), get(k::AuthType), get(k::MailDropDir)};
}

int JobFile::messageCount() const { return numberedList(ini::loadIniDocument(path()), k::Email, k::Count).count(); }

QList<JobFile::ListedMessage> JobFile::listedMessages() const
{
    QList<ListedMessage> list;
    for (const auto &entry : numberedList(ini::loadIniDocument(path()), k::Email, k::Count).entries)
        if (!entry.value.isEmpty())
            list.push_back({entry.index, entry.value});
    return list;
}

Result<void> JobFile::addMessage(const QString &fileName)
{
    return appendToList(m_ini, k::Email, k::Count, fileName);
}

Result<QStringList> JobFile::limitMessages(int limit)
{
    QStringList removed;
    if (limit < 0)
        limit = 0;
    // The count and every entry above the limit change in one write: a
    // reader sees the whole list or the cut one, never an entry that was
    // already handed back, and the file is written once however long the
    // list is.
    auto changed = m_ini.change([&](ini::IniDocument &doc) {
        const NumberedList list = numberedList(doc, k::Email, k::Count);
        if (list.declared <= limit)
            return false;
        for (const auto &entry : list.entries) {
            if (entry.index <= limit)
                continue;
            if (!entry.value.isEmpty())
                removed << entry.value;
            doc.setValue(k::Email, entry.key, QString());
        }
        doc.setValue(k::Email, k::Count, QString::number(limit));
        return true;
    });
    if (!changed)
        return changed.failure();
    return removed;
}

QString JobFile::statusKey(const QString &listedName) { return listedName.section(QLatin1Char('.'), 0, 0); }

bool JobFile::isSent(const QString &listedName) const
{
    return m_ini.readString(k::Status, statusKey(listedName), QString()).compare(k::Sent, Qt::CaseInsensitive) == 0;
}

QSet<QString> JobFile::sentKeys() const
{
    const ini::IniDocument doc = ini::loadIniDocument(path());
    QSet<QString> sent;
    for (const QString &key : doc.keys(k::Status))
        if (doc.value(k::Status, key).value_or(QString()).compare(k::Sent, Qt::CaseInsensitive) == 0)
            sent.insert(key.toCaseFolded());
    return sent;
}

Result<void> JobFile::markSent(const QString &listedName)
{
    return m_ini.writeString(k::Status, statusKey(listedName), k::Sent);
}

QStringList JobFile::importedFiles() const
{
    QStringList files;
    for (const auto &entry : numberedList(ini::loadIniDocument(path()), k::Imported, k::ImportedCount).entries)
        if (!entry.value.isEmpty())
            files << entry.value;
    return files;
}

Result<void> JobFile::addImportedFile(const QString &filePath)
{
    return appendToList(m_ini, k::Imported, k::ImportedCount, filePath);
}

// --- JobFileBuilder

JobFileBuilder::JobFileBuilder(QString jobQueueDir, QString jobId)
    : m_queueDir(std::move(jobQueueDir)), m_jobId(std::move(jobId)), m_doc(ini::IniDocument::parse({}))
{
}

void JobFileBuilder::setJobInfo(const QString &type, const QDateTime &created)
{
    const QDateTime local = created.toLocalTime();
    set(k::JobInfo, k::Type, type);
    set(k::JobInfo, k::JobIdKey, m_jobId);
    set(k::JobInfo, k::JobCreatedText,
        QLocale::system().toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ')
            + local.time().toString(QStringLiteral("HH:mm:ss")));
    set(k::JobInfo, k::JobCreated, formatDateTimeNumber(toDateTimeNumber(local)));
}

void JobFileBuilder::set(const QString &section, const QString &key, const QString &value)
{
    m_doc.setValue(section, key, value);
}

void JobFileBuilder::setAccount(const QString &section, const JobMailAccount &account)
{
    set(section, k::Server, account.server);
    set(section, k::Username, account.username);
    set(section, k::Password, account.storedPassword);
    set(section, k::AuthType, account.authType.isEmpty() ? k::AuthAuto : account.authType);
    set(section, k::MailDropDir, account.mailDropDir);
}

void JobFileBuilder::setMessageList(const QStringList &fileNames)
{
    set(k::Email, k::Count, QString::number(fileNames.size()));
    for (int n = 0; n < fileNames.size(); ++n)
        set(k::Email, k::MsgPrefix + QString::number(n + 1), JobFile::statusKey(fileNames[n]));
}

QString JobFileBuilder::jobPath() const { return m_queueDir + QLatin1Char('/') + m_jobId + QStringLiteral(".JOB"); }

QString JobFileBuilder::newPath() const { return m_queueDir + QLatin1Char('/') + m_jobId + QStringLiteral(".NEW"); }

namespace {

// Whether any section of the job carries a mail password (even in its
// sealed form, which is still a secret to everyone but the job's programs).
bool holdsPassword(const ini::IniDocument &doc)
{
    for (const QString &section : doc.sections())
        if (!doc.value(section, k::Password).value_or(QString()).isEmpty())
            return true;
    return false;
}

// Makes `path` an empty file only its owner can read, before anything secret
// is written to it. The atomic writes that follow keep the mode of the file
// they replace, and so does the rename.
Result<void> createOwnerOnlyFile(const QString &path)
{
    // Never through a link planted at the name, and never emptying anything
    // but a plain file; one that was there is made private as well.
    auto fd = openPrivateFileForWriting(path);
    if (!fd)
        return fd.failure().reworded(QStringLiteral("Cannot create %1: %2").arg(path, fd.error()));
    ::close(*fd);
    return {};
}

} // namespace

Result<bool> removeFinishedJobFile(const QString &jobQueueDir, const QString &jobId)
{
    const QString name = jobId.trimmed() + QStringLiteral(".JOB");
    if (!isBareFileName(jobId.trimmed()))
        return makeError(QStringLiteral("Invalid job id \"%1\"").arg(jobId));
    const auto found = fs::defaultFileResolver().find(jobQueueDir, name);
    if (!found)
        return false;
    if (!holdsPassword(ini::loadIniDocument(*found)))
        return false;
    QFile file(*found);
    if (!file.remove())
        return makeError(QStringLiteral("Cannot remove %1: %2").arg(*found, file.errorString()));
    return true;
}

Result<QString> JobFileBuilder::finish()
{
    if (holdsPassword(m_doc)) {
        if (auto made = createOwnerOnlyFile(newPath()); !made)
            return made.failure();
    }
    if (auto written = ini::saveIniDocument(newPath(), m_doc); !written)
        return written.failure();
    if (auto renamed = fs::renameFile(newPath(), jobPath(), fs::Existing::Keep); !renamed)
        return renamed.failure();
    return jobPath();
}

} // namespace kv::services
