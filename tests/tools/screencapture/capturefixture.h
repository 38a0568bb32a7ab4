#pragma once

#include <screencapture/capturetool.h>

#include <prompter/scriptedprompter.h>
#include <dbfixture.h>
#include <ipc/frame.h>

#include <QMutex>
#include <QThread>

#include <memory>

namespace kvtest::capture {

// The inquiry window's end of the link notice, on a thread of its own (the
// tool sends synchronously and waits for the answer).
class InquiryWindowDouble : public QThread {
public:
    explicit InquiryWindowDouble(QString socketPath);
    ~InquiryWindowDouble() override;
    void waitUntilListening();
    QList<kv::ipc::Message> received() const;

protected:
    void run() override;

private:
    QString m_path;
    mutable QMutex m_mutex;
    QList<kv::ipc::Message> m_received;
    bool m_listening = false;
};

// A database with the system's schema, a links folder, the client's state
// file and a listening inquiry window: what the capture tool meets on a
// workstation.
class CaptureToolTest : public ::testing::TestWithParam<kvtest::Engine> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the client's state for an open inquiry (empty: none open).
    void openInquiry(const QString &inquiry, int inquiryId = 17, const QString &contactId = QStringLiteral("C-42"),
                     const QString &user = QStringLiteral("JANE"));
    std::unique_ptr<kv::screencapture::CaptureTool> makeTool(quint16 lockRetries = 300);
    QString linksFolder() const;
    int linkRowCount();

    std::unique_ptr<kvtest::TestDatabase> testDb;
    std::shared_ptr<kv::db::Connection> db;
    QTemporaryDir dir;
    QString stateFile;
    QString socket;
    QDateTime now;
    kv::prompt::ScriptedPrompter prompter;
    std::unique_ptr<InquiryWindowDouble> inquiryWindow;
};

QImage picture(int seed);

} // namespace kvtest::capture
