#pragma once

#include <QDialog>

class QLabel;

namespace kv::start {

class ClientLoader;

// The loader's splash window: a fixed dialog-style window centred on the
// screen with the product picture, a "pre-release" badge when the loader is
// one, and the local client's version in its caption. Once shown it runs the
// loader and closes, which ends the program.
class TMainForm : public QDialog {
    Q_OBJECT
public:
    TMainForm(ClientLoader &loader, QWidget *parent = nullptr);
    bool preRelease() const;
    bool started() const { return m_started; }

public Q_SLOTS:
    void FormShow();
    // The work, once the window is up.
    void WMApp1();

private:
    ClientLoader &m_loader;
    QLabel *m_badge = nullptr;
    bool m_started = false;
};

} // namespace kv::start
