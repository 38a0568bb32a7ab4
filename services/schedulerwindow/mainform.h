#pragma once

#include <scheduler/schedulercore.h>

#include <QMainWindow>
#include <QProcess>
#include <QTimer>

#include <functional>

class QLabel;
class QPushButton;
class QSystemTrayIcon;
class QTextEdit;

namespace kv::scheduler {

// The scheduler's window: a thin view over SchedulerCore. Its handlers
// (Timer1Timer, btnCheckEmailClick, ...) forward to the core's operations.
// The header shows the title, the "Configure" and "Test Notify" links, the
// status lights and the "Check Email" button; the middle the log; the status
// bar the next run time, the running jobs and the current time.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // How the window asks for the supervisor's login (a seam for tests):
    // returns false when cancelled.
    using LoginPrompt = std::function<bool(QString &user, QString &password)>;

    TMainForm(SchedulerCore &core, QWidget *parent = nullptr);
    ~TMainForm() override;

    void setLoginPrompt(LoginPrompt prompt) { m_prompt = std::move(prompt); }
    // The configuration utility's program; empty: found as described in configProgram().
    void setConfigProgram(const QString &path) { m_configProgram = path; }
    QString configProgram() const;

    QTextEdit *logView() const { return m_log; }
    QPushButton *checkEmailButton() const { return m_checkEmail; }
    QLabel *stateLabel() const { return m_state; }
    QLabel *runningLabel() const { return m_running; }
    QLabel *clockLabel() const { return m_clock; }

public Q_SLOTS:
    void FormCreate();
    void FormDestroy();
    void Timer1Timer();
    void btnCheckEmailClick();
    void tmrEnableButtonTimer();
    void RzURLLabel1Click(); // "Configure"
    void RzURLLabel2Click(); // "Test Notify"
    void launchConfigFinished();
    void OutboxLauncherFinished();
    void RzLauncher1Error();
    // The job programs' notices reach the core directly; these forward the same way.
    void WMSchedulerLog(const kv::services::LogNotice &notice);
    void WMSchedulerJobDone(const QString &jobId);
    void WMSchedulerRetry(const QString &jobId);

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showStatus();
    // Disables "Check Email" for a second: tmrEnableButton brings it back.
    void restCheckEmailButton();
    void scrollOnNewLine();

    SchedulerCore &m_core;
    QTextEdit *m_log = nullptr;
    QPushButton *m_checkEmail = nullptr;
    QLabel *m_lights[4] = {};
    QLabel *m_state = nullptr;
    QLabel *m_running = nullptr;
    QLabel *m_clock = nullptr;
    QTimer m_enableButton;
    QSystemTrayIcon *m_tray = nullptr;
    QProcess *m_config = nullptr;
    LoginPrompt m_prompt;
    QString m_configProgram;
    bool m_destroyed = false;
};

} // namespace kv::scheduler
