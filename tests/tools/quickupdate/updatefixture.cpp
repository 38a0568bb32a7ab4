/*
 * Runs a throwaway HTTPS update server for each test and writes signed update lists and payload
 * files for it to serve. Suite setup makes one self-signed certificate that the tests of a suite
 * share, while each test gets its own temporary tree, server process and port. publish() fills the
 * served tree, and makeUpdate() builds an updater that points at it and holds the public half of
 * the key that signs by default. SetUp has to come first, because makeUpdate() reads the port,
 * folders and clock value it leaves behind.
 */
#include "updatefixture.h"

#include <quickupdate/updatelist.h>

#include <tools/common/programfiles.h>
#include <testsupport.h>
#include <toolsfixture.h>

#include <QDir>
#include <QFile>
#include <QSslCertificate>

#include <sodium.h>

namespace kvtest::update {

namespace {
// Set only between suite setup and teardown; certificate() dereferences it, so it must not be
// called outside that span. Deleting it removes the folder with the certificate and key.
QTemporaryDir *g_certDir = nullptr;
} // namespace

// libsodium writes fixed lengths into the raw buffers, so both arrays are resized before the call.
// sodium_init may run again for each further pair.
KeyPair KeyPair::generate()
{
    (void)sodium_init();
    KeyPair pair;
    pair.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    pair.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char *>(pair.secretKey.data()));
    return pair;
}

KeyPair &QuickUpdateTest::publisher()
{
    // Made on the first call and kept for the whole process, so the signatures from publish()
    // match the key that makeUpdate() hands over. A test that wants a bad signature passes a pair
    // of its own.
    static KeyPair pair = KeyPair::generate();
    return pair;
}

QString QuickUpdateTest::certificate() { return g_certDir->filePath(QStringLiteral("cert.pem")); }

void QuickUpdateTest::SetUpTestSuite()
{
    kvtest::ensureApplication();
    g_certDir = new QTemporaryDir;
    // A certificate for 127.0.0.1 made for this run.
    QProcess openssl;
    // -nodes leaves the key unencrypted, so the server can load it without a passphrase. The
    // alternative name carries the IP address because the updater connects by address.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), g_certDir->filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                   g_certDir->filePath(QStringLiteral("cert.pem"))});
    openssl.waitForFinished(60000);
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
}

void QuickUpdateTest::TearDownTestSuite()
{
    delete g_certDir;
    g_certDir = nullptr;
}

void QuickUpdateTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    root = dir.filePath(QStringLiteral("www"));
    // The trailing slash matters: serverFile() and the folder list below join names by plain
    // concatenation. root has none, so its users add their own.
    server = dir.filePath(QStringLiteral("server")) + QLatin1Char('/');
    work = dir.filePath(QStringLiteral("work"));
    for (const QString &folder : {root + QStringLiteral("/support/kv50/QuickUpdate"), server + QStringLiteral("Installers"),
                                  server + QStringLiteral("Configuration"), server + QStringLiteral("EmailTemplates"), work})
        QDir().mkpath(folder);
    writeServerFile(QStringLiteral("KvClient"), "installed client");
    ASSERT_TRUE(kv::tools::writeFileVersion(serverFile(QStringLiteral("KvClient")), QStringLiteral("5.0.0.1250")));
    // The updater's clock reads this member at each call, so a test can move time after
    // makeUpdate().
    now = QDateTime(QDate(2026, 5, 6), QTime(10, 0, 0));

    https.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(KV_HTTPS_SERVER_SCRIPT), root, certificate(),
                                                     g_certDir->filePath(QStringLiteral("key.pem"))});
    ASSERT_TRUE(https.waitForStarted(10000));
    ASSERT_TRUE(https.waitForReadyRead(20000)) << https.readAllStandardError().toStdString();
    // The server reports its port on its first output line. Text that is no number becomes 0 and
    // fails the check below.
    port = https.readLine().trimmed().toInt();
    ASSERT_GT(port, 0);
}

void QuickUpdateTest::TearDown()
{
    https.kill();
    https.waitForFinished(5000);
}

// Mirrors the path in makeUpdate()'s base address, with root as the server's top folder.
QString QuickUpdateTest::published(const QString &file) const { return root + QStringLiteral("/support/kv50/QuickUpdate/") + file; }

void QuickUpdateTest::publish(const QList<Item> &items, const QString &listVersion, const KeyPair *signer,
                              const KeyPair *fileSigner)
{
    // A null fileSigner means the publisher's key, whereas a null signer leaves the list unsigned.
    if (!fileSigner)
        fileSigner = &publisher();
    // Items keep their order within a group, and QMap writes the groups sorted by name. Items a
    // and b, both in SERVERDIR, give "SERVERDIR=a|b".
    QMap<QString, QStringList> groups;
    QByteArray types, names, versions, dates, runafter, summary, signatures;
    for (const Item &item : items) {
        groups[item.group].append(item.key);
        types += (item.key + QLatin1Char('=') + item.type + QStringLiteral("\r\n")).toUtf8();
        names += (item.key + QLatin1Char('=') + item.file + QStringLiteral("\r\n")).toUtf8();
        // An empty version, date or runafter leaves the item out of that section altogether,
        // instead of listing it with an empty value.
        if (!item.version.isEmpty())
            versions += (item.key + QLatin1Char('=') + item.version + QStringLiteral("\r\n")).toUtf8();
        if (!item.date.isEmpty())
            dates += (item.key + QLatin1Char('=') + item.date + QStringLiteral("\r\n")).toUtf8();
        if (!item.runafter.isEmpty())
            runafter += (item.key + QLatin1Char('=') + item.runafter + QStringLiteral("\r\n")).toUtf8();
        summary += (item.key + QLatin1Char('=') + item.summary + QStringLiteral("\r\n")).toUtf8();
        // The signature covers the file's content only, not its key, name or version.
        signatures += item.key.toUtf8() + '=' + kv::quickupdate::signBytes(item.content, fileSigner->secretKey).toBase64() + "\r\n";
        QDir().mkpath(QFileInfo(published(item.file)).absolutePath());
        QFile file(published(item.file));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(item.content);
    }
    QByteArray list = "[system]\r\nVERSION=" + listVersion.toUtf8() + "\r\n";
    if (sequence > 0)
        list += "SEQUENCE=" + QByteArray::number(sequence) + "\r\n";
    // These lines belong to [system], so they must be added before the [types] header starts the
    // next section.
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        list += (it.key() + QLatin1Char('=') + it.value().join(QLatin1Char('|')) + QStringLiteral("\r\n")).toUtf8();
    list += "[types]\r\n" + types + "[filenames]\r\n" + names + "[versions]\r\n" + versions + "[filedates]\r\n" + dates +
            "[runafter]\r\n" + runafter + "[summary]\r\n" + summary + "[signatures]\r\n" + signatures;
    QFile out(published(QStringLiteral("QuickUpdateList.asp")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Signing comes last because it has to cover the finished text.
    out.write(signer ? kv::quickupdate::signList(list, signer->secretKey) : list);
}

std::unique_ptr<kv::quickupdate::QuickUpdate> QuickUpdateTest::makeUpdate(bool trustTestCertificate)
{
    // The fixture owns the downloader, and a second call destroys the one given to the earlier
    // updater. An empty certificate list leaves the server's certificate unknown to the
    // downloader.
    downloader = std::make_unique<kv::quickupdate::HttpsDownloader>(
        trustTestCertificate ? QSslCertificate::fromPath(certificate()) : QList<QSslCertificate>());
    downloader->setTimeoutMs(20000);
    kv::quickupdate::QuickUpdateSetup setup;
    setup.serverFolder = server;
    setup.baseAddress = QUrl(QStringLiteral("https://127.0.0.1:%1/support/kv50/QuickUpdate/").arg(port));
    setup.publisherKey = kv::quickupdate::PublisherKey::fromBase64(QString::fromLatin1(publisher().publicKey.toBase64()));
    setup.workFolder = work;
    setup.clock = [this] { return now; };
    return std::make_unique<kv::quickupdate::QuickUpdate>(setup, *downloader, runner);
}

void QuickUpdateTest::writeServerFile(const QString &relative, const QByteArray &content, const QDateTime &modified)
{
    const QString path = serverFile(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    // Bytes still buffered here would be written on close and give the file a new modification
    // time, undoing setFileTime.
    file.flush();
    if (modified.isValid())
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

QByteArray QuickUpdateTest::readServerFile(const QString &relative) const
{
    QFile file(serverFile(relative));
    // A missing file and an empty one both read as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList QuickUpdateTest::requests() const
{
    QFile file(root + QStringLiteral("/requests.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Eight decimals resolve 0.00000001 day, which is 0.864 ms, and 'f' keeps large numbers out of
// exponent form.
QString dayText(const QDateTime &time) { return QString::number(kv::quickupdate::toDayNumber(time), 'f', 8); }

QByteArray zipOf(const QStringList &names)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("a.zip"));
    // With -c, argv[1] is the archive path and the names start at argv[2]. The bytes are read back
    // before the temporary folder goes; if no archive was made, the result is empty.
    QStringList args = {QStringLiteral("-c"),
                        QStringLiteral("import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
                                       "[z.writestr(n,'content of '+n) for n in sys.argv[2:]]\nz.close()"),
                        path};
    args += names;
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), args);
    python.waitForFinished(30000);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace kvtest::update
