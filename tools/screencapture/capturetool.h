#pragma once

#include <core/result.h>

#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

namespace kv::db {
class Connection;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::screencapture {

// The open inquiry as the client's per-user state file tells it (section
// "SYSTEM": "inquiry", "INQUIRY_ID", "CONTACT_ID", "USER").
struct ClientState {
    QString inquiry;
    QString inquiryId;
    QString contactId;
    QString user;
};
ClientState readClientState(const QString &stateFile);

// How a capture was started, which decides where the tray window goes after it.
enum class CaptureSource { TrayMenu, CaptureButton, HotKey };

struct CaptureToolSetup {
    std::shared_ptr<db::Connection> connection;
    QString linksFolder;     // where capture files go
    QString stateFile;       // the client's per-user state file
    QString inquirySocket;   // the inquiry window's socket; empty: no notice
    std::function<QDateTime()> clock;
    quint16 lockRetries = 300; // about 30 s
};

// The capture tool without its windows: capture sessions (one capture file and
// one LINKS row per inquiry and session), the save of a capture and the notice
// to the inquiry window. Messages to the user go through the prompter.
class CaptureTool {
public:
    CaptureTool(CaptureToolSetup setup, prompt::Prompter &prompter);
    ~CaptureTool();

    // Starts a capture: reads the open inquiry and starts a new session when
    // it changed. False (after telling the user) when no inquiry is open.
    bool beginCapture(CaptureSource source);
    // True when the tray window goes back to the tray after this capture.
    bool returnsToTray() const { return m_backToTray; }

    // Saves a capture with its comment into the session's file and links the
    // file to the inquiry, then tells the inquiry window. The LINKS_ID; on
    // failure the user has been told what failed.
    Result<qint64> save(const QImage &capture, const QString &comment);

    // The 30-second check: ends the session when the client's open inquiry
    // changed. True when the timer is to run on.
    bool checkSession();
    bool sessionRunning() const { return !m_inquiry.isEmpty(); }
    // Ends the current session (at exit): an empty file is removed.
    void endSession();

    const QString &sessionInquiry() const { return m_inquiry; }
    const QString &sessionFile() const { return m_file; }
    int sessionNumber() const { return m_number; }
    qint64 linksId() const { return m_linksId; }

private:
    Result<qint64> writeLinkRow(const ClientState &state);
    void notifyInquiryWindow(qint64 linksId);

    CaptureToolSetup m_setup;
    prompt::Prompter &m_prompter;
    bool m_backToTray = true;
    QString m_inquiry;
    QString m_file;
    int m_number = 0;
    qint64 m_linksId = -1;
};

// The rectangle between two drag corners, either way round.
QRect selectionRect(QPoint from, QPoint to);

inline QString captureToolCaption() { return QStringLiteral("Kelvaro Screen Capture Utility"); }

} // namespace kv::screencapture
