/*
 * Compares the server folder with a signed list from the update server and replaces what is out of
 * date. fetchAndInspect() has to run first: it verifies the list and fills m_planned, m_runAfter
 * and m_summary, which update(), runCommands() and summaryPage() read. update() fetches and
 * verifies the planned files before install() writes the first of them, then records the versions
 * and the sequence number and runs the queued commands. Existing files are copied to the backups
 * folder during planning, so the copies are there before anything is replaced.
 */
#include "quickupdate.h"

#include "downloader.h"
#include "zipextract.h"

#include <tools/common/programfiles.h>
#include <tools/common/updaterecord.h>
#include <fs/fileresolver.h>
#include <ini/inifile.h>
#include <launcher/startandwait.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace kv::quickupdate {

namespace {

// The name is a key in the "system" section of the list, whose value names the group's items. A
// group with onlyWhenPresent is passed over when its folder does not exist; the other folders are
// created when a file is installed into them.
struct Group {
    QString name;
    QString folder; // relative to the server folder
    bool onlyWhenPresent;
};

const QList<Group> &groups()
{
    static const QList<Group> all = {
        {QStringLiteral("SERVERDIR"), QString(), false},
        {QStringLiteral("INSTALLDIR"), QStringLiteral("Installers"), false},
        {QStringLiteral("CONFIGDIR"), QStringLiteral("Configuration"), false},
        {QStringLiteral("TEMPLATESDIR"), QStringLiteral("EmailTemplates"), false},
        {QStringLiteral("KVSCHEDULERBINDIR"), QStringLiteral("KvScheduler/Bin"), true},
    };
    return all;
}

// A listed file name as a relative path that stays inside its folder.
std::optional<QString> cleanListedName(QString name)
{
    name = name.trimmed();
    // Done before the checks, so that both kinds of separator are judged alike: "Bin\tool.exe"
    // becomes "Bin/tool.exe", and a leading backslash is refused like a leading slash.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char(':')))
        return std::nullopt;
    // An empty part comes from a doubled or trailing slash: "a//b" and "a/" are refused, as is
    // "a/../b".
    for (const QString &part : name.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String("..") || part == QLatin1String("."))
            return std::nullopt;
    return name;
}

QString encodeValue(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// Only the owner's execute bit of the file now at the target decides: with it the new file gets
// 0755, without it, or when there is no file yet, 0644.
int modeFor(const QString &target)
{
    const QFileInfo info(target);
    if (!info.exists())
        return 0644;
    return (info.permissions() & QFileDevice::ExeOwner) ? 0755 : 0644;
}

} // namespace

QuickUpdate::QuickUpdate(QuickUpdateSetup setup, Downloader &downloader, CommandRunner &runner)
    : m_setup(std::move(setup)), m_downloader(downloader), m_runner(runner)
{
    if (!m_setup.clock)
        m_setup.clock = [] { return QDateTime::currentDateTime(); };
    // Paths below are built by plain joining, such as the server folder followed by "backups/", so
    // the trailing slash must be there.
    if (!m_setup.serverFolder.endsWith(QLatin1Char('/')))
        m_setup.serverFolder += QLatin1Char('/');
}

// Empty when KvClient is not found or has no readable version; listAddress() then sends an empty
// CurVersion.
QString QuickUpdate::installedVersion() const
{
    const auto client = fs::defaultFileResolver().find(m_setup.serverFolder, tools::programFileName(QStringLiteral("KvClient")));
    return client ? tools::readFileVersion(*client).value_or(QString()).trimmed() : QString();
}

QUrl QuickUpdate::listAddress() const
{
    QString folder = m_setup.serverFolder;
    // Each value is encoded on its own, so that a "&" or "=" inside it cannot split the query:
    // "/srv/kelvaro/" is sent as "%2Fsrv%2Fkelvaro%2F".
    const QString query = QStringLiteral("LV=") + encodeValue(QString::number(toDayNumber(m_setup.clock()), 'f', 8)) +
                          QStringLiteral("&CurVersion=") + encodeValue(installedVersion()) + QStringLiteral("&ServerDir=") +
                          encodeValue(folder);
    QUrl url = m_setup.baseAddress.resolved(QUrl(QStringLiteral("QuickUpdateList.asp")));
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

// Keys are separated by "|" and may carry spaces, so "a | b" gives "a " and " b"; itemValue()
// trims them on lookup. A group the list does not name gives no items.
QStringList QuickUpdate::itemsOf(const QString &group) const
{
    return m_list.value(QStringLiteral("system"), group).value_or(QString()).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

// A missing entry reads as empty text, so an item without a type matches neither inspection and is
// left alone.
QString QuickUpdate::itemValue(const QString &section, const QString &key) const
{
    return m_list.value(section, key.trimmed()).value_or(QString());
}

// Gives nothing for a name that is empty or would leave the folder; both inspections then skip
// that item without an error.
std::optional<QString> QuickUpdate::itemTarget(const QString &folder, const QString &key) const
{
    const auto name = cleanListedName(itemValue(QStringLiteral("filenames"), key));
    if (!name)
        return std::nullopt;
    return fs::defaultFileResolver().resolveForWrite(folder, *name);
}

QuickUpdate::ListOutcome QuickUpdate::fetchAndInspect(const std::function<void(int)> &step)
{
    // Results of an earlier inspection are dropped first, otherwise a second call would plan files
    // twice.
    m_planned.clear();
    m_runAfter.clear();
    m_summary.clear();
    m_error.clear();
    if (!m_setup.publisherKey) {
        m_error = QStringLiteral("No publisher key is configured, so no update can be checked. Nothing was changed.");
        return ListOutcome::Failed;
    }
    const QString listFile = m_setup.workFolder + QStringLiteral("/KvClient.INI");
    if (auto fetched = m_downloader.download(listAddress(), listFile, {}); !fetched) {
        m_error = fetched.error();
        return ListOutcome::Failed;
    }
    QFile file(listFile);
    if (!file.open(QIODevice::ReadOnly))
        return ListOutcome::NoUpdateNeeded; // a list that cannot be read is an empty one
    // The signature is checked over the raw bytes, before any value of the list is used.
    auto list = readSignedList(file.readAll(), *m_setup.publisherKey);
    if (!list) {
        m_error = list.error() + QStringLiteral(" Nothing was changed.");
        return ListOutcome::Failed;
    }
    m_list = *list;
    // A text comparison by character code: a missing value, digits such as "3" and "A" itself
    // pass, while "B" or "AA" counts as expired.
    if (m_list.value(QStringLiteral("system"), QStringLiteral("VERSION")).value_or(QString()) > QStringLiteral("A"))
        return ListOutcome::Expired;
    // A list signed long ago is still signed: only its sequence number tells
    // that it is older than what is installed.
    bool numbered = false;
    m_sequence = m_list.value(QStringLiteral("system"), QStringLiteral("SEQUENCE")).value_or(QString()).trimmed().toLongLong(&numbered);
    if (!numbered || m_sequence <= 0) {
        m_error = QStringLiteral("The update list carries no sequence number, so it cannot be told from an older one. "
                                 "Nothing was changed.");
        return ListOutcome::Failed;
    }
    // Without a recorded number the installed one counts as 0, so the first list may have any
    // positive number. With 41 recorded, list 40 is refused while 41 and 42 go on.
    const qint64 installed = tools::recordedListSequence(m_setup.serverFolder).value_or(0);
    if (m_sequence < installed) {
        m_error = QStringLiteral("The update list (sequence %1) is older than the one installed (sequence %2): an old "
                                 "list is never applied again. Nothing was changed.")
                      .arg(m_sequence)
                      .arg(installed);
        return ListOutcome::Failed;
    }
    // The same number is the list installed last: inspected as usual, it
    // plans only what no longer matches it.

    int done = 0;
    for (const Group &group : groups()) {
        const auto found = group.folder.isEmpty() ? std::optional<QString>(m_setup.serverFolder)
                                                  : fs::defaultFileResolver().find(m_setup.serverFolder, group.folder);
        if (group.onlyWhenPresent && !(found && QFileInfo(*found).isDir()))
            continue;
        // A folder that does not exist yet still gets a path here, so its items can be planned as
        // new files.
        const QString folder = found.value_or(fs::defaultFileResolver().resolveForWrite(m_setup.serverFolder, group.folder));
        inspectVersions(group.name, folder);
        if (step)
            step(++done);
        inspectDates(group.name, folder);
        // Two steps a group would make 10 for five groups; this test holds the count at 9. Without
        // the optional group it ends at 8.
        if (step && done < 9)
            step(++done);
    }
    return m_planned.isEmpty() ? ListOutcome::NoUpdateNeeded : ListOutcome::Planned;
}

void QuickUpdate::backup(const QString &target, const QString &stamp, PlannedFile &line)
{
    if (!QFileInfo::exists(target))
        return;
    const QString name = QFileInfo(target).fileName();
    const QString folder = m_setup.serverFolder + QStringLiteral("backups/") + name.section(QLatin1Char('.'), 0, 0) +
                           QLatin1Char('/') + stamp;
    QDir().mkpath(folder);
    line.backup = folder + QLatin1Char('/') + name;
    // A failed backup is not reported; the file it would have kept is only
    // replaced once its new copy is complete.
    (void)tools::replaceFile(target, line.backup, modeFor(target));
    // The version is kept apart from the file's content, so it has to be written for the copy as
    // well.
    if (const auto version = tools::readFileVersion(target))
        tools::writeFileVersion(line.backup, *version);
}

// Plans the "version" items whose listed version is higher than the installed one; equal or lower
// ones are skipped, as are those whose listed version cannot be parsed.
void QuickUpdate::inspectVersions(const QString &group, const QString &folder)
{
    for (const QString &key : itemsOf(group)) {
        if (itemValue(QStringLiteral("types"), key).compare(QLatin1String("version"), Qt::CaseInsensitive) != 0)
            continue;
        const auto target = itemTarget(folder, key);
        if (!target)
            continue;
        const QString listed = itemValue(QStringLiteral("versions"), key).trimmed();
        // A file without a version file of its own is at the version last
        // recorded for it; only a file that is not there at all counts as 0.
        const QString installed = QFileInfo::exists(*target)
                                      ? tools::readFileVersion(*target)
                                            .value_or(tools::recordedVersion(m_setup.serverFolder, key)
                                                          .value_or(QStringLiteral("0.0.0.0")))
                                      : QStringLiteral("0.0.0.0");
        const auto listedNumbers = tools::parseVersion(listed);
        // An installed version that cannot be parsed counts as 0, so such a file can still be
        // updated.
        const auto installedNumbers = tools::parseVersion(installed).value_or(QList<qint64>{0});
        if (!listedNumbers || tools::compareVersions(installedNumbers, *listedNumbers) >= 0)
            continue;
        PlannedFile line;
        // itemTarget() has already refused names with a colon or a leading slash, so the name
        // resolves as a path on the update server's own address.
        line.address = m_setup.baseAddress.resolved(QUrl(itemValue(QStringLiteral("filenames"), key).trimmed()));
        line.target = *target;
        line.itemKey = key.trimmed();
        line.version = listed;
        // Only decoded here; update() checks it against the downloaded content. A missing
        // signature becomes an empty one.
        line.signature = QByteArray::fromBase64(itemValue(QStringLiteral("signatures"), key).toLatin1());
        backup(*target, installed.trimmed(), line);
        m_planned.append(line);
        m_summary += itemValue(QStringLiteral("summary"), key) + QStringLiteral("<br>");
    }
}

// The same for "filedate" items, judged by modification time. These lines carry a date and no
// version, the others a version and no date, and install() tells them apart by that.
void QuickUpdate::inspectDates(const QString &group, const QString &folder)
{
    for (const QString &key : itemsOf(group)) {
        if (itemValue(QStringLiteral("types"), key).compare(QLatin1String("filedate"), Qt::CaseInsensitive) != 0)
            continue;
        const auto target = itemTarget(folder, key);
        if (!target)
            continue;
        const QString listedText = itemValue(QStringLiteral("filedates"), key).trimmed();
        const auto listed = parseDayNumber(listedText);
        if (!listed)
            continue;
        const QFileInfo info(*target);
        // A file that is not there counts as day 0, so any later listed date plans it.
        const double installed = info.exists() ? toDayNumber(info.lastModified()) : 0;
        if (daySeconds(*listed) <= daySeconds(installed))
            continue;
        PlannedFile line;
        line.address = m_setup.baseAddress.resolved(QUrl(itemValue(QStringLiteral("filenames"), key).trimmed()));
        line.target = *target;
        line.date = *listed;
        line.itemKey = key.trimmed();
        line.signature = QByteArray::fromBase64(itemValue(QStringLiteral("signatures"), key).toLatin1());
        // The old file's time names the backup folder: 5 March 2024, 14:07:09 gives
        // "20240305140709".
        backup(*target, info.lastModified().toString(QStringLiteral("yyyyMMddhhmmss")), line);
        m_planned.append(line);
        // Commands are queued only for date items that are really planned, in the order of
        // planning, and wait for runCommands().
        const QString command = itemValue(QStringLiteral("runafter"), key).trimmed();
        if (!command.isEmpty())
            m_runAfter.append(command);
        m_summary += itemValue(QStringLiteral("summary"), key) + QStringLiteral("<br>");
        ini::IniFile record(m_setup.serverFolder + QStringLiteral("updatedata.ini"));
        (void)record.writeString(QStringLiteral("filedates"), line.itemKey, listedText);
    }
}

// Works on the plan of the last fetchAndInspect(). The first loop only collects contents, in the
// same order as m_planned, so that index i means the same file in both lists of the second loop.
Result<void> QuickUpdate::update(const std::function<void(int, const QString &)> &file, const Downloader::Progress &progress)
{
    // First every file is fetched and checked; only then is anything replaced.
    QList<QByteArray> contents;
    for (int i = 0; i < m_planned.size(); ++i) {
        const PlannedFile &line = m_planned[i];
        if (file)
            file(i, line.target);
        const QString temp = m_setup.workFolder + QStringLiteral("/TEMP.DAT");
        if (auto fetched = m_downloader.download(line.address, temp, progress); !fetched) {
            QFile::remove(temp);
            return fetched.failure().reworded(fetched.error() + QStringLiteral("\r\nNothing was replaced."));
        }
        QFile downloaded(temp);
        if (!downloaded.open(QIODevice::ReadOnly))
            return makeError(QStringLiteral("Unable to read %1: %2\r\nNothing was replaced.").arg(temp, downloaded.errorString()));
        const QByteArray content = downloaded.readAll();
        downloaded.close();
        // One temporary name serves each file in turn; the content is held in memory until all the
        // others have been checked.
        QFile::remove(temp);
        if (!m_setup.publisherKey || !m_setup.publisherKey->verify(content, line.signature))
            return makeError(QStringLiteral("The file %1 does not carry the publisher's signature: it was altered or comes "
                                            "from someone else.\r\nNothing was replaced.")
                                 .arg(QFileInfo(line.target).fileName()));
        // The archive is read once here just to find a damaged one while nothing has been
        // replaced; install() reads it again to unpack it.
        if (line.target.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
            if (auto entries = readZip(content); !entries)
                return entries.failure().reworded(entries.error() + QStringLiteral("\r\nNothing was replaced."));
        }
        contents.append(content);
    }
    for (int i = 0; i < m_planned.size(); ++i) {
        if (auto installed = install(m_planned[i], contents[i]); !installed) {
            // Put back what was already replaced, from the backups.
            for (int j = 0; j < i; ++j)
                if (!m_planned[j].backup.isEmpty())
                    (void)tools::replaceFile(m_planned[j].backup, m_planned[j].target, modeFor(m_planned[j].target));
            return installed;
        }
    }
    // What is now installed: the list's sequence (an older list is refused
    // from now on) and the version of each version item.
    for (const PlannedFile &line : std::as_const(m_planned))
        if (!line.version.isEmpty())
            (void)tools::recordVersion(m_setup.serverFolder, line.itemKey, line.version);
    // Comes after the files, so a failed installation does not mark this list as installed. When
    // the number cannot be recorded, the method returns before the commands run.
    if (auto recorded = tools::recordListSequence(m_setup.serverFolder, m_sequence); !recorded)
        return recorded.failure().withContext(QStringLiteral("The files were replaced, but the update could not be recorded: "));
    runCommands();
    return {};
}

// Writes one planned item. An archive is not stored itself: its entries are written relative to
// the folder the target names, and the first entry that fails ends the work.
Result<void> QuickUpdate::install(const PlannedFile &line, const QByteArray &content)
{
    const QFileInfo target(line.target);
    QDir().mkpath(target.absolutePath());
    if (target.suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0) {
        auto entries = readZip(content);
        if (!entries)
            return entries.failure();
        for (const ZipEntry &entry : *entries) {
            const QString path = target.absolutePath() + QLatin1Char('/') + entry.name;
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (auto written = tools::replaceFileWith(entry.content, path, modeFor(path)); !written)
                return written;
        }
        return {};
    }
    if (auto written = tools::replaceFileWith(content, line.target, modeFor(line.target)); !written)
        return written;
    if (line.date != 0) {
        QFile stamped(line.target);
        // ReadWrite keeps the content just written, where WriteOnly would empty the file. With the
        // listed date as its file time, the next inspection finds both equal; with the time of
        // writing, a newer list dated before that moment would be missed.
        if (stamped.open(QIODevice::ReadWrite))
            stamped.setFileTime(fromDayNumber(line.date), QFileDevice::FileModificationTime);
    }
    // inspectVersions() reads this back next time, so the item is not planned again for the same
    // version.
    if (!line.version.isEmpty())
        tools::writeFileVersion(line.target, line.version);
    return {};
}

// Runs the commands one after another from the server folder. Their results are dropped, so a
// failing command neither stops the next one nor makes the update fail.
void QuickUpdate::runCommands()
{
    for (const QString &command : m_runAfter) {
        // An argument list, never a shell: the first word is the program, the
        // rest its arguments (quotes group words).
        const QString program = command.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        // For the command: Bin/fix --mode "all files" the program is Bin/fix and the arguments are
        // --mode and all files.
        const QStringList arguments = QProcess::splitCommand(command.section(QLatin1Char(' '), 1, -1, QString::SectionSkipEmpty));
        const auto inServer = fs::defaultFileResolver().find(m_setup.serverFolder, program);
        // A program found in the server folder is preferred; otherwise the name is passed on as
        // listed.
        const QString path = inServer ? *inServer : program;
        (void)m_runner.run(path, arguments, m_setup.serverFolder);
    }
}

// Fails only when the program cannot be run or crashes; a non-zero exit code is a normal result
// that the caller has to look at.
Result<int> ProcessCommandRunner::run(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    launch::WaitOptions options;
    options.workingFolder = workingFolder;
    options.mode = launch::WaitMode::Blocking;
    options.output = launch::Output::Forwarded;
    auto finished = launch::startAndWaitFor(program, arguments, options);
    if (!finished)
        return finished.failure().reworded(QStringLiteral("Unable to run %1: %2").arg(program, finished.error()));
    if (finished->crashed)
        return makeError(QStringLiteral("%1 ended abnormally.").arg(program));
    return finished->exitCode;
}

// Both values go into one arg() call, which fills the places in a single pass; with two chained
// calls, a "%2" in the first value would be taken for a place.
QString QuickUpdate::summaryPage(const QString &buttonFace) const
{
    return QStringLiteral("<html><head><style>body { font-family: Verdana, Geneva, Arial, Helvetica, sans-serif; "
                          "font-size: 8pt; border: 0; overflow-y: auto; }</style></head><body bgcolor=\"%1\">%2</body></html>")
        .arg(buttonFace, m_summary);
}

// Files that are not there are simply passed over, so this may be called at any point; the work
// folder itself stays.
void QuickUpdate::cleanUp()
{
    QFile::remove(m_setup.workFolder + QStringLiteral("/TEMP.DAT"));
    QFile::remove(m_setup.workFolder + QStringLiteral("/KvClient.INI"));
}

} // namespace kv::quickupdate
