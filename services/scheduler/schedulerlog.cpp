/*
 * Keeps the day's log as a text document in memory and writes it out as RTF. open() picks the
 * day's file and fills the document, append() is the one way lines get in, and roll() closes the
 * file and opens the next. m_dirty links them: append() sets it, and save() does nothing while it
 * is false.
 */
#include "schedulerlog.h"

#include <core/atomicfile.h>
#include <fs/storedpath.h>
#include <richtext/rtfreader.h>
#include <richtext/rtfwriter.h>

#include <QFile>
#include <QTextCursor>
#include <QTextDocument>

namespace kv::scheduler {

QTextCharFormat logStyleFormat(int style)
{
    QTextCharFormat f;
    if (style == StyleTitle) {
        f.setFontFamilies({QStringLiteral("Arial")});
        f.setFontPointSize(10);
        f.setFontWeight(QFont::Bold);
        f.setForeground(Qt::black);
        return f;
    }
    f.setFontFamilies({QStringLiteral("Lucida Console"), QStringLiteral("monospace")});
    f.setFontFixedPitch(true);
    f.setFontPointSize(8);
    // StyleNormal has no case of its own; it and unknown numbers come out black.
    switch (style) {
    case StyleSilver: f.setForeground(QColor(0xC0, 0xC0, 0xC0)); break;
    case StyleBlue: f.setForeground(QColor(0x00, 0x00, 0xFF)); break;
    case StyleGreen: f.setForeground(QColor(0x00, 0x80, 0x00)); break;
    case StyleAqua: f.setForeground(QColor(0x00, 0xFF, 0xFF)); break;
    case StyleRed: f.setForeground(QColor(0xFF, 0x00, 0x00)); break;
    default: f.setForeground(Qt::black); break;
    }
    return f;
}

// Negative widths pad on the right: "09:05:07" fills 8 of 12 places, so the tag starts at column
// 13 and the text at column 20, counted from 0. A tag longer than 6 is not cut and shifts the
// text.
QString formatLogLine(const QTime &time, const QString &tag, const QString &text)
{
    return QStringLiteral("%1 %2 %3")
        .arg(time.toString(QStringLiteral("HH:mm:ss")), -12)
        .arg(tag, -6)
        .arg(text);
}

QString logFileName(const QString &programDir, const QDate &day)
{
    return fs::withTrailingSeparator(programDir) + QStringLiteral("KVSLOG_") + day.toString(QStringLiteral("yyyyMMdd"))
           + QStringLiteral(".rtf");
}

SchedulerLog::SchedulerLog(QString programDir, QObject *parent)
    : QObject(parent), m_programDir(std::move(programDir)), m_document(std::make_unique<QTextDocument>())
{
}

SchedulerLog::~SchedulerLog() = default;

namespace {
QString stamp(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
} // namespace

void SchedulerLog::open(const QDateTime &now)
{
    m_date = now.date();
    m_fileName = logFileName(m_programDir, m_date);
    m_document->clear();
    QFile file(m_fileName);
    bool loaded = false;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray data = file.readAll();
        loaded = bool(richtext::readRtf(data, *m_document));
        // A failed parse may leave part of the text behind, so the document is emptied and the log
        // counts as newly created.
        if (!loaded)
            m_document->clear();
    }
    // Sent before the title line is added: a listener that copies the document now receives that
    // line once, through lineAdded.
    Q_EMIT reloaded();
    append(QStringLiteral("** Log %1 %2 **").arg(loaded ? QStringLiteral("Opened") : QStringLiteral("Created"), stamp(now)),
           StyleTitle);
}

Result<void> SchedulerLog::roll(const QDateTime &now, bool final)
{
    append(QStringLiteral("** Log Closed %1 **").arg(stamp(now)), StyleTitle);
    m_dirty = true;
    // Must come before open(), which switches m_fileName to the new day.
    auto saved = save();
    if (!final)
        open(now);
    return saved;
}

Result<void> SchedulerLog::save()
{
    if (!m_dirty)
        return {};
    auto saved = writeFileAtomically(m_fileName, richtext::writeRtf(*m_document));
    // After a failed write the flag stays set, so the next save() tries again.
    if (saved)
        m_dirty = false;
    return saved;
}

void SchedulerLog::addLine(const QDateTime &now, const QString &tag, const QString &text, int style)
{
    append(formatLogLine(now.time(), tag, text), style);
}

void SchedulerLog::append(const QString &line, int style)
{
    QTextCursor cursor(m_document.get());
    cursor.movePosition(QTextCursor::End);
    // The first line uses the block an empty document already has; a new block would leave a blank
    // line on top.
    if (!m_document->isEmpty())
        cursor.insertBlock();
    cursor.insertText(line, logStyleFormat(style));
    m_dirty = true;
    Q_EMIT lineAdded(line, style);
}

QString SchedulerLog::plainText() const { return m_document->toPlainText(); }

} // namespace kv::scheduler
