/*
 * Frames the wizard: a fixed-size window with a panel for the current page's view and a row of
 * buttons below it. Clicks go to the host, and the host's signals come back to replace the view,
 * restyle the buttons or close the window. The form keeps no page state of its own, just the one
 * view it has to dispose of when the page changes.
 */
#include "mainform.h"

#include "pageviews.h"

#include <config/core/startup.h>
#include <config/core/wizardhost.h>
#include <launcher/launcher.h>
#include <pageswidgets/pagebuttonswidgets.h>
#include <prompter/prompter.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QShortcut>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::config {

TfrmMainForm::TfrmMainForm(WizardHost &host, const QString &serverDir, launch::Launcher *launcher, QWidget *parent)
    : QWidget(parent), m_host(host), m_serverDir(serverDir), m_launcher(launcher)
{
    setObjectName(QStringLiteral("frmMainForm"));
    setWindowTitle(starttexts::windowCaption());
    setFixedSize(538, 428);
    // CustomizeWindowHint drops the default title bar controls, so just the title and the minimize
    // button named here are asked for.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &TfrmMainForm::escapePressed);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pnlPage"));
    m_panelLayout = new QVBoxLayout(m_panel);
    m_panelLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel, 1);
    auto *buttons = new QHBoxLayout;
    m_help = new QPushButton(QStringLiteral("&Help"), this);
    m_help->setObjectName(QStringLiteral("btnHelp"));
    m_version = new QLabel(QCoreApplication::applicationVersion(), this);
    m_version->setObjectName(QStringLiteral("lblVersion"));
    m_back = new QPushButton(this);
    m_back->setObjectName(QStringLiteral("btnPrev"));
    m_next = new QPushButton(this);
    m_next->setObjectName(QStringLiteral("btnNext"));
    buttons->addWidget(m_help);
    buttons->addStretch(1);
    buttons->addWidget(m_version);
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    layout->addLayout(buttons);
    m_help->setEnabled(m_launcher != nullptr);

    connect(m_next, &QPushButton::clicked, this, &TfrmMainForm::btnNextClick);
    connect(m_back, &QPushButton::clicked, this, &TfrmMainForm::btnPrevClick);
    connect(m_help, &QPushButton::clicked, this, &TfrmMainForm::btnHelpClick);
    connect(&m_host, &WizardHost::pageShown, this, &TfrmMainForm::showPage);
    connect(&m_host, &WizardHost::buttonsChanged, this, &TfrmMainForm::updateButtons);
    connect(&m_host, &WizardHost::closeProgramRequested, this, &QWidget::close);
    // The host may have shown a page before the signals were connected, so the current page and
    // buttons are fetched once by hand.
    if (m_host.currentPage())
        showPage(m_host.currentPage());
    updateButtons();
}

// The old view is deleted later, not at once, because a click inside that view may be what led
// here and its handler is still running. A null page leaves the panel empty.
void TfrmMainForm::showPage(WizardPage *page)
{
    if (m_view) {
        m_view->hide();
        m_view->deleteLater();
        m_view = nullptr;
    }
    if (!page)
        return;
    m_view = createPageView(m_views, *page, m_panel);
    if (!m_view) {
        qWarning("KvConfig: no view is registered for page %s", qPrintable(page->className()));
        m_view = bareView(*page, m_panel);
    }
    m_panelLayout->addWidget(m_view);
    m_view->show();
}

void TfrmMainForm::updateButtons()
{
    kv::pages::applyButtons(m_next, m_back, m_host.buttons());
}

// When Next has the back role its cancel flag and enabled state decide, otherwise Back's do, and
// Back must also be visible. Both cases end in the host's btnPrevClick().
void TfrmMainForm::escapePressed()
{
    // Esc presses the button that carries the cancel image.
    if (m_host.nextHasBackRole() ? m_host.nextButton().isCancel && m_next->isEnabled()
                                 : m_host.backButton().isCancel && m_back->isVisible() && m_back->isEnabled())
        m_host.btnPrevClick();
}

// closeRequested() is tested first so that a close the host already knows of does not call
// closeProgram() a second time.
void TfrmMainForm::closeEvent(QCloseEvent *event)
{
    // The title bar's close box ends the program as Cancel and Exit do; what
    // a page has not stored yet is left, as those buttons leave it.
    if (!m_host.closeRequested())
        m_host.closeProgram();
    event->accept();
}

void TfrmMainForm::btnNextClick() { m_host.btnNextClick(); }

void TfrmMainForm::btnPrevClick() { m_host.btnPrevClick(); }

void TfrmMainForm::btnHelpClick()
{
    if (!m_launcher)
        return;
    // The paths are simply concatenated, so the server directory must end in a separator: "srv/"
    // gives "srv/documentation/kvAdmin40.pdf".
    auto opened = m_launcher->openDocument(m_serverDir + manualPath());
    if (!opened && m_prompter)
        m_prompter->error(windowTitle(), QStringLiteral("Unable to display online help.\r\n\r\n") + opened.error());
}

} // namespace kv::config
