/*
 * Provides the surroundings a capture tool works in: a database with the schema, a links folder,
 * the client's state file and a message server that records what the tool sends. SetUp builds
 * these and waits for the server, openInquiry() rewrites the state file to change what the tool
 * finds there, and makeTool() connects a tool to all of them. The server runs on its own thread,
 * so its messages and its listening flag are shared under one mutex.
 */
#include "capturefixture.h"

#include <ini/inifile.h>
#include <ipc/messageserver.h>
#include <newdb/newdatabase.h>
#include <toolsfixture.h>

#include <QDir>
#include <QEventLoop>
#include <QPainter>

namespace kvtest::capture {

InquiryWindowDouble::InquiryWindowDouble(QString socketPath) : m_path(std::move(socketPath)) {}

// The thread must have ended before the members go, since the server's handler uses the mutex and
// the message list.
InquiryWindowDouble::~InquiryWindowDouble()
{
    quit();
    wait();
}

void InquiryWindowDouble::run()
{
    // Created inside run() so that it lives on this thread, where exec() delivers its events.
    kv::ipc::MessageServer server([this](const kv::ipc::Message &message, const kv::ipc::PeerCredentials &) -> qint64 {
        QMutexLocker locker(&m_mutex);
        m_received.append(message);
        return 0;
    });
    const auto listening = server.listen(m_path);
    {
        QMutexLocker locker(&m_mutex);
        m_listening = listening.ok();
    }
    exec();
}

void InquiryWindowDouble::waitUntilListening()
{
    // Waits at most 500 times 10 ms, about 5 seconds. The lock is dropped before each sleep;
    // otherwise run() could not set the flag.
    for (int i = 0; i < 500; ++i) {
        {
            QMutexLocker locker(&m_mutex);
            if (m_listening)
                return;
        }
        QThread::msleep(10);
    }
}

QList<kv::ipc::Message> InquiryWindowDouble::received() const
{
    QMutexLocker locker(&m_mutex);
    return m_received;
}

void CaptureToolTest::SetUp()
{
    kvtest::ensureApplication();
    // An engine that is not available skips the test. The members below then stay null, which
    // TearDown can reset without harm.
    auto created = kvtest::TestDatabase::create(GetParam());
    if (!created)
        GTEST_SKIP() << created.error().toStdString();
    testDb = std::move(created.value());
    auto connected = testDb->connect();
    ASSERT_TRUE(connected) << connected.error().toStdString();
    db = *connected;
    kv::newdb::NewDatabaseOptions options;
    options.supervisorPassword = QStringLiteral("secret-for-tests");
    auto schema = kv::newdb::createSchema(*db, options);
    ASSERT_TRUE(schema) << schema.error().toStdString();
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(linksFolder());
    stateFile = dir.filePath(QStringLiteral("QNKV4/QNKV4.INI"));
    QDir().mkpath(dir.filePath(QStringLiteral("QNKV4")));
    socket = dir.filePath(QStringLiteral("Runtime/TfrmInqRec"));
    now = QDateTime(QDate(2026, 5, 6), QTime(9, 30, 0));
    inquiryWindow = std::make_unique<InquiryWindowDouble>(socket);
    inquiryWindow->start();
    inquiryWindow->waitUntilListening();
}

void CaptureToolTest::TearDown()
{
    // The window's thread stops first, then the connection closes; testDb outlives both and goes
    // with the fixture.
    inquiryWindow.reset();
    db.reset();
}

void CaptureToolTest::openInquiry(const QString &inquiry, int inquiryId, const QString &contactId, const QString &user)
{
    // As the client writes it: upper-case keys.
    kv::ini::IniFile state(stateFile);
    ASSERT_TRUE(state.writeString(QStringLiteral("SYSTEM"), QStringLiteral("USER"), user));
    ASSERT_TRUE(state.writeString(QStringLiteral("SYSTEM"), QStringLiteral("INQUIRY"), inquiry));
    // With no inquiry open the keys stay in the file with empty values, and USER is still written.
    ASSERT_TRUE(state.writeString(QStringLiteral("SYSTEM"), QStringLiteral("INQUIRY_ID"),
                                  inquiry.isEmpty() ? QString() : QString::number(inquiryId)));
    ASSERT_TRUE(state.writeString(QStringLiteral("SYSTEM"), QStringLiteral("CONTACT_ID"), inquiry.isEmpty() ? QString() : contactId));
}

std::unique_ptr<kv::screencapture::CaptureTool> CaptureToolTest::makeTool(quint16 lockRetries)
{
    kv::screencapture::CaptureToolSetup setup;
    setup.connection = db;
    setup.linksFolder = linksFolder();
    setup.stateFile = stateFile;
    setup.inquirySocket = socket;
    setup.clock = [this] { return now; };
    setup.lockRetries = lockRetries;
    return std::make_unique<kv::screencapture::CaptureTool>(setup, prompter);
}

QString CaptureToolTest::linksFolder() const { return dir.filePath(QStringLiteral("Links")); }

int CaptureToolTest::linkRowCount()
{
    auto n = db->scalar(QStringLiteral("SELECT COUNT(*) FROM LINKS"));
    EXPECT_TRUE(n);
    // -1 can't be mistaken for a real count.
    return n ? n->toInt() : -1;
}

QImage picture(int seed)
{
    // Each small seed gives another size and colour: seed 1 is 41 x 31 with red 20, seed 2 is 42 x
    // 32 with red 40.
    return kvtest::testPicture(QSize(40 + seed, 30 + seed), QColor(20 * seed % 255, 100, 150));
}

} // namespace kvtest::capture
