#pragma once

#include "capturetool.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace kv::screencapture {

class GlobalHotKey;
class TForm1;

// "About Kelvaro Screen Capture": the tray window. It lives in the tray (its
// menu: "Screen Capture", the default, and "Exit"); restored it shows the
// product picture with "Capture" and "Cancel". It owns the capture canvas and
// drives CaptureTool through a capture: grab, canvas, comment, save.
class TfrmAbout : public QWidget {
    Q_OBJECT
public:
    TfrmAbout(CaptureTool &tool, QWidget *parent = nullptr);
    ~TfrmAbout() override;

    // Seams: the picture of the screen, and the comment dialog (nullopt for Cancel).
    std::function<QImage()> grabScreen;
    std::function<std::optional<QString>(const QImage &cut)> askComment;

    TForm1 *canvas() const { return m_canvas.get(); }
    QTimer *sessionTimer() const { return m_timer; }
    QMenu *trayMenu() const { return m_menu; }
    bool hotKeyRegistered() const;

    // Starts minimised into the tray (the tray icon shown where there is a tray).
    void startInTray();

public Q_SLOTS:
    void ScreenCapture1Click();
    void btnCaptureClick();
    void btnCancelClick();
    void Exit1Click();
    void HotKeyPressed();
    void tmrSessionTimer();

private:
    void startCapture(CaptureSource source);
    void selected(const QImage &cut);
    void backToTray();

    CaptureTool &m_tool;
    std::unique_ptr<TForm1> m_canvas;
    std::unique_ptr<GlobalHotKey> m_hotKey;
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_menu = nullptr;
    QTimer *m_timer = nullptr;
};

} // namespace kv::screencapture
