/*
 * Runs a capture from its start to the save by joining the tray icon, the hot key, the buttons and
 * the canvas to one CaptureTool. The ways to start meet in startCapture(), which asks the tool for
 * a session, grabs the screen and shows the canvas. The canvas later calls selected() through a
 * callback, which asks for the comment, saves and hides the canvas. While a session runs, a timer
 * checks that the same inquiry is still open. The tool is held by reference and used in the
 * destructor, so it must outlive the window.
 */
#include "aboutform.h"

#include "addscreendlg.h"
#include "captureform.h"
#include "hotkey.h"

#include <pageswidgets/aboutbox.h>

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

namespace kv::screencapture {

namespace {

QPixmap productPicture() { return pages::productPicture({QSize(320, 120), 16, 10, 30, 50}, QStringLiteral("Screen Capture")); }

} // namespace

TfrmAbout::TfrmAbout(CaptureTool &tool, QWidget *parent)
    : QWidget(parent), m_tool(tool), m_canvas(std::make_unique<TForm1>())
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Kelvaro Screen Capture"));
    auto *layout = new QVBoxLayout(this);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgProduct"));
    picture->setPixmap(productPicture());
    layout->addWidget(picture);
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *capture = new QPushButton(QStringLiteral("Capture"), this);
    capture->setObjectName(QStringLiteral("btnCapture"));
    capture->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(capture);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(capture, &QPushButton::clicked, this, &TfrmAbout::btnCaptureClick);
    connect(cancel, &QPushButton::clicked, this, &TfrmAbout::btnCancelClick);

    m_menu = new QMenu(this);
    QAction *screenCapture = m_menu->addAction(QStringLiteral("Screen Capture"));
    screenCapture->setObjectName(QStringLiteral("ScreenCapture1"));
    m_menu->setDefaultAction(screenCapture);
    QAction *exit = m_menu->addAction(QStringLiteral("Exit"));
    exit->setObjectName(QStringLiteral("Exit1"));
    connect(screenCapture, &QAction::triggered, this, &TfrmAbout::ScreenCapture1Click);
    connect(exit, &QAction::triggered, this, &TfrmAbout::Exit1Click);

    m_timer = new QTimer(this);
    m_timer->setInterval(30000);
    // Single-shot, so that tmrSessionTimer() decides after each check whether another 30 seconds
    // begin.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TfrmAbout::tmrSessionTimer);

    grabScreen = [] {
        QScreen *screen = QGuiApplication::primaryScreen();
        return screen ? screen->grabWindow(0).toImage() : QImage();
    };
    askComment = [this](const QImage &cut) -> std::optional<QString> {
        // The canvas is the parent because it stays on top of other windows and could otherwise
        // cover the dialog.
        TAddScreenDlg dialog(cut, m_canvas.get());
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.comment();
    };
    m_canvas->onSelected = [this](const QImage &cut) { selected(cut); };
    m_canvas->onScreenCapture = [this] { ScreenCapture1Click(); };

    m_hotKey = GlobalHotKey::create();
    connect(m_hotKey.get(), &GlobalHotKey::activated, this, &TfrmAbout::HotKeyPressed);
}

TfrmAbout::~TfrmAbout() { m_tool.endSession(); }

bool TfrmAbout::hotKeyRegistered() const { return m_hotKey && m_hotKey->registered(); }

void TfrmAbout::startInTray()
{
    // m_tray stays null without a tray, and backToTray() relies on that to leave the window
    // visible.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new QSystemTrayIcon(this);
        m_tray->setIcon(QIcon(productPicture().copy(0, 0, 120, 120)));
        m_tray->setToolTip(captureToolCaption());
        m_tray->setContextMenu(m_menu);
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
                ScreenCapture1Click();
        });
        m_tray->show();
        hide();
    } else {
        // Without a tray the window stays up: its Capture button starts captures.
        show();
    }
}

void TfrmAbout::ScreenCapture1Click() { startCapture(CaptureSource::TrayMenu); }

void TfrmAbout::btnCaptureClick()
{
    // Hidden before the screen is grabbed. startCapture() returns once the canvas is up, not when
    // the capture is over, so the window comes back behind a running capture. It also comes back
    // when the capture was refused, since the tool notes the source before it looks for an
    // inquiry.
    hide();
    startCapture(CaptureSource::CaptureButton);
    if (!m_tool.returnsToTray())
        show();
}

void TfrmAbout::btnCancelClick() { backToTray(); }

void TfrmAbout::Exit1Click()
{
    m_canvas->hide();
    // Removes an unused capture file; the destructor's second call then finds no session and
    // changes nothing.
    m_tool.endSession();
    QApplication::quit();
}

void TfrmAbout::HotKeyPressed() { startCapture(CaptureSource::HotKey); }

void TfrmAbout::startCapture(CaptureSource source)
{
    if (!m_tool.beginCapture(source))
        return;
    m_timer->start();
    // The grab must come before show(), or the canvas would cover the screen it is to picture.
    m_canvas->setPicture(grabScreen());
    m_canvas->move(0, 0);
    m_canvas->show();
    m_canvas->raise();
    m_canvas->activateWindow();
}

void TfrmAbout::selected(const QImage &cut)
{
    // Tests the optional, not the text: an empty comment still saves, and only Cancel skips the
    // save.
    if (const auto comment = askComment(cut))
        (void)m_tool.save(cut, *comment); // a failure has been told to the user
    m_canvas->hide();
    // Put off to the event loop, so the canvas's mouse release handler, which called this, returns
    // first.
    if (m_tool.returnsToTray())
        QTimer::singleShot(0, this, &TfrmAbout::backToTray);
}

void TfrmAbout::backToTray()
{
    if (m_tray)
        hide();
}

void TfrmAbout::tmrSessionTimer()
{
    m_timer->stop();
    // After a false result the timer rests until the next startCapture() starts it.
    if (m_tool.checkSession())
        m_timer->start();
}

} // namespace kv::screencapture
