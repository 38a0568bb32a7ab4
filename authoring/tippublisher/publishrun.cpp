/*
 * Turns the tagged tips into a folder of linked web pages. run() checks and stores the settings,
 * prepares the folders, reads templates, tag files and database rows into memory, and then makes
 * tip pages, search pages and index pages in that order. Pages are composed on the calling thread
 * and handed to a pool of writer threads, so a write failure shows up later than the call that
 * caused it. A successful summary may therefore only be returned after the writer has been waited
 * for. Tips are tied to the search data by their position in the tag list.
 */
#include "publishrun.h"

#include "kbpages.h"
#include "pageproducer.h"
#include "tipselection.h"

#include <db/connection.h>
#include <fs/fileresolver.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QThreadPool>

#include <optional>

#include <filesystem>
#include <system_error>

namespace kv::tippublisher {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Writes a page under a temporary name in its folder and renames it into
// place, so a web server never serves half a page. The pages are made again
// by every run, so they are not flushed to the disk one by one.
Result<void> writePage(const QString &path, const QString &text)
{
    const QString temporary = path + QStringLiteral(".tmp~");
    QFile file(temporary);
    const QByteArray bytes = text.toUtf8();
    // write() returns the number of bytes taken, or -1 on failure, so the comparison with the full
    // size catches a short write as well as an error.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        // The reason is read before close(), which can clear the file's error.
        const QString why = file.errorString();
        file.close();
        QFile::remove(temporary);
        return makeError(ErrorKind::Io, QStringLiteral("Cannot create file \"%1\". %2").arg(path, why));
    }
    // The file has to be closed before the rename, because Windows does not rename a file that is
    // still open for writing.
    file.close();
    std::error_code error;
    // std::filesystem::rename replaces an existing page, where QFile::rename would refuse. That is
    // what lets a run into a folder that was not emptied renew its pages. Passing the paths as
    // UTF-16 keeps characters outside the local code page.
    std::filesystem::rename(std::filesystem::path(temporary.toStdU16String()), std::filesystem::path(path.toStdU16String()), error);
    if (error) {
        QFile::remove(temporary);
        return makeError(ErrorKind::Io,
                         QStringLiteral("Cannot create file \"%1\". %2").arg(path, QString::fromStdString(error.message())));
    }
    return {};
}

// Writes pages on a few threads while the next ones are made: creating and
// renaming thousands of small files waits on the file system far more than
// it computes. The first failure is kept and reported by finish().
class PageWriter {
public:
    PageWriter() { m_pool.setMaxThreadCount(8); }
    // Queued tasks use this object's mutex and failure slot, so they must all have ended before
    // the members go away. This also covers the early returns in run() that leave without calling
    // finish().
    ~PageWriter() { m_pool.waitForDone(); }
    void write(const QString &path, const QString &text)
    {
        {
            QMutexLocker lock(&m_mutex);
            // Once a write has failed, further pages are dropped here without being queued. Tasks
            // queued earlier still run to their end.
            if (m_failed)
                return;
        }
        // The path and the text are captured by value because the caller's strings, often
        // temporaries, may be gone when the task starts. QString shares its data, so the capture
        // does not duplicate the page.
        m_pool.start([this, path, bytes = text] {
            auto written = writePage(path, bytes);
            if (!written) {
                QMutexLocker lock(&m_mutex);
                // Several tasks can fail at nearly the same time; only the first one to get the
                // lock is recorded.
                if (!m_failed)
                    m_failed = written.failure();
            }
        });
    }
    // Waits for the queued pages and then gives the first failure, if there was one. Without the
    // wait, a page still being written could fail after success was reported.
    Result<void> finish()
    {
        m_pool.waitForDone();
        QMutexLocker lock(&m_mutex);
        if (m_failed)
            return *m_failed;
        return {};
    }
    // Gives the state so far without waiting, so it can turn true several pages after the one that
    // failed. It serves to stop early, while finish() gives the final word.
    bool failed()
    {
        QMutexLocker lock(&m_mutex);
        return m_failed.has_value();
    }

private:
    QThreadPool m_pool;
    QMutex m_mutex;
    // Empty as long as no finished write has failed. Both the writer threads and the calling
    // thread touch it, so every access holds m_mutex.
    std::optional<Error> m_failed;
};

// Copies the files of `from` into `to`, sub-folders alike; existing files stay.
Result<void> copyTree(const QString &from, const QString &to)
{
    // A source folder that does not exist counts as nothing to copy, not as an error.
    QDir source(from);
    if (!source.exists())
        return {};
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The path below the source is repeated below the target: with from "/p/UserData" and to
        // "/w", the file "/p/UserData/img/a.gif" goes to "/w/img/a.gif".
        const QString target = QDir(to).filePath(source.relativeFilePath(path));
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return makeError(ErrorKind::Io, QStringLiteral("Cannot create folder %1").arg(target));
        } else if (!QFileInfo::exists(target)) {
            // The parent folder is made here too, so copying a file does not depend on the
            // iterator having delivered its folder first.
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(path, target);
        }
    }
    return {};
}

// Removes what is in the folder but keeps the folder itself. A symbolic link to a folder is
// removed as a link, so the files it points to stay. The first entry that cannot be removed ends
// the work, and what was removed before it is gone.
Result<void> emptyFolder(const QString &folder)
{
    QDir dir(folder);
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(entry.absoluteFilePath()).removeRecursively()
                                                                  : QFile::remove(entry.absoluteFilePath());
        if (!removed)
            return makeError(ErrorKind::Io, QStringLiteral("Cannot remove %1").arg(entry.absoluteFilePath()));
    }
    return {};
}

// Counts the lines that are not empty: "A\r\n\r\nB\r\n" becomes "A\n\nB\n" and gives 2. A file
// that cannot be opened gives 0.
int lineCount(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return int(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

QString canonical(const QString &path)
{
    // canonicalFilePath() resolves links and ".." but returns an empty string for a path that does
    // not exist. The cleaned absolute path then takes its place, so two missing folders do not
    // compare equal as empty strings.
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
}

} // namespace

QString PublishSummary::text() const
{
    // Each count is filled in before its folder, so a percent sign in a folder name is not taken
    // for a placeholder.
    return QStringLiteral("There were %1 Hot Tips converted into web pages and saved to  %2.").arg(tipCount).arg(pageFolder)
           + kCrLf + kCrLf
           + QStringLiteral("There were %1 attachments copied and saved to %2.").arg(attachmentCount).arg(attachFolder)
           + kCrLf + kCrLf + QStringLiteral("The Hot Tips web pages are named <TipID>.htm.") + kCrLf + kCrLf
           + QStringLiteral("The index pages for index by Tip ID and Description are named 0indexA<page #>.htm and "
                            "0indexB<page #>.htm, respectively.");
}

PublishRun::PublishRun(std::shared_ptr<db::Connection> connection, QString programFolder, QString serverFolder,
                       prompt::Prompter &prompter, Progress progress)
    : m_connection(std::move(connection)), m_programFolder(std::move(programFolder)),
      m_serverFolder(std::move(serverFolder)), m_prompter(prompter), m_progress(std::move(progress))
{
}

void PublishRun::progress(const QString &status, int value, int maximum)
{
    // The callback is optional. run() sends a status alone, with -1 for both numbers, or a
    // position with an empty status, or both together, so a receiver has to cope with each form.
    if (m_progress)
        m_progress(status, value, maximum);
}

// A typed link is returned exactly as it stands, with no slash added. Otherwise the prefix is the
// relative way with a closing slash: pages in "/s/Publish/WebPages" and attachments in
// "/s/Publish/Attachments" give "../Attachments/". When both are the same folder the prefix is
// empty and a link is relative to the page itself.
QString PublishRun::linkPrefix(const PublishSettings &settings)
{
    if (settings.specifyLink)
        return settings.attachLink;
    const QString relative = QDir(settings.htmlFolder).relativeFilePath(settings.attachFolder);
    if (relative.isEmpty() || relative == QLatin1String("."))
        return QString();
    return relative + QLatin1Char('/');
}

// Compares resolved paths, so a link or a ".." does not hide that two names mean the same folder.
// The user's home folder is refused as well.
bool PublishRun::mayEmpty(const QString &folder) const
{
    const QString target = canonical(folder);
    if (target == QLatin1String("/") || target == canonical(QDir::homePath()) || target == canonical(m_programFolder))
        return false;
    const QString server = canonical(m_serverFolder);
    // The added slash limits the match to real parents. With the server in "/srv/kv", the target
    // "/srv" is refused and "/srv/k" is not taken for a parent. "/srv/kv/Publish/WebPages" lies
    // below the server folder and may be emptied.
    return !(server == target || server.startsWith(target + QLatin1Char('/')));
}

// Only reports what went wrong; the caller decides how much it matters. run() stops when a
// template cannot be read, but goes on with defaults without the prompts or the exclusion list.
Result<QString> PublishRun::readProgramFile(const QString &relative) const
{
    const auto path = fs::defaultFileResolver().find(m_programFolder, relative);
    if (!path)
        return makeError(ErrorKind::NotFound, QStringLiteral("Cannot open file \"%1\".").arg(QDir(m_programFolder).filePath(relative)));
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(ErrorKind::Io, QStringLiteral("Cannot open file \"%1\". %2").arg(*path, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

Result<PublishSummary> PublishRun::run(const PublishSettings &settings)
{
    bool ok = false;
    // The number is checked before anything is written or removed, so a bad entry such as "abc" or
    // an empty field leaves the settings file and the folders as they were.
    const int tipsPerPage = settings.tipsPerPage.trimmed().toInt(&ok);
    if (!ok)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("'%1' is not a valid integer value").arg(settings.tipsPerPage));
    if (tipsPerPage <= 0)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("Tips per page must be at least 1."));
    // The settings are stored ahead of the question below, so they are kept even when the run
    // stops later.
    if (auto written = settings.write(m_programFolder); !written)
        return written.failure();

    const QString pageFolder = settings.htmlFolder;
    const QString attachFolder = settings.attachFolder;
    QDir pages(pageFolder);
    // Hidden and system entries count here because emptyFolder() removes them too. Otherwise a
    // folder holding only such files would be passed over without a question.
    if (pages.exists() && !pages.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const auto answer = m_prompter.message(
            prompt::Kind::Warning, QStringLiteral("KvTipPublisher"),
            QStringLiteral("Remove all files and sub-directories from the %1 folder before creating hot tips files?").arg(pageFolder),
            prompt::Buttons::YesNo);
        // With any other answer the run goes on in the filled folder, and new pages replace old
        // ones of the same name.
        if (answer == prompt::Answer::Yes) {
            // A refused folder ends the run before a single file is touched.
            if (!mayEmpty(pageFolder))
                return makeError(ErrorKind::Refused,
                                 QStringLiteral("The folder %1 holds the installation and is not emptied.").arg(pageFolder));
            progress(QStringLiteral("Progress: Deleting old files"));
            if (auto emptied = emptyFolder(pageFolder); !emptied)
                return emptied.failure();
        }
    }
    // This comes after the emptying because the attachment folder may lie inside the page folder
    // and have just been removed with it. mkpath() also succeeds for a folder that already exists.
    if (!QDir().mkpath(attachFolder) || !QDir().mkpath(pageFolder))
        return makeError(ErrorKind::Io, QStringLiteral("Cannot create the folders %1 and %2.").arg(attachFolder, pageFolder));

    progress(QStringLiteral("Progress: Copying UserData"));
    const auto userData = fs::defaultFileResolver().find(m_programFolder, QStringLiteral("UserData"));
    // Copied before any page is written. Files already in the page folder win over those of
    // UserData, while a page made later replaces a copied file of the same name.
    if (userData)
        if (auto copied = copyTree(*userData, pageFolder); !copied)
            return copied.failure();

    // The templates and texts the pages are made from.
    auto pageTemplate = readProgramFile(QStringLiteral("templates/pagetemplate.htm"));
    if (!pageTemplate)
        return pageTemplate.failure();
    auto searchForm = readProgramFile(QStringLiteral("templates/search.inc"));
    if (!searchForm)
        return searchForm.failure();
    auto searchScript = readProgramFile(QStringLiteral("templates/searchscript.inc"));
    if (!searchScript)
        return searchScript.failure();
    QString promptText = QStringLiteral("TEXT"), promptKeywords = QStringLiteral("KEYWORDS");
    if (auto prompts = readProgramFile(QStringLiteral("prompts.txt")); prompts) {
        for (QString line : prompts->split(QLatin1Char('\n'))) {
            line = line.trimmed();
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq < 0)
                continue;
            // The name is trimmed but the value keeps a space after the equals sign: "Text =
            // Words" gives the name "Text" and the value " Words". An empty value leaves the
            // default standing, and the last filled line for a name wins.
            const QString name = line.left(eq).trimmed(), value = line.mid(eq + 1);
            if (name.compare(QLatin1String("text"), Qt::CaseInsensitive) == 0 && !value.isEmpty())
                promptText = value;
            else if (name.compare(QLatin1String("keywords"), Qt::CaseInsensitive) == 0 && !value.isEmpty())
                promptKeywords = value;
        }
    }
    QStringList excluded;
    if (auto text = readProgramFile(QStringLiteral("Excluded.txt")); text)
        for (const QString &line : text->split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                excluded << line.trimmed();

    // The tags; a missing tag file stops the run.
    TagList tips, attachments;
    const QString tipsFile = QDir(m_programFolder).filePath(QStringLiteral("HotTips.txt"));
    const QString attachFile = QDir(m_programFolder).filePath(QStringLiteral("HTAttach.txt"));
    // TagList::load() takes a missing file for an empty list, so existence has to be tested here
    // for the run to stop.
    for (const QString &path : {tipsFile, attachFile})
        if (!QFileInfo::exists(path))
            return makeError(ErrorKind::NotFound, QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(path));
    if (auto r = tips.load(tipsFile); !r)
        return r.failure();
    if (auto r = attachments.load(attachFile); !r)
        return r.failure();

    // Every tip and keyword in one read each.
    auto rs = m_connection->query(QStringLiteral("SELECT HOTTIPS_ID, TIPID, TIPDESC, TIPMEMO FROM HOTTIPS ORDER BY HOTTIPS_ID"));
    if (!rs)
        return rs.failure();
    auto keys = m_connection->query(QStringLiteral("SELECT HOTTIPS_ID, KEYWORD FROM HTKEYS ORDER BY HTKEYS_ID"));
    if (!keys)
        return keys.failure();
    // Keyed by HOTTIPS_ID, the number that joins the two tables, while the tips below are keyed by
    // their TIPID, which is what the tag file holds.
    QHash<qint64, QStringList> keywordsOf;
    for ((*keys)->first(); !(*keys)->eof(); (*keys)->next())
        keywordsOf[(*keys)->value(0).toLongLong()] << (*keys)->value(1).toString();
    QHash<QString, ListedTip> found;
    for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
        const QString id = (*rs)->value(1).toString();
        // When several rows share a TIPID, the one with the lowest HOTTIPS_ID is used, since the
        // query sorts by that number.
        if (found.contains(id))
            continue;
        ListedTip tip;
        tip.tipId = id;
        tip.description = (*rs)->value(2).toString();
        tip.memo = (*rs)->value(3).toString();
        tip.keywords = keywordsOf.value((*rs)->value(0).toLongLong()).join(QLatin1Char(' '));
        found.insert(id, tip);
    }
    QHash<QString, QStringList> attachmentKeys;
    // An attachment tag reads tip id, name and path, parted by bars. "T1|a.pdf|C:\docs\a.pdf" is
    // filed under "T1", which spares a search through all tags for each tip.
    for (const QString &key : attachments.entries())
        attachmentKeys[key.section(QLatin1Char('|'), 0, 0)] << key;

    const QString prefix = linkPrefix(settings);
    // Every page has its title; a tip page also its text's style sheet in the head.
    const auto fillPage = [&](const QString &body, const QString &onload, const QString &title, const QString &head = {}) {
        // Only the title is escaped here. Body, onload and head go in as finished markup, so their
        // makers must have escaped any plain text in them.
        return fillTemplate(*pageTemplate, {{QStringLiteral("BODY"), body},
                                            {QStringLiteral("BODYONLOAD"), onload},
                                            {QStringLiteral("TITLE"), htmlEscape(title)},
                                            {QStringLiteral("HEAD"), head}});
    };
    PublishSummary summary;
    PageWriter writer;
    QList<ListedTip> listed;
    const QStringList tagged = tips.entries();
    for (int i = 0; i < tagged.size(); ++i) {
        const QString &tipId = tagged[i];
        QList<AttachmentLink> links;
        progress(QStringLiteral("Progress: Copying Attachments"));
        for (const QString &key : attachmentKeys.value(tipId)) {
            const QString name = key.section(QLatin1Char('|'), 1, 1);
            // Taking everything from the third part on keeps a path whole even if it contains a
            // bar itself.
            const QString path = key.section(QLatin1Char('|'), 2);
            const QString link = attachmentLink(path, prefix);
            links << AttachmentLink{name, link};
            if (link == path)
                continue; // a web address: nothing to copy
            // Without a mapper only the separators change: "docs\a.pdf" becomes "docs/a.pdf".
            const QString local = m_mapPath ? m_mapPath(path) : QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
            const QString target = QDir(attachFolder).filePath(attachmentFileName(path));
            if (!QFileInfo::exists(target))
                QFile::copy(local, target); // a file that cannot be copied is passed over
        }
        progress(QString(), i + 1, int(tagged.size()));
        auto it = found.constFind(tipId);
        // A tag whose tip is not in the database gets no page, but its attachments have been
        // handled and the progress bar has moved on.
        if (it == found.constEnd())
            continue;
        ListedTip tip = *it;
        // The position counts in the full tag list, not among the tips found, because scriptData()
        // is given that full list. With A, B and C tagged and B missing from the database, C keeps
        // position 2.
        tip.position = i;
        const ExportedTip exported = exportTipText(tip.tipId, tip.memo);
        const QString page = fillPage(tipPageBody(tip.tipId, tip.description, exported, links), QString(), exported.title,
                                      exported.head);
        writer.write(QDir(pageFolder).filePath(tipFileName(tip.tipId) + QStringLiteral(".htm")), page);
        // Ends the run without composing the remaining pages. finish() first waits for the tasks
        // still running, and it surely holds an error here.
        if (writer.failed())
            return writer.finish().failure();
        // Counts pages handed over, not yet written. The number still holds in the returned
        // summary, because a write failure makes the run return an error instead.
        ++summary.pagesWritten;
        progress(QStringLiteral("Progress: Converting Hot Tips"));
        listed << tip;
    }

    // Search pages, then the index by tip id, then by description.
    progress(QStringLiteral("Progress: Collecting Keywords"), 0, int(listed.size()));
    const QString exclusion = exclusionText(excluded);
    // Both indexes use the same exclusion text and positions; they differ only in being fed the
    // keywords or the plain text of the memo.
    WordIndex keywordIndex(exclusion), textIndex(exclusion);
    for (int i = 0; i < listed.size(); ++i) {
        keywordIndex.addText(listed[i].keywords, listed[i].position);
        textIndex.addText(tipPlainText(listed[i].memo), listed[i].position);
        progress(QString(), i + 1, int(listed.size()));
    }
    progress(QStringLiteral("Progress: Creating Index Pages"));
    const QString table = resultTable(listed);
    const QString onload = QStringLiteral("onload=\"initsearch();\" language=\"jscript\"");
    // The indexes are passed by pointer, so the tuples do not copy them.
    for (const auto &[index, prompt, file, title] :
         {std::tuple{&keywordIndex, promptKeywords, QStringLiteral("0indexC.htm"), QStringLiteral("Keyword Search")},
          std::tuple{&textIndex, promptText, QStringLiteral("0indexD.htm"), QStringLiteral("Text Search")}}) {
        const QString script = fillTemplate(*searchScript, {{QStringLiteral("SEARCHKEYWORDS"), scriptData(tagged, *index)}});
        const QString form = fillTemplate(*searchForm, {{QStringLiteral("KEYWORDORTEXT"), htmlEscape(prompt)}});
        writer.write(QDir(pageFolder).filePath(file), fillPage(script + kCrLf + form + table, onload, title) + kCrLf);
    }
    // The first index needs no sorting: listed follows the tag list, which is kept in order of tip
    // id. Only the second one is put into another order.
    for (const auto &[prefixName, order, title] :
         {std::tuple{QStringLiteral("0indexA"), listed, QStringLiteral("Index by Tip ID")},
          std::tuple{QStringLiteral("0indexB"), byDescription(listed), QStringLiteral("Index by Description")}}) {
        const QList<IndexPage> pagesOfIndex = indexPages(prefixName, order, tipsPerPage, settings.formatString);
        // Page numbers in the title start at 1, so the first of three pages is called "Index by
        // Tip ID - Page 1 of 3".
        for (int k = 0; k < pagesOfIndex.size(); ++k) {
            const IndexPage &p = pagesOfIndex[k];
            writer.write(QDir(pageFolder).filePath(p.fileName),
                         fillPage(p.body, QString(), QStringLiteral("%1 - Page %2 of %3").arg(title).arg(k + 1).arg(pagesOfIndex.size()))
                             + kCrLf);
        }
    }
    // The last pages may still be in the queue, so their failures can only be known after this
    // wait.
    if (auto written = writer.finish(); !written)
        return written.failure();
    progress(QStringLiteral("Progress: Done"));
    QDir().mkpath(QDir(m_serverFolder).filePath(QStringLiteral("Publish/UserData")));

    summary.tipCount = lineCount(tipsFile);
    summary.attachmentCount = lineCount(attachFile);
    summary.pageFolder = pageFolder;
    summary.attachFolder = attachFolder;
    return summary;
}

} // namespace kv::tippublisher
