// Publishing over FTP against a real pyftpdlib server on 127.0.0.1: the first
// publication, a wrong password, and a connection dropped in the middle of an
// upload that the next run repairs.

#include "statusfixture.h"

#include <generator/sitekeys.h>

#include <peers/peerprocess.h>
#include <publish/ftpclient.h>
#include <publish/publishedlist.h>
#include <status/settings/statuspasswords.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

using namespace kvtest;
using kv::status::RunStatusGeneration;

namespace {

// Runs the Python FTP server as a child process for one test. The port and home folder have
// meaning only after start(), and everything the server prints gathers in one text that the tests
// search for its marker words.
struct FtpPeer {
    kvtest::peers::PeerProcess process;
    quint16 port = 0;
    QString home;

    // Returns true only once the server has printed READY. It returns false when the process
    // cannot be started, when it ends early, or when 20 seconds pass, so callers assert on it
    // before they use the port.
    bool start(const QString &folder, const QString &password, int dropAt = 0, const QStringList &more = {})
    {
        home = folder;
        QDir().mkpath(home);
        // The port is chosen here and handed to the server on its command line, so the tests can
        // build the client's address from this field without parsing the server's output.
        port = kvtest::peers::freeLocalPort();
        QStringList args{QStringLiteral(KV_STATUS_TEST_DIR "/ftp_peer.py"), QStringLiteral("--port"), QString::number(port),
                         QStringLiteral("--home"), home, QStringLiteral("--password"), password};
        // With 0 the option is left out altogether, and the server gets no upload number at which
        // to cut the connection.
        if (dropAt > 0)
            args << QStringLiteral("--drop-at") << QString::number(dropAt);
        args << more;
        if (!process.start(QStringLiteral("/usr/bin/python3"), args, 600, home))
            return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            // output() itself waits up to 200 ms for new text, which is why the loop has no sleep.
            // The text is read before the process state is looked at, so a message printed just
            // before an early exit is still kept for the failure report.
            if (output().contains(QStringLiteral("READY")))
                return true;
            if (process.process()->state() == QProcess::NotRunning)
                break;
        }
        return false;
    }
    // What the server printed so far.
    QString output()
    {
        process.process()->waitForReadyRead(200);
        // readAll() empties the pipe, so each piece is appended and the whole text returned. A
        // marker that arrives split over two reads is still found, and one seen in an earlier call
        // is not lost.
        m_seen += QString::fromUtf8(process.process()->readAll());
        return m_seen;
    }
    // Grows for the life of the server and is never cleared, so finding a word here shows that it
    // was printed at some time, not that the latest run caused it.
    QString m_seen;
};

// Points the publish location at the local server and saves the settings. The save matters:
// RunStatusGeneration is given only the environment, not this settings object. Call it again
// before a run that needs another password.
void useFtp(StatusServer &s, TXMLParser &settings, quint16 port, const QString &password)
{
    TXMLElement *location = settings.GetElement(QStringLiteral("publishlocation"));
    auto &a = location->Attributes();
    a.SetValue(QStringLiteral("mode"), QStringLiteral("FTP"));
    a.SetValue(QStringLiteral("folder"), QString());
    a.SetValue(QStringLiteral("ftpserver"), QStringLiteral("127.0.0.1:%1").arg(port));
    a.SetValue(QStringLiteral("ftpuser"), QStringLiteral("publisher"));
    // The settings hold the password in encoded form, so callers pass plain text and it is encoded
    // here.
    a.SetValue(QStringLiteral("ftppassword"), *kv::status::encodeHexPassword(password));
    a.SetValue(QStringLiteral("ftpdirectory"), QStringLiteral("status"));
    s.saveSettings(settings);
}

// An unreadable or missing file gives the same empty result as an empty file. Equal bytes
// therefore show that a file arrived only when its presence is checked as well.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file of the build folder is on the server with the same bytes, and the
// server's list names exactly them.
void expectSiteMatchesBuild(const QString &serverFolder, const QString &build)
{
    const QStringList built = QDir(build).entryList(QDir::Files, QDir::Name);
    QStringList onServer = QDir(serverFolder).entryList(QDir::Files, QDir::Name);
    // The server holds its list of published files beside the site, while the build folder is
    // expected not to. Left in, that one extra name would make the comparison fail.
    onServer.removeAll(kv::status::publishedListName());
    EXPECT_EQ(onServer, built);
    for (const QString &name : built)
        EXPECT_EQ(fileBytes(serverFolder + QLatin1Char('/') + name), fileBytes(build + QLatin1Char('/') + name)) << name.toStdString();
    QStringList listed = kv::status::decompressPublishedList(fileBytes(serverFolder + QStringLiteral("/qnkvispfl.dat")));
    // The build names were read in name order, so the list is sorted too: its contents are
    // checked, not the order in which it was written.
    listed.sort();
    EXPECT_EQ(listed, built);
}

// Turns a PDF into text, with "-" sending the result to standard output and -layout keeping words
// of one printed line together. If the tool fails the text is empty, so a check that something is
// absent needs a check beside it that something else is present.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Three runs share one server and one site folder, and their order counts. The run with the wrong
// password sends no file, so the 7th upload falls in the second run, and the third starts from the
// damaged site that the second left.
TEST(StatusFtp, PublishesRefusesAWrongPasswordAndRepairsADroppedUpload)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    FtpPeer peer;
    const QString home = s.dir.filePath(QStringLiteral("ftp"));
    QDir().mkpath(home + QStringLiteral("/status"));
    // A file of someone else's in the directory: the publisher never touches it.
    {
        QFile other(home + QStringLiteral("/status/keep-me.txt"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("not ours");
    }
    ASSERT_TRUE(peer.start(home, QStringLiteral("ftp-secret"), 7)) << peer.output().toStdString();
    auto settings = s.defaultSettings();
    const QString build = s.rootDir + QStringLiteral("build");

    // A wrong password: the FTP step fails, the report says why, nothing is sent.
    useFtp(s, *settings, peer.port, QStringLiteral("wrong"));
    {
        QStringList errors;
        RecordingStatus status;
        kv::status::TWorkThread *seen = nullptr;
        (void)seen;
        EXPECT_FALSE(RunStatusGeneration(s.environment(&errors), status));
        // This must stop the test on failure, because last() may not be called on an empty list.
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_EQ(errors.last(), QStringLiteral("Unable to logon"));
        EXPECT_FALSE(QFile::exists(home + QStringLiteral("/status/searchinquiry.htm")));
        // The report's FTP page quotes the transcript with the password hidden.
        const QString report = pdfText(s.rootDir + QStringLiteral("StatusGenReport.pdf"));
        EXPECT_TRUE(report.contains(QStringLiteral("FTP Publishing Report"))) << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral(">> USER publisher")));
        EXPECT_TRUE(report.contains(QStringLiteral(">> PASS *****")));
        EXPECT_TRUE(report.contains(QStringLiteral("Error Unable to logon")));
        EXPECT_FALSE(report.contains(QStringLiteral("PASS wrong")));
    }

    // The connection drops in the middle of the 7th upload.
    useFtp(s, *settings, peer.port, QStringLiteral("ftp-secret"));
    {
        RecordingStatus status;
        EXPECT_FALSE(RunStatusGeneration(s.environment(nullptr), status));
        const QString said = peer.output();
        EXPECT_TRUE(said.contains(QStringLiteral("DROPPED"))) << said.toStdString();
        // Every other file arrived, and the list names them all, the cut one too.
        QStringList listed = kv::status::decompressPublishedList(fileBytes(home + QStringLiteral("/status/qnkvispfl.dat")));
        // Equal counts are enough to show that the cut file is still listed; which names they are
        // is checked after the repairing run.
        EXPECT_EQ(listed.size(), QDir(build).entryList(QDir::Files).size());
        // The failed upload is counted and reported as a failure.
        const QString report = pdfText(s.rootDir + QStringLiteral("StatusGenReport.pdf"));
        EXPECT_TRUE(report.contains(QStringLiteral("could not be deleted or published."))) << report.toStdString();
    }

    // The next run deletes what the list names and uploads the whole site again.
    {
        RecordingStatus status;
        EXPECT_TRUE(RunStatusGeneration(s.environment(nullptr), status)) << status.work.join(QLatin1Char('\n')).toStdString();
        QStringList serverFiles = QDir(home + QStringLiteral("/status")).entryList(QDir::Files, QDir::Name);
        // Exactly one removal does two jobs: it proves that the foreign file survived all the
        // runs, and it takes the name out before the folder is compared with the build.
        EXPECT_TRUE(serverFiles.removeAll(QStringLiteral("keep-me.txt")) == 1);
        // The comparison expects a folder with nothing but the site and its list, so those files
        // are copied to one without keep-me.txt. The list is still among the copied names, and the
        // comparison reads it there.
        const QString copy = s.dir.filePath(QStringLiteral("ftp-copy"));
        QDir().mkpath(copy);
        for (const QString &f : serverFiles)
            QFile::copy(home + QStringLiteral("/status/") + f, copy + QLatin1Char('/') + f);
        expectSiteMatchesBuild(copy, build);
        // Only the end of the line is matched, since the number before it depends on how many
        // pages the site has.
        EXPECT_TRUE(std::any_of(status.lines.begin(), status.lines.end(),
                                [](const QString &l) { return l.contains(QStringLiteral("previously published files.")); }));
    }
}

// Of the four listed names, three hold a slash and must be skipped; only old-page.htm is deleted,
// hence the expected count of 1. Skipped names do not count as failures, so the run still
// succeeds.
TEST(StatusFtp, NamesWithAFolderPartInTheServerListAreNeverDeleted)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    FtpPeer peer;
    const QString home = s.dir.filePath(QStringLiteral("ftp"));
    QDir().mkpath(home + QStringLiteral("/status/sub"));
    // Folders must exist before this is called, since opening a file does not create them. A
    // failed assertion inside returns from the lambda only, so the test itself goes on.
    auto put = [&](const QString &relative, const QByteArray &bytes) {
        QFile f(home + QLatin1Char('/') + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    put(QStringLiteral("outside.txt"), "the account's own file");
    put(QStringLiteral("status/sub/page.htm"), "a sub-folder's page");
    put(QStringLiteral("status/old-page.htm"), "published last time");
    // A list that reaches outside the site's directory (saved as a foreign
    // server could have left it).
    put(QStringLiteral("status/qnkvispfl.dat"),
        kv::status::compressPublishedList({QStringLiteral("../outside.txt"), QStringLiteral("sub/page.htm"),
                                           QStringLiteral("/etc/hostname"), QStringLiteral("old-page.htm")}));
    ASSERT_TRUE(peer.start(home, QStringLiteral("ftp-secret")));
    auto settings = s.defaultSettings();
    useFtp(s, *settings, peer.port, QStringLiteral("ftp-secret"));
    RecordingStatus status;
    EXPECT_TRUE(RunStatusGeneration(s.environment(nullptr), status));
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/outside.txt")));
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/status/sub/page.htm")));
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("/status/old-page.htm")));
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/status/searchinquiry.htm")));
    // contains() on a string list compares whole entries, so the leading space and the final full
    // stop belong to the expected text.
    EXPECT_TRUE(status.lines.contains(QStringLiteral(" Deleted 1 previously published files.")));
}

TEST(StatusFtp, ADroppedUploadIsNotPublishedAndWithdrawnPagesLeaveTheServer)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    const auto sample = s.sampleInquiry();
    // An empty number would empty the later searches of meaning: looking for the number followed
    // by a space would match any space in the report.
    ASSERT_FALSE(sample.number.isEmpty());
    const QString samplePage = QStringLiteral("inq") + sample.key + QStringLiteral(".htm");
    const QString home = s.dir.filePath(QStringLiteral("ftp"));
    const QString dir = home + QStringLiteral("/status/");
    QDir().mkpath(dir);
    auto put = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // Last time's list: a file already gone (the server answers 550), one the
    // server refuses to delete, and a withdrawn page that must go.
    put(QStringLiteral("refused.htm"), "kept by the server");
    put(QStringLiteral("withdrawn.htm"), "a page of last time");
    put(QStringLiteral("qnkvispfl.dat"),
        kv::status::compressPublishedList({QStringLiteral("gone-already.htm"), QStringLiteral("refused.htm"), QStringLiteral("withdrawn.htm")}));
    FtpPeer peer;
    // The 0 turns off dropping by count; the upload to cut is named instead, so the test knows
    // which inquiry must be reported as not published.
    ASSERT_TRUE(peer.start(home, QStringLiteral("ftp-secret"), 0,
                           {QStringLiteral("--drop-name"), samplePage, QStringLiteral("--refuse-delete"), QStringLiteral("refused.htm")}))
        << peer.output().toStdString();
    auto settings = s.defaultSettings();
    useFtp(s, *settings, peer.port, QStringLiteral("ftp-secret"));
    {
        RecordingStatus status;
        EXPECT_FALSE(RunStatusGeneration(s.environment(nullptr), status));
        const QString said = peer.output();
        EXPECT_TRUE(said.contains(QStringLiteral("DROPPED ") + samplePage)) << said.toStdString();
        // Deletes after a failed one still reach their files.
        EXPECT_FALSE(QFile::exists(dir + QStringLiteral("withdrawn.htm")));
        EXPECT_TRUE(QFile::exists(dir + QStringLiteral("refused.htm")));
        const QString report = pdfText(s.rootDir + QStringLiteral("StatusGenReport.pdf"));
        // Three names were listed but only one is counted: gone-already.htm was missing from the
        // start, withdrawn.htm was deleted, and refused.htm alone is still there.
        EXPECT_TRUE(status.lines.contains(QStringLiteral(" 1 withdrawn files could not be deleted and are still online: refused.htm")))
            << status.lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("are still online: refused.htm"))) << report.toStdString();
        // The inquiry whose page did not arrive is not listed as published.
        const QString published = report.left(report.indexOf(QStringLiteral("Inquiries not published:")));
        EXPECT_TRUE(report.contains(QStringLiteral("Inquiries not published:")));
        EXPECT_TRUE(report.contains(sample.number + QStringLiteral(": its page could not be uploaded"))) << report.toStdString();
        // The added space keeps the number from matching the start of a longer one, as 12 would in
        // 123.
        EXPECT_FALSE(published.contains(sample.number + QLatin1Char(' '))) << published.toStdString();
        // The list keeps the page the server would not delete, for next time.
        EXPECT_TRUE(kv::status::decompressPublishedList(fileBytes(dir + QStringLiteral("qnkvispfl.dat")))
                        .contains(QStringLiteral("refused.htm")));
    }
    // Next run: one more inquiry withdrawn; its page leaves the server, the
    // dropped page arrives whole.
    const QString other = QStringLiteral("inq") + kv::status::inquiryKey(s.markupInquiry, QStringLiteral("Smith & <Sons>")) + QStringLiteral(".htm");
    // The page must be on the server before its inquiry is deleted; otherwise its absence after
    // the run would prove nothing.
    ASSERT_TRUE(QFile::exists(dir + other));
    ASSERT_TRUE(s.db->execute(QStringLiteral("delete from INQUIRY where INQNO = :n"), {{QStringLiteral(":n"), s.markupInquiry}}));
    {
        RecordingStatus status;
        EXPECT_FALSE(RunStatusGeneration(s.environment(nullptr), status)); // refused.htm still fails
        EXPECT_FALSE(QFile::exists(dir + other));
        EXPECT_EQ(fileBytes(dir + samplePage), fileBytes(s.rootDir + QStringLiteral("build/") + samplePage));
        const QString report = pdfText(s.rootDir + QStringLiteral("StatusGenReport.pdf"));
        EXPECT_FALSE(report.contains(QStringLiteral("Inquiries not published:"))) << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("still online: refused.htm")));
    }
}

TEST(StatusFtp, AServerThatSendsWithoutEndIsStoppedAtTheLimit)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    const QString home = s.dir.filePath(QStringLiteral("ftp"));
    QDir().mkpath(home + QStringLiteral("/status"));
    {
        QFile list(home + QStringLiteral("/status/qnkvispfl.dat"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(kv::status::compressPublishedList({QStringLiteral("old.htm")}));
    }
    FtpPeer peer;
    ASSERT_TRUE(peer.start(home, QStringLiteral("ftp-secret"), 0, {QStringLiteral("--endless"), QStringLiteral("qnkvispfl.dat")}));
    // The client alone, with a small limit.
    kv::status::FtpClient::Target target;
    target.server = QStringLiteral("127.0.0.1:%1").arg(peer.port);
    target.user = QStringLiteral("publisher");
    target.password = QStringLiteral("ftp-secret");
    target.directory = QStringLiteral("status");
    // 1024 * 1024 is 1048576, the figure expected in the error message below, so the two must be
    // changed together.
    target.downloadLimit = 1024 * 1024;
    kv::status::FtpClient ftp(target, {});
    ASSERT_TRUE(ftp.login());
    QElapsedTimer timer;
    timer.start();
    auto data = ftp.retrieve(QStringLiteral("qnkvispfl.dat"));
    // The checks that follow read the error, which is there only when the retrieval failed, so the
    // test stops here if it succeeded.
    ASSERT_FALSE(data);
    EXPECT_TRUE(data.failedWith(kv::ErrorKind::InvalidInput)) << data.error().toStdString();
    EXPECT_TRUE(data.error().contains(QStringLiteral("more than 1048576 bytes"))) << data.error().toStdString();
    // The server never ends the transfer by itself, so the time bound shows that the client broke
    // off soon after passing its limit.
    EXPECT_LT(timer.elapsed(), 20000);
    ftp.quit();

    // A whole run: the FTP step fails at the list and says why; nothing is deleted.
    auto settings = s.defaultSettings();
    // The whole run builds its own client from the saved settings, and no download limit is set
    // here, so the small one above does not apply to it.
    useFtp(s, *settings, peer.port, QStringLiteral("ftp-secret"));
    RecordingStatus status;
    EXPECT_FALSE(RunStatusGeneration(s.environment(nullptr), status));
    const QString report = pdfText(s.rootDir + QStringLiteral("StatusGenReport.pdf"));
    EXPECT_TRUE(report.contains(QStringLiteral("retrieving last published"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("the transfer was stopped"))) << report.toStdString();
    EXPECT_TRUE(peer.output().contains(QStringLiteral("ENDLESS")));
}
