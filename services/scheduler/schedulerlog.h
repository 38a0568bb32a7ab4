#pragma once

#include <core/result.h>

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTextCharFormat>

#include <memory>

class QTextDocument;

namespace kv::scheduler {

// Text styles of the log: 0 bold Arial for the log's own open and close
// lines; 1 normal, 2 silver, 3 blue, 4 green, 5 aqua, 6 red, all Lucida
// Console 8 point.
enum LogStyle { StyleTitle = 0, StyleNormal, StyleSilver, StyleBlue, StyleGreen, StyleAqua, StyleRed };
QTextCharFormat logStyleFormat(int style);

// One log line: the time padded to 12, a blank, the tag padded to 6, a blank,
// the text ("%-12s %-6s %s").
QString formatLogLine(const QTime &time, const QString &tag, const QString &text);
// The daily log file of a day: program folder + "KVSLOG_yyyymmdd.rtf".
QString logFileName(const QString &programDir, const QDate &day);

// The scheduler's daily log: a rich-text document of coloured lines, saved as
// RTF to the day's file when the day changes and when the scheduler ends.
class SchedulerLog : public QObject {
    Q_OBJECT
public:
    explicit SchedulerLog(QString programDir, QObject *parent = nullptr);
    ~SchedulerLog() override;

    QTextDocument *document() const { return m_document.get(); }
    const QDate &currentDate() const { return m_date; }
    const QString &fileName() const { return m_fileName; }

    // Opens the day's log: loads the day's file when it exists and adds
    // "** Log Opened <date time> **", else starts empty with "** Log Created ... **".
    void open(const QDateTime &now);
    // Adds "** Log Closed ... **" and saves the document as RTF; unless final,
    // opens the log of now's day.
    Result<void> roll(const QDateTime &now, bool final);
    // Saves the document as it stands to the day's file (no closing line);
    // nothing when no line was added since the last save.
    Result<void> save();
    // Adds a line in a style.
    void addLine(const QDateTime &now, const QString &tag, const QString &text, int style);
    // The plain text of the document (tests, mailslot).
    QString plainText() const;

Q_SIGNALS:
    void lineAdded(const QString &line, int style);
    void reloaded();

private:
    void append(const QString &line, int style);

    QString m_programDir;
    std::unique_ptr<QTextDocument> m_document;
    QDate m_date;
    QString m_fileName;
    bool m_dirty = false;
};

} // namespace kv::scheduler
