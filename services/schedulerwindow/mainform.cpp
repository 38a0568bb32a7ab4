/*
 * Builds the scheduler window and passes clicks, timer ticks and process events on to the core,
 * whose signals come back as updated labels, lights and scrolling. The constructor makes the
 * connections, so FormCreate, which starts the core, has to come after it. "Configure" checks a
 * login, stops the schedule, runs a separate program and has the core reload its settings once
 * that program ends or fails to start. FormDestroy saves the geometry and shuts the core down, and
 * its flag makes repeated calls harmless.
 */
#include "mainform.h"

#include <ticket/ticket.h>
#include <tickets/ticketledger.h>

#include "logindialog.h"

#include <services/common/jobprogram.h>
#include <services/common/maindata.h>
#include <fs/fileresolver.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <prompter/widgetprompter.h>
#include <QPainter>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kv::scheduler {

namespace {

// The pictures of the lights: 0 off (grey), 1 waiting (amber), 2 due (green), 3 never (red).
QPixmap lightPixmap(int image)
{
    static const QColor colours[] = {QColor(0x90, 0x90, 0x90), QColor(0xF0, 0xB0, 0x00), QColor(0x20, 0xB0, 0x20),
                                     QColor(0xD0, 0x20, 0x20)};
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    // This check guards the array index below: -1 or 4 gives a fully transparent picture instead
    // of a read outside the four colours.
    if (image < 0 || image > 3)
        return pixmap;
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colours[image]);
    p.setPen(colours[image].darker());
    // A 10 by 10 circle placed at 1,1 leaves a margin of one pixel in the 12 by 12 picture, room
    // for the smoothed outline.
    p.drawEllipse(1, 1, 10, 10);
    return pixmap;
}

// A light: its picture in a label named after the caption, beside the caption.
QLabel *light(const QString &caption, QWidget *parent, QHBoxLayout *row)
{
    auto *icon = new QLabel(parent);
    icon->setObjectName(caption);
    icon->setToolTip(caption);
    row->addWidget(icon);
    row->addWidget(new QLabel(caption, parent));
    row->addSpacing(8);
    return icon;
}

void showLight(QLabel *label, int image) { label->setPixmap(lightPixmap(image)); }

} // namespace

TMainForm::TMainForm(SchedulerCore &core, QWidget *parent) : QMainWindow(parent), m_core(core)
{
    setWindowTitle(QStringLiteral("KvScheduler"));
    setObjectName(QStringLiteral("TMainForm"));
    setMinimumSize(624, 320);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("<b>Kelvaro Scheduler</b>"), central);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 4);
    title->setFont(big);
    header->addWidget(title);
    auto *configure = new QLabel(QStringLiteral("<a href=\"configure\">Configure</a>"), central);
    // The href text only makes the label clickable. The slot takes no argument, so the link's
    // target is dropped and the connection alone decides what happens.
    connect(configure, &QLabel::linkActivated, this, &TMainForm::RzURLLabel1Click);
    header->addWidget(configure);
    header->addStretch();
    auto *testNotify = new QLabel(QStringLiteral("<a href=\"test\">Test Notify</a>"), central);
    connect(testNotify, &QLabel::linkActivated, this, &TMainForm::RzURLLabel2Click);
    header->addWidget(testNotify);
    header->addWidget(new QLabel(QStringLiteral("Version ") + services::programVersion(), central));
    layout->addLayout(header);
    auto *lights = new QHBoxLayout;
    const QString captions[] = {QStringLiteral("Post Office"), QStringLiteral("Escalation"),
                                QStringLiteral("Inq Stat Pub"), QStringLiteral("Hot Tips Pub")};
    for (int i = 0; i < 4; ++i)
        m_lights[i] = light(captions[i], central, lights);
    lights->addStretch();
    m_checkEmail = new QPushButton(QStringLiteral("Check &Email"), central);
    connect(m_checkEmail, &QPushButton::clicked, this, &TMainForm::btnCheckEmailClick);
    lights->addWidget(m_checkEmail);
    layout->addLayout(lights);

    m_log = new QTextEdit(central);
    m_log->setReadOnly(true);
    // The view displays the log's own document rather than a copy. QTextEdit does not take
    // ownership of it, so the core must outlive this window.
    m_log->setDocument(core.log().document());
    layout->addWidget(m_log, 1);
    setCentralWidget(central);

    m_state = new QLabel(this);
    m_running = new QLabel(QStringLiteral("Idle"), this);
    m_clock = new QLabel(this);
    statusBar()->addWidget(m_state, 1);
    statusBar()->addWidget(m_running, 1);
    statusBar()->addPermanentWidget(m_clock);

    // Only the interval is set here; restCheckEmailButton starts the timer.
    m_enableButton.setInterval(1000);
    connect(&m_enableButton, &QTimer::timeout, this, &TMainForm::tmrEnableButtonTimer);
    connect(&core, &SchedulerCore::statusChanged, this, &TMainForm::showStatus);
    connect(&core, &SchedulerCore::checkEmailResting, this, &TMainForm::restCheckEmailButton);
    connect(&core, &SchedulerCore::closeRequested, this, &QWidget::close);
    connect(&core.log(), &SchedulerLog::lineAdded, this, &TMainForm::scrollOnNewLine);
    connect(&core.launcher(services::JobKind::Send), &JobLauncher::finished, this, &TMainForm::OutboxLauncherFinished);

    // Without a system tray m_tray stays null, and changeEvent then leaves a minimised window in
    // the task bar instead of hiding it.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new QSystemTrayIcon(windowIcon(), this);
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick)
                showNormal();
        });
        m_tray->show();
    }
    QSettings settings(QStringLiteral("Orvanel"), QStringLiteral("KvScheduler"));
    // restoreGeometry returns false for an empty or unusable value, as when nothing has been saved
    // yet, and the window is then sized and centred. On a screen with 1920 by 1040 available from
    // 0,0 the centre is 959,519; less the window's own centre of 379,209, the corner lands at
    // 580,310.
    if (!restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray())) {
        resize(760, 420);
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    // The lights start grey; showStatus replaces pictures once FormCreate has started the core.
    for (int i = 0; i < 4; ++i)
        showLight(m_lights[i], 0);
}

// Covers a window that is destroyed without having been closed; after a close the call returns at
// once.
TMainForm::~TMainForm() { FormDestroy(); }

void TMainForm::FormCreate()
{
    m_core.start(true);
    // Puts the view at the end of the log, the position from which scrollOnNewLine keeps following
    // new lines.
    m_log->moveCursor(QTextCursor::End);
    showStatus();
}

void TMainForm::FormDestroy()
{
    if (m_destroyed)
        return;
    // Set before the work below, so that a call arriving while the core shuts down does not run it
    // a second time.
    m_destroyed = true;
    QSettings settings(QStringLiteral("Orvanel"), QStringLiteral("KvScheduler"));
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    m_core.shutDown();
}

void TMainForm::Timer1Timer() { m_core.tick(); }

void TMainForm::showStatus()
{
    const SchedulerStatus &s = m_core.status();
    m_clock->setText(s.currentTime);
    m_state->setText(s.stateText);
    m_running->setText(s.runningText);
    showLight(m_lights[0], s.postOfficeLight);
    showLight(m_lights[1], s.escalationLight);
    showLight(m_lights[2], s.publishingLight);
}

void TMainForm::restCheckEmailButton()
{
    m_checkEmail->setEnabled(false);
    // Starting a timer that already runs restarts it, so a second signal gives the button a full
    // second of rest again.
    m_enableButton.start();
}

void TMainForm::scrollOnNewLine()
{
    // With a maximum of 500, a position of 460 or more jumps to the end, while 459 stays where the
    // user scrolled to.
    QScrollBar *bar = m_log->verticalScrollBar();
    // Follows the end only when the view was already there.
    if (bar->value() >= bar->maximum() - 40)
        bar->setValue(bar->maximum());
}

void TMainForm::btnCheckEmailClick()
{
    // The core rests the button when a check starts; a click while one runs
    // is only logged as ignored and leaves the button as it is.
    m_core.checkMailNow();
    m_log->setFocus();
}

void TMainForm::tmrEnableButtonTimer()
{
    m_checkEmail->setEnabled(true);
    // The timer repeats by default, so without this it would go on firing every second.
    m_enableButton.stop();
}

QString TMainForm::configProgram() const
{
    // A path set by the caller wins, then a match under the server folder, then the application's
    // own folder. The last path is returned without checking that it exists; a missing program
    // shows up later as FailedToStart.
    if (!m_configProgram.isEmpty())
        return m_configProgram;
    const auto found = fs::defaultFileResolver().find(m_core.data().ServerDir(), QStringLiteral("Configuration/KvConfig"));
    if (found)
        return *found;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/KvConfig");
}

void TMainForm::RzURLLabel1Click()
{
    // m_config is non-null from launch until launchConfigFinished, so a second click cannot start
    // another utility meanwhile.
    if (m_config)
        return;
    QString user, password;
    bool ok;
    if (m_prompt) {
        ok = m_prompt(user, password);
    } else {
        TLoginDialog dialog(this);
        ok = dialog.exec() == QDialog::Accepted;
        user = dialog.userName();
        password = dialog.password();
    }
    if (!ok)
        return;
    auto valid = m_core.data().ValidLogin(user, password);
    if (!valid) {
        if (!m_prompt) {
            prompt::WidgetPrompter boxes(this);
            // NotFound gets only the general message. Other failures, such as an unreachable
            // database, show their own text first and the general message after it. With a login
            // prompt set, no boxes appear at all.
            if (!valid.failedWith(kv::ErrorKind::NotFound))
                boxes.error(windowTitle(), valid.error());
            boxes.error(windowTitle(), QStringLiteral("Invalid login"));
        }
        return;
    }
    password.fill(QLatin1Char(' '));
    m_core.AddLogLine(QStringLiteral("!!!"), QStringLiteral("Launched configuration."), StyleNormal);
    m_core.stopSchedule();
    m_config = new QProcess(this);
    connect(m_config, &QProcess::finished, this, &TMainForm::launchConfigFinished);
    // QProcess does not emit finished when the program fails to start, so the clean-up is called
    // from here; a crash does emit it and needs nothing more. The error text must be read before
    // launchConfigFinished, which sets m_config to null. Both connections are made before start()
    // so that an early failure is not missed.
    connect(m_config, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            m_core.AddLogLine(QStringLiteral("ERR"),
                              QStringLiteral("Unable to start the configuration utility: ") + m_config->errorString(),
                              StyleRed);
            launchConfigFinished();
        }
    });
    // The login was checked here; the utility learns who logged in from a
    // one-time ticket, so no password travels on a command line.
    QStringList arguments{QStringLiteral("/SCHEDULER"), user};
    // A failed ticket does not stop the launch: the error is logged and the utility starts with
    // just "/SCHEDULER" and the user name.
    auto issued = ticket::TicketOffice(kv::tickets::databaseLedger(m_core.data().connection())).issue(QStringLiteral("KvConfig"), ticket::TicketHolder{*valid, user});
    if (issued)
        arguments << ticket::ticketOption() << issued->path;
    else
        m_core.AddLogLine(QStringLiteral("ERR"), QStringLiteral("No login ticket for the configuration utility: ") + issued.error(),
                          StyleRed);
    m_config->start(configProgram(), arguments);
}

void TMainForm::launchConfigFinished()
{
    if (m_config) {
        // This can run inside a signal of the process itself, so the object is released later by
        // the event loop, not deleted on the spot. Clearing the pointer lets "Configure" work
        // again.
        m_config->deleteLater();
        m_config = nullptr;
    }
    m_core.reloadSettings();
}

void TMainForm::RzURLLabel2Click() { m_core.sendTestNotice(); }

void TMainForm::OutboxLauncherFinished() { showStatus(); }

void TMainForm::RzLauncher1Error() { showStatus(); }

void TMainForm::WMSchedulerLog(const kv::services::LogNotice &notice) { m_core.logJobNotice(notice); }

void TMainForm::WMSchedulerJobDone(const QString &jobId) { m_core.jobDone(jobId); }

void TMainForm::WMSchedulerRetry(const QString &jobId) { m_core.planRetry(jobId); }

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The hide waits until the state change has been handled. It happens only with a tray icon,
    // whose double click brings the window back.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_tray)
        QTimer::singleShot(0, this, &QWidget::hide);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Runs while the window still exists, so its geometry can be saved; the later calls from main
    // and the destructor then do nothing.
    FormDestroy();
    event->accept();
}

} // namespace kv::scheduler
