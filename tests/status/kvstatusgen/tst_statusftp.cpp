// Publishing over FTP against a real pyftpdlib server on 127.0.0.1: the first
// publication, a wrong password, and a connection dropped in the middle of an
// upload that the next run repairs.

#include "statusfixture.h"

#include <peers/peerprocess.h>
#include <publish/publishedlist.h>
#include <settings/statuspasswords.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

using namespace kvtest;
using kv::status::RunStatusGeneration;

namespace {

struct FtpPeer {
    kvtest::peers::PeerProcess process;
    quint16 port = 0;
    QString home;

    bool start(const QString &folder, const QString &password, int dropAt = 0)
    {
        home = folder;
        QDir().mkpath(home);
        port = kvtest::peers::freeLocalPort();
        QStringList args{QStringLiteral(KV_STATUS_TEST_DIR "/ftp_peer.py"), QStringLiteral("--port"), QString::number(port),
                         QStringLiteral("--home"), home, QStringLiteral("--password"), password};
        if (dropAt > 0)
            args << QStringLiteral("--drop-at") << QString::number(dropAt);
        if (!process.start(QStringLiteral("/usr/bin/python3"), args, 600, home))
            return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            process.collectOutput();
            if (process.output().contains(QStringLiteral("READY")))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
};

void useFtp(StatusServer &s, TXMLParser &settings, quint16 port, const QString &password)
{
    TXMLElement *location = settings.GetElement(QStringLiteral("publishlocation"));
    auto &a = location->Attributes();
    a.SetValue(QStringLiteral("mode"), QStringLiteral("FTP"));
    a.SetValue(QStringLiteral("folder"), QString());
    a.SetValue(QStringLiteral("ftpserver"), QStringLiteral("127.0.0.1:%1").arg(port));
    a.SetValue(QStringLiteral("ftpuser"), QStringLiteral("publisher"));
    a.SetValue(QStringLiteral("ftppassword"), *kv::status::encodeHexPassword(password));
    a.SetValue(QStringLiteral("ftpdirectory"), QStringLiteral("status"));
    s.saveSettings(settings);
}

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
    onServer.removeAll(kv::status::publishedListName());
    EXPECT_EQ(onServer, built);
    for (const QString &name : built)
        EXPECT_EQ(fileBytes(serverFolder + QLatin1Char('/') + name), fileBytes(build + QLatin1Char('/') + name)) << name.toStdString();
    QStringList listed = kv::status::decompressPublishedList(fileBytes(serverFolder + QStringLiteral("/qnkvispfl.dat")));
    listed.sort();
    EXPECT_EQ(listed, built);
}

} // namespace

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
    ASSERT_TRUE(peer.start(home, QStringLiteral("ftp-secret"), 7)) << peer.process.output().toStdString();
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
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_EQ(errors.last(), QStringLiteral("Unable to logon"));
        EXPECT_FALSE(QFile::exists(home + QStringLiteral("/status/searchinquiry.htm")));
        EXPECT_TRUE(QFile::exists(s.rootDir + QStringLiteral("StatusGenReport.pdf")));
    }

    // The connection drops in the middle of the 7th upload.
    useFtp(s, *settings, peer.port, QStringLiteral("ftp-secret"));
    {
        RecordingStatus status;
        EXPECT_FALSE(RunStatusGeneration(s.environment(nullptr), status));
        peer.process.collectOutput();
        EXPECT_TRUE(peer.process.output().contains(QStringLiteral("DROPPED"))) << peer.process.output().toStdString();
        // Every other file arrived, and the list names them all, the cut one too.
        QStringList listed = kv::status::decompressPublishedList(fileBytes(home + QStringLiteral("/status/qnkvispfl.dat")));
        EXPECT_EQ(listed.size(), QDir(build).entryList(QDir::Files).size());
    }

    // The next run deletes what the list names and uploads the whole site again.
    {
        RecordingStatus status;
        EXPECT_TRUE(RunStatusGeneration(s.environment(nullptr), status)) << status.work.join(QLatin1Char('\n')).toStdString();
        QStringList serverFiles = QDir(home + QStringLiteral("/status")).entryList(QDir::Files, QDir::Name);
        EXPECT_TRUE(serverFiles.removeAll(QStringLiteral("keep-me.txt")) == 1);
        const QString copy = s.dir.filePath(QStringLiteral("ftp-copy"));
        QDir().mkpath(copy);
        for (const QString &f : serverFiles)
            QFile::copy(home + QStringLiteral("/status/") + f, copy + QLatin1Char('/') + f);
        expectSiteMatchesBuild(copy, build);
        EXPECT_TRUE(std::any_of(status.lines.begin(), status.lines.end(),
                                [](const QString &l) { return l.contains(QStringLiteral("previously published files.")); }));
    }
}
