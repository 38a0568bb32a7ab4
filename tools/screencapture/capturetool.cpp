/*
 * Keeps one capture session per open inquiry and stores captures in it. beginCapture() compares
 * the inquiry in the client's state file with the session's and reserves a new file when they
 * differ. save() then adds the picture to that file under a lock, writes or updates the LINKS row
 * and notifies the inquiry window. The inquiry, file, session number and row id belong together:
 * they are set on a new session, kept across its captures and cleared together by endSession().
 * Calling save() without a session is reported as a failure.
 */
#include "capturetool.h"

#include <capturefile/capturefile.h>
#include <prompter/prompter.h>
#include <filelock/netfilelock.h>
#include <ini/inifile.h>
#include <ipc/messageclient.h>
#include <ipc/windowmessages.h>

#include <db/connection.h>

#include <QFileInfo>

namespace kv::screencapture {

namespace {

QString lockFileOf(const QString &captureFile)
{
    const QFileInfo info(captureFile);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".LCK");
}

QString saveFailure(const QString &reason)
{
    return QStringLiteral("Unable to save screenshot.  \r\n") + reason;
}

} // namespace

ClientState readClientState(const QString &stateFile)
{
    // The file is read afresh on each call, so a change made by the client is seen at the next
    // capture or check. Trimming makes a value of blanks count as empty, which the callers take to
    // mean that no inquiry is open.
    const ini::IniFile ini(stateFile);
    const QString section = QStringLiteral("SYSTEM");
    ClientState state;
    state.inquiry = ini.readString(section, QStringLiteral("inquiry"), QString()).trimmed();
    state.inquiryId = ini.readString(section, QStringLiteral("INQUIRY_ID"), QString()).trimmed();
    state.contactId = ini.readString(section, QStringLiteral("CONTACT_ID"), QString()).trimmed();
    state.user = ini.readString(section, QStringLiteral("USER"), QString()).trimmed();
    return state;
}

QRect selectionRect(QPoint from, QPoint to)
{
    // Taking the smaller coordinates as the corner keeps the size from going negative. A drag from
    // (10,50) to (4,20) gives the corner (4,20) and the size 6 by 30.
    return QRect(QPoint(qMin(from.x(), to.x()), qMin(from.y(), to.y())),
                 QSize(qAbs(to.x() - from.x()), qAbs(to.y() - from.y())));
}

CaptureTool::CaptureTool(CaptureToolSetup setup, prompt::Prompter &prompter)
    : m_setup(std::move(setup)), m_prompter(prompter)
{
    if (!m_setup.clock)
        m_setup.clock = [] { return QDateTime::currentDateTime(); };
}

CaptureTool::~CaptureTool() = default;

bool CaptureTool::beginCapture(CaptureSource source)
{
    // Noted before the checks below, so returnsToTray() gives the right answer even when the
    // capture is refused.
    switch (source) {
    case CaptureSource::TrayMenu:
        m_backToTray = true;
        break;
    case CaptureSource::CaptureButton:
        m_backToTray = false;
        break;
    case CaptureSource::HotKey:
        break; // as the last capture noted
    }
    const ClientState state = readClientState(m_setup.stateFile);
    if (state.inquiry.isEmpty()) {
        m_prompter.error(captureToolCaption(),
                         QStringLiteral("You must have an inquiry open before linking screen captures."));
        return false;
    }
    // The same inquiry goes on with its file, number and row. Otherwise the old session is closed
    // first, and the new inquiry is stored only once its file is reserved. After a failed
    // reservation no session is left, and the next capture tries again.
    if (state.inquiry != m_inquiry) {
        endSession();
        auto reserved = capture::reserveSessionFile(m_setup.linksFolder, state.inquiry);
        if (!reserved) {
            m_prompter.error(captureToolCaption(), saveFailure(reserved.error()));
            return false;
        }
        m_inquiry = state.inquiry;
        m_file = reserved->path;
        m_number = reserved->number;
        m_linksId = -1;
    }
    return true;
}

void CaptureTool::endSession()
{
    // The file must be dealt with before its name is cleared. With no session the name is empty,
    // so repeated calls are harmless.
    if (!m_file.isEmpty())
        capture::removeWhenEmpty(m_file);
    m_inquiry.clear();
    m_file.clear();
    m_number = 0;
    m_linksId = -1;
}

bool CaptureTool::checkSession()
{
    const ClientState state = readClientState(m_setup.stateFile);
    // A changed inquiry only ends the session here; the new one gets its file at its first
    // capture. With no session and no open inquiry both names are empty, and the result is false
    // as well.
    if (state.inquiry != m_inquiry) {
        endSession();
        return false;
    }
    return !state.inquiry.isEmpty();
}

Result<qint64> CaptureTool::save(const QImage &image, const QString &comment)
{
    // Tells the user and returns the same text, so a caller need not report the failure again.
    const auto fail = [this](const QString &reason) -> Result<qint64> {
        m_prompter.error(captureToolCaption(), saveFailure(reason));
        return makeError(saveFailure(reason));
    };
    if (m_file.isEmpty())
        return fail(QStringLiteral("No capture session is running."));
    // Encoded before the lock is taken, so a picture that fails doesn't keep other users waiting.
    const QByteArray bitmap = capture::bitmapFile(image);
    if (bitmap.isEmpty())
        return fail(QStringLiteral("The captured picture could not be encoded."));

    TFileLock *lock = nullptr;
    try {
        lock = NetFileLockWait(lockFileOf(m_file), m_setup.lockRetries);
    } catch (const ENetworkFileLockTimeOut &timeout) {
        if (timeout.LastFailure() == TFileLockFailure::HeldByOther)
            return fail(QStringLiteral("The screenshot file is currently opened by another user/process."));
        return fail(timeout.LastMessage());
    }
    // The lock is given up on every way out.
    const std::unique_ptr<TFileLock, void (*)(TFileLock *)> held(lock, [](TFileLock *l) { l->Release(); });

    {
        auto file = capture::CaptureFile::open(m_file, capture::CaptureFile::Mode::OpenOrCreate);
        if (!file)
            return fail(file.error());
        auto added = (*file)->addCapture(bitmap, comment);
        if (!added)
            return fail(added.error());
        // Closed explicitly because an error on closing must stop the save before a row is written
        // for the file.
        if (auto closed = (*file)->close(); !closed)
            return fail(closed.error());
    }
    auto row = writeLinkRow(readClientState(m_setup.stateFile));
    if (!row)
        return fail(row.error());
    // Kept so that the session's next capture updates this row instead of adding another.
    m_linksId = *row;
    notifyInquiryWindow(m_linksId);
    return m_linksId;
}

Result<qint64> CaptureTool::writeLinkRow(const ClientState &state)
{
    if (!m_setup.connection)
        return makeError(QStringLiteral("There is no database connection."));
    db::Connection &c = *m_setup.connection;
    const QDateTime now = m_setup.clock();
    const QString description = QStringLiteral("Screen Capture Session #") + QString::number(m_number);
    const QString file = QFileInfo(m_file).absoluteFilePath();
    // -1 means that the session has no row yet. An update that matches no row falls through to the
    // insert below.
    if (m_linksId != -1) {
        auto updated = c.execute(QStringLiteral("UPDATE LINKS SET LINKS_DESCRIPTION = :d, LINKFILENAME = :f, LINKUSER = :u, "
                                                "LINKDATE = :t, LINKLAUNCH_ID = 1 WHERE LINKS_ID = :id"),
                                 {{QStringLiteral(":d"), description},
                                  {QStringLiteral(":f"), file},
                                  {QStringLiteral(":u"), state.user},
                                  {QStringLiteral(":t"), now},
                                  {QStringLiteral(":id"), m_linksId}});
        if (!updated)
            return updated.failure();
        if (*updated > 0)
            return m_linksId;
        // The row was removed meanwhile (the link deleted in the client): the
        // file gets a new one instead of losing its link.
    }
    bool idOk = false;
    const qint64 inquiryId = state.inquiryId.toLongLong(&idOk);
    // An id that isn't a whole number is passed as an empty QVariant instead of 0: "42" gives 42,
    // but "" or "A7" gives no value.
    auto inserted = c.insert(QStringLiteral("LINKS"), QStringLiteral("LINKS_ID"),
                             {{QStringLiteral("INQUIRY_ID"), idOk ? QVariant(inquiryId) : QVariant()},
                              {QStringLiteral("ConID"), state.contactId},
                              {QStringLiteral("LINKS_DESCRIPTION"), description},
                              {QStringLiteral("LINKFILENAME"), file},
                              {QStringLiteral("LINKUSER"), state.user},
                              {QStringLiteral("LINKDATE"), now},
                              {QStringLiteral("LINKLAUNCH_ID"), 1}});
    if (!inserted)
        return inserted.failure();
    return *inserted;
}

void CaptureTool::notifyInquiryWindow(qint64 linksId)
{
    if (m_setup.inquirySocket.isEmpty())
        return;
    ipc::Message message;
    message.code = ipc::kInquiryLinkSaved;
    message.wParam = 0;
    message.text = QString::number(linksId);
    // Nobody listening (no inquiry window) is no failure; the link row is saved either way.
    (void)ipc::sendMessage(m_setup.inquirySocket, message);
}

} // namespace kv::screencapture
