#pragma once

// KvServerTools' window: one large button per task. After a program it
// started has ended the window closes, except after opening the server folder.

#include "servertools.h"

#include <QMainWindow>

class QPushButton;

namespace kv::launch {
class Launcher;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::servertools {

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    TForm1(ServerTools &tools, prompt::Prompter &prompter, launch::Launcher &launcher, QWidget *parent = nullptr);

    QPushButton *btnInstallClient = nullptr;
    QPushButton *btnRunClient = nullptr;
    QPushButton *btnRunConfig = nullptr;
    QPushButton *btnRunDbUtil = nullptr;
    QPushButton *btnOpenServerDir = nullptr;

public Q_SLOTS:
    void btnInstallClientClick();
    void btnRunClientClick();
    void btnRunConfigClick();
    void btnRunDbUtilClick();
    void btnOpenServerDirClick();

private:
    void runThenClose(const std::function<Result<void>()> &start);
    void setButtonsEnabled(bool enabled);

    ServerTools &m_tools;
    prompt::Prompter &m_prompter;
    launch::Launcher &m_launcher;
};

} // namespace kv::servertools
