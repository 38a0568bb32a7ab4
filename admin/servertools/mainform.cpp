/*
 * Builds a window of task buttons over ServerTools and handles their clicks. Four of the handlers
 * pass a lambda to runThenClose(), which locks the buttons, waits for the program and then either
 * closes the window or unlocks them and shows the error. The fifth only asks the launcher to open
 * the server folder, so the window stays. The tools, prompter and launcher are held by reference
 * and belong to the caller.
 */
#include "mainform.h"

#include <core/productversion.h>
#include <tools/common/programfiles.h>
#include <core/productversion.h>
#include <launcher/launcher.h>
#include <prompter/prompter.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace kv::servertools {

TForm1::TForm1(ServerTools &tools, prompt::Prompter &prompter, launch::Launcher &launcher, QWidget *parent)
    : QMainWindow(parent), m_tools(tools), m_prompter(prompter), m_launcher(launcher)
{
    setObjectName(QStringLiteral("TServerToolsForm"));
    setWindowTitle(servertoolstexts::title());
    resize(420, 415);
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    // The central widget owns each button; the returned pointer goes into a member so that
    // setButtonsEnabled() can reach it. The lambda's references to locals are used only inside the
    // constructor.
    auto button = [&](const QString &name, const QString &caption, void (TForm1::*slot)()) {
        auto *b = new QPushButton(caption, central);
        b->setObjectName(name);
        b->setMinimumHeight(52);
        connect(b, &QPushButton::clicked, this, slot);
        layout->addWidget(b);
        return b;
    };
    btnInstallClient = button(QStringLiteral("btnInstallClient"), servertoolstexts::installClient(), &TForm1::btnInstallClientClick);
    btnRunClient = button(QStringLiteral("btnRunClient"), servertoolstexts::runClient(), &TForm1::btnRunClientClick);
    btnRunConfig = button(QStringLiteral("btnRunConfig"), servertoolstexts::runConfig(), &TForm1::btnRunConfigClick);
    btnRunDbUtil = button(QStringLiteral("btnRunDbUtil"), servertoolstexts::runDbUtil(), &TForm1::btnRunDbUtilClick);
    btnOpenServerDir = button(QStringLiteral("btnOpenServerDir"), servertoolstexts::openServerDir(), &TForm1::btnOpenServerDirClick);
    layout->addStretch();
    setCentralWidget(central);
    // The two conditions are opposites on clientDir, so exactly one of these buttons is offered:
    // install without a client folder, run with one.
    btnInstallClient->setVisible(m_tools.offersInstallClient());
    btnRunClient->setVisible(m_tools.offersRunClient());
    const QString program = QCoreApplication::applicationFilePath();
    statusBar()->showMessage(QStringLiteral("Version ") + tools::readFileVersion(program).value_or(product::fileVersion()));
}

void TForm1::setButtonsEnabled(bool enabled)
{
    for (QPushButton *b : {btnInstallClient, btnRunClient, btnRunConfig, btnRunDbUtil, btnOpenServerDir})
        b->setEnabled(enabled);
}

void TForm1::runThenClose(const std::function<Result<void>()> &start)
{
    // Locked before the start, so that a click handled during the wait can't launch a second
    // program.
    setButtonsEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Result<void> ran = start();
    // Restored before the result is looked at, so the error message doesn't appear under the wait
    // cursor.
    QApplication::restoreOverrideCursor();
    if (!ran) {
        // The window stays for another try.
        setButtonsEnabled(true);
        m_prompter.error(servertoolstexts::title(), ran.error());
        return;
    }
    close();
}

void TForm1::btnInstallClientClick() { runThenClose([this] { return m_tools.installClient(); }); }

void TForm1::btnRunClientClick() { runThenClose([this] { return m_tools.runClient(); }); }

void TForm1::btnRunConfigClick() { runThenClose([this] { return m_tools.runCopied(ServerTools::Program::Configuration); }); }

void TForm1::btnRunDbUtilClick() { runThenClose([this] { return m_tools.runCopied(ServerTools::Program::DatabaseUtilities); }); }

void TForm1::btnOpenServerDirClick()
{
    if (auto opened = m_launcher.openDocument(m_tools.setup().serverDir); !opened)
        m_prompter.error(servertoolstexts::title(), opened.error());
}

} // namespace kv::servertools
