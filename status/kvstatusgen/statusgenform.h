#pragma once

#include <generator/workthread.h>

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;

namespace kv::statusgen {

// The generator's small window ("Inquiry Status Publisher"): product name,
// version, the current step and a busy indicator. Every status line goes to
// the log file; unattended, step and count lines also go to the scheduler.
// It starts minimized unless started with the gui switch.
class TForm1 : public QWidget, public status::IStatusMsg {
    Q_OBJECT
public:
    struct Options {
        QString logPath;      // the program's path with ".log"
        bool gui = false;     // "-gui" or "/gui"
        bool unattended = false; // "/a"
        QString version;
        std::function<void(const QString &text, int level)> notifyScheduler;
    };

    explicit TForm1(Options options, QWidget *parent = nullptr);

    // IStatusMsg
    void StatusMessage(const QString &text, bool quiet) override;
    void WriteLogLine(const QString &text, bool quiet) override;
    void WorkLogLine(const QString &text) override;
    void ProcessMessages() override;

    QString statusText() const;
    const Options &options() const { return m_options; }

    // The switches of a command line (case ignored): "-gui"/"/gui" and "/a".
    static Options parseSwitches(const QStringList &arguments);

protected:
    void changeEvent(QEvent *event) override;

private:
    void ShowStatus(bool quiet);
    void appendLog(const QString &line);

    Options m_options;
    QString m_message;
    QLabel *m_status = nullptr;
    QProgressBar *m_animation = nullptr;
};

} // namespace kv::statusgen
