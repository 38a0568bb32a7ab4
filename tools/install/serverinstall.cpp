/*
 * Copies the server's files from the layout folder into a folder the user chooses and registers
 * that folder for the machine. The file list is read and checked in full before the user is asked
 * anything, so a damaged layout is refused with nothing written. Then the target is checked and
 * the files are copied one by one, with a question before an existing file is replaced.
 * Registration comes last, after the copying has got through the whole list.
 */
#include "serverinstall.h"

#include <tools/common/programfiles.h>
#include <tools/common/updaterecord.h>
#include <newdb/demoserver.h>
#include <prompter/prompter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace kv::install {

namespace {

const QString kCaption = QStringLiteral("Quenlix Kelvaro 5.0 Server Installation");

enum class Entry { Missing, File, Folder, Other };

// What lies at `path` itself (a link is Other, never followed).
Entry entryAt(const QString &path)
{
    struct stat info {};
    // Any lstat failure counts as Missing, whatever its cause.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return Entry::Missing;
    if (S_ISREG(info.st_mode))
        return Entry::File;
    if (S_ISDIR(info.st_mode))
        return Entry::Folder;
    return Entry::Other;
}

// Accepts only plain paths below a folder, such as "bin/tool". Refused are "/etc/x", "../x",
// "a/./b", "a//b" (its middle part is empty) and anything with a backslash.
bool safeRelativePath(const QString &path)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path) || path.contains(QLatin1Char('\\')))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

// The first folder on the way from `root` to `relative`'s file that is not a
// real folder (a link, a file); empty when every existing one is a folder.
QString badFolderOnTheWay(const QString &root, const QString &relative)
{
    QString path = root;
    const QStringList parts = relative.split(QLatin1Char('/'));
    // Stops before the last part, which is the file itself: for "a/b/c.txt" it looks at root/a and
    // root/a/b.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path += QLatin1Char('/') + parts.at(i);
        const Entry entry = entryAt(path);
        // Nothing can lie below a folder that does not exist, so the rest of the way needs no
        // look.
        if (entry == Entry::Missing)
            return {};
        if (entry != Entry::Folder)
            return path;
    }
    return {};
}

// Reduces the source's permissions to two cases: any execute bit gives 0755, otherwise 0644. So
// 0700 becomes 0755 and 0600 becomes 0644.
int modeOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0644;
    return (info.st_mode & 0111) ? 0755 : 0644;
}

} // namespace

ServerInstaller::ServerInstaller(ServerInstallSetup setup, prompt::Prompter &prompter)
    : m_setup(std::move(setup)), m_prompter(prompter)
{
}

// Shows the error and gives false, so that run() can report and leave in one statement.
bool ServerInstaller::fail(const QString &text)
{
    m_prompter.error(kCaption, text);
    return false;
}

bool ServerInstaller::run()
{
    // The results of an earlier run are dropped first. m_target stays empty until the chosen
    // folder is known to exist.
    m_copied.clear();
    m_kept.clear();
    m_target.clear();
    const QString layout = QDir::cleanPath(QFileInfo(m_setup.layoutFolder).absoluteFilePath());
    QFile list(layout + QLatin1Char('/') + serverFileListName());
    // The entry test comes before open(), which would follow a link.
    if (entryAt(list.fileName()) != Entry::File || !list.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("This installation carries no list of the server's files (%1).").arg(list.fileName()));
    QStringList files;
    for (const QByteArray &line : list.readAll().split('\n')) {
        // Trimming also removes the carriage return of a list written with CRLF line ends.
        const QString path = QString::fromUtf8(line).trimmed();
        if (path.isEmpty())
            continue;
        if (!safeRelativePath(path))
            return fail(QStringLiteral("The list of the server's files names %1, which lies outside the server folder.").arg(path));
        // Needed besides the test of the file itself: lstat does not follow a link in the last
        // part of a path, but does follow links in the folders before it.
        if (const QString bad = badFolderOnTheWay(layout, path); !bad.isEmpty())
            return fail(QStringLiteral("%1 is a link or not a folder; the installation does not follow links.").arg(bad));
        const QString source = layout + QLatin1Char('/') + path;
        const Entry entry = entryAt(source);
        if (entry == Entry::Missing)
            return fail(QStringLiteral("The installation is incomplete: %1 is missing.").arg(source));
        if (entry != Entry::File)
            return fail(QStringLiteral("%1 is a link or not a file; the installation does not follow links.").arg(source));
        // A path listed twice is kept once; otherwise its second turn would find the copy just
        // made and ask whether to replace it.
        if (!files.contains(path))
            files.append(path);
    }
    // The list is installed as well, even when it does not name itself, so the new server folder
    // carries it too.
    if (!files.contains(serverFileListName()))
        files.append(serverFileListName());

    const QString suggested = m_setup.suggestedFolder.trimmed().isEmpty() ? defaultServerFolder() : m_setup.suggestedFolder;
    const auto answer = m_prompter.askText(kCaption, QStringLiteral("Install the server in this folder:"), suggested);
    // Cancelling ends quietly, without an error box and with nothing written.
    if (!answer)
        return false;
    if (answer->trimmed().isEmpty())
        return fail(QStringLiteral("No server folder was given."));
    // A relative answer is taken from the current working directory.
    const QString target = QDir::cleanPath(QFileInfo(answer->trimmed()).absoluteFilePath());
    // A missing target is fine, as it is created below; an existing folder may hold files already.
    if (const Entry entry = entryAt(target); entry == Entry::Other || entry == Entry::File)
        return fail(QStringLiteral("%1 is a link or not a folder; the installation does not follow links.").arg(target));
    // The first comparison catches the same path, the second the same folder reached another way,
    // such as through a link higher up. A canonical path is empty for something that does not
    // exist, hence the exists() test before it.
    if (target == layout ||
        (QFileInfo::exists(target) && QFileInfo(target).canonicalFilePath() == QFileInfo(layout).canonicalFilePath()))
        return fail(QStringLiteral("%1 is the folder this installation comes from.").arg(target));
    if (!QDir().mkpath(target))
        return fail(QStringLiteral("The folder %1 cannot be created.").arg(target));
    m_target = target;

    for (const QString &path : std::as_const(files)) {
        const QString destination = target + QLatin1Char('/') + path;
        // The layout was checked above; this is the same check on the target's side, where an
        // existing subfolder could be a link leading elsewhere.
        if (const QString bad = badFolderOnTheWay(target, path); !bad.isEmpty())
            return fail(QStringLiteral("%1 is a link or not a folder; the installation does not follow links.").arg(bad));
        const Entry existing = entryAt(destination);
        if (existing == Entry::Other || existing == Entry::Folder)
            return fail(QStringLiteral("%1 is a link or not a file; the installation does not replace it.").arg(destination));
        if (existing == Entry::File &&
            !m_prompter.confirm(kCaption, QStringLiteral("%1 already exists.\r\nReplace it with the installation's file?").arg(destination))) {
            // A declined file is kept as it is and the others still follow; a no does not end the
            // installation.
            m_kept.append(path);
            continue;
        }
        if (!QDir().mkpath(QFileInfo(destination).absolutePath()))
            return fail(QStringLiteral("The folder %1 cannot be created.").arg(QFileInfo(destination).absolutePath()));
        const QString source = layout + QLatin1Char('/') + path;
        // A failure stops here without undoing anything: files copied so far stay in place, and
        // m_copied names them.
        if (auto copied = tools::replaceFile(source, destination, modeOf(source)); !copied)
            return fail(QStringLiteral("%1 cannot be installed: %2").arg(destination, copied.error()));
        m_copied.append(path);
    }

    // The quick update never applies a list older than this release.
    (void)tools::recordListSequence(target, tools::kReleaseListSequence);
    // Comes after the copying, so a run that broke off does not register its folder. If this step
    // fails, run() gives false although the files are in place, and the message tells how to
    // record the folder by hand.
    if (auto recorded = newdb::registerMachine(m_setup.machineRegistryFile, target, QString()); !recorded)
        return fail(QStringLiteral("The server's files are installed in %1, but the server folder could not be recorded in %2: "
                                   "%3\r\nRun the installation as the administrator, or record it with\r\n"
                                   "  %1/KvNewDatabase --machine-registry \"%2\" --server-dir %1")
                        .arg(target, m_setup.machineRegistryFile, recorded.error()));

    m_prompter.information(
        kCaption,
        QStringLiteral("The server is installed in %1 and recorded as the server folder.\r\n\r\n"
                       "Next make its database: for a demonstration\r\n"
                       "  %1/KvNewDatabase --demo-server %1 --admin-password-file <file>\r\n"
                       "or, for a help desk of your own on PostgreSQL, make the database and attach it:\r\n"
                       "  %1/KvNewDatabase --attach %1 <data link> --register\r\n"
                       "Then install the workstations with %1/Installers/QNKV5Client_Install.")
            .arg(target));
    return true;
}

} // namespace kv::install
