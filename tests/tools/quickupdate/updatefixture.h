#pragma once

#include <quickupdate/downloader.h>
#include <quickupdate/quickupdate.h>

#include <launcher/recordinglauncher.h>
#include <toolsfixture.h>

#include <QDateTime>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace kvtest::update {

// Records the commands the update runs, and runs them.
class RecordingRunner : public kv::quickupdate::CommandRunner {
public:
    struct Ran {
        QString program;
        QStringList arguments;
        QString workingFolder;
    };
    kv::Result<int> run(const QString &program, const QStringList &arguments, const QString &workingFolder) override
    {
        ran.append({program, arguments, workingFolder});
        return kv::quickupdate::ProcessCommandRunner().run(program, arguments, workingFolder);
    }
    QList<Ran> ran;
};

// The publisher's key pair (libsodium Ed25519).
struct KeyPair {
    QByteArray publicKey;
    QByteArray secretKey;
    static KeyPair generate();
};

// One item of an update list.
struct Item {
    QString key;
    QString group;   // SERVERDIR, INSTALLDIR, ...
    QString type;    // version, filedate, or anything else
    QString file;    // listed file name
    QByteArray content;
    QString version;
    QString date;    // listed day number text
    QString runafter;
    QString summary;
};

// An update server on 127.0.0.1 speaking HTTPS with a certificate made for the
// test (python3's http.server with ssl), and a server folder to update.
class QuickUpdateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Publishes the list (signed with `signer`, or unsigned when null) and the
    // files of `items` (each signed with `fileSigner`).
    void publish(const QList<Item> &items, const QString &listVersion = QString(), const KeyPair *signer = nullptr,
                 const KeyPair *fileSigner = nullptr);
    QString published(const QString &file) const; // path on the update server
    std::unique_ptr<kv::quickupdate::QuickUpdate> makeUpdate(bool trustTestCertificate = true);

    QString serverFile(const QString &relative) const { return server + relative; }
    void writeServerFile(const QString &relative, const QByteArray &content, const QDateTime &modified = {});
    QByteArray readServerFile(const QString &relative) const;
    QStringList requests() const;

    static QString certificate();
    static KeyPair &publisher();

    QTemporaryDir dir;
    qint64 sequence = 1; // the list's [system] SEQUENCE; 0: the list has none
    QString root;    // the update server's files
    QString server;  // the server folder, with '/'
    QString work;    // private folder of the downloads
    QProcess https;
    int port = 0;
    QDateTime now;
    std::unique_ptr<kv::quickupdate::HttpsDownloader> downloader;
    kv::launch::RecordingLauncher launcher;
    RecordingRunner runner;
};

// The day number text of a time, as the list writes it.
QString dayText(const QDateTime &time);
// A ZIP archive with entries named `names`, each holding "content of <name>".
QByteArray zipOf(const QStringList &names);

} // namespace kvtest::update
