#include "jobfile.h"

#include "datetimenumber.h"
#include "jobfilenames.h"

#include <fs/fileops.h>
#include <fs/fileresolver.h>
#include <fs/storedpath.h>

#include <QFileInfo>
#include <QLocale>

namespace kv::services {

namespace k = jobkeys;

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

int JobFile::messageCount() const { return m_ini.readInteger(k::Email, k::Count, 0); }

QList<JobFile::ListedMessage> JobFile::listedMessages() const
{
    const ini::IniDocument doc = ini::loadIniDocument(path());
    QList<ListedMessage> list;
    bool ok = false;
    const int count = doc.value(k::Email, k::Count).value_or(QString()).trimmed().toInt(&ok);
    if (!ok)
        return list;
    for (int n = 1; n <= count; ++n) {
        const QString name = doc.value(k::Email, k::MsgPrefix + QString::number(n)).value_or(QString());
        if (!name.isEmpty())
            list.push_back({n, name});
    }
    return list;
}

Result<void> JobFile::addMessage(const QString &fileName)
{
    const int count = messageCount();
    if (auto r = m_ini.writeString(k::Email, k::MsgPrefix + QString::number(count + 1), fileName); !r)
        return r;
    return m_ini.writeInteger(k::Email, k::Count, count + 1);
}

Result<QStringList> JobFile::limitMessages(int limit)
{
    const int count = messageCount();
    QStringList removed;
    if (limit < 0)
        limit = 0;
    if (count <= limit)
        return removed;
    // Lower the count first: a reader between the two steps then sees a
    // shorter list, never an entry that was already handed back.
    if (auto r = m_ini.writeInteger(k::Email, k::Count, limit); !r)
        return r.failure();
    for (int n = limit + 1; n <= count; ++n) {
        const QString key = k::MsgPrefix + QString::number(n);
        const QString name = m_ini.readString(k::Email, key, QString());
        if (!name.isEmpty())
            removed << name;
        if (auto r = m_ini.writeString(k::Email, key, QString()); !r)
            return r.failure();
    }
    return removed;
}

QString JobFile::statusKey(const QString &listedName) { return listedName.section(QLatin1Char('.'), 0, 0); }

bool JobFile::isSent(const QString &listedName) const
{
    return m_ini.readString(k::Status, statusKey(listedName), QString()).compare(k::Sent, Qt::CaseInsensitive) == 0;
}

Result<void> JobFile::markSent(const QString &listedName)
{
    return m_ini.writeString(k::Status, statusKey(listedName), k::Sent);
}

QStringList JobFile::importedFiles() const
{
    const ini::IniDocument doc = ini::loadIniDocument(path());
    QStringList files;
    const int count = doc.value(k::Imported, k::ImportedCount).value_or(QString()).trimmed().toInt();
    for (int n = 1; n <= count; ++n) {
        const QString file = doc.value(k::Imported, k::MsgPrefix + QString::number(n)).value_or(QString());
        if (!file.isEmpty())
            files << file;
    }
    return files;
}

Result<void> JobFile::addImportedFile(const QString &filePath)
{
    const int count = m_ini.readInteger(k::Imported, k::ImportedCount, 0);
    if (auto r = m_ini.writeString(k::Imported, k::MsgPrefix + QString::number(count + 1), filePath); !r)
        return r;
    return m_ini.writeInteger(k::Imported, k::ImportedCount, count + 1);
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

Result<QString> JobFileBuilder::finish()
{
    if (auto written = ini::saveIniDocument(newPath(), m_doc); !written)
        return written.failure();
    if (auto renamed = fs::renameFile(newPath(), jobPath(), fs::Existing::Keep); !renamed)
        return renamed.failure();
    return jobPath();
}

} // namespace kv::services
