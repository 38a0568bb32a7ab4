#include "mainform.h"

#include "pageseams.h"

#include <maindata/globaldata.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::client {

TMainForm::TMainForm(MainFormStartup &startup, maindata::TMainData &mainData, QWidget *parent)
    : QMainWindow(parent), m_startup(startup), m_mainData(mainData)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(starttexts::appTitle());
    setMinimumSize(900, 412);

    m_actions = new TMainFormActions(this);
    auto *toolBar = addToolBar(QStringLiteral("Main"));
    toolBar->setObjectName(QStringLiteral("tbMain"));
    m_actions->populate(menuBar(), toolBar);
    m_actions->onTrigger(QStringLiteral("act_Exit"), [this] { act_ExitExecute(); });

    pgMain = new QTabWidget(this);
    pgMain->setObjectName(QStringLiteral("pgMain"));
    for (int i = 0; i < kPageCount; ++i) {
        const Page p = Page(i);
        auto *container = new QWidget(pgMain);
        container->setObjectName(pageTabName(p));
        m_pages[size_t(i)] = container;
        pgMain->addTab(container, pageCaption(p));
    }
    setCentralWidget(pgMain);

    lbl_UserInfo = new QLabel(this);
    lbl_UserInfo->setObjectName(QStringLiteral("lbl_UserInfo"));
    statusBar()->addWidget(lbl_UserInfo, 1);

    tmrRefreshTabs = new QTimer(this);
    tmrRefreshTabs->setInterval(30000);
    connect(tmrRefreshTabs, &QTimer::timeout, this, &TMainForm::tmrRefreshTabsTimer);
}

TMainForm::~TMainForm() { FormDestroy(); }

int TMainForm::tabIndex(Page page) const { return pgMain->indexOf(m_pages[size_t(page)]); }

bool TMainForm::isTabVisible(Page page) const { return pgMain->isTabVisible(tabIndex(page)); }

void TMainForm::FormCreate()
{
    m_splash = std::make_unique<TSplashForm>();
    m_splash->show();
    m_splash->raise();
    QApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_outcome = m_startup.start();
    QApplication::restoreOverrideCursor();
    m_splash.reset();
    applyState();
    if (m_outcome == MainFormStartup::Outcome::Ready)
        tmrRefreshTabs->start();
}

void TMainForm::createCurrentQueueForm()
{
    QWidget *container = m_pages[size_t(Page::Current)];
    auto *queue = new TfrmMainCurrentQueue(m_mainData.Connection(), container);
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(queue);
    m_currentQueue = queue;
}

void TMainForm::applyState()
{
    const MainFormState &state = m_startup.state();
    if (state.ready && !m_currentQueue)
        createCurrentQueueForm();
    for (int i = 0; i < kPageCount; ++i) {
        const Page p = Page(i);
        pgMain->setTabVisible(tabIndex(p), state.isVisible(p));
        // Pages of later issues show their seam once they become visible.
        if (p != Page::Current && state.isVisible(p) && !m_pages[size_t(i)]->layout()) {
            auto *layout = new QVBoxLayout(m_pages[size_t(i)]);
            layout->addWidget(new TPageSeam(pageFormName(p), m_pages[size_t(i)]));
        }
    }
    if (state.activePage)
        pgMain->setCurrentIndex(tabIndex(*state.activePage));
    lbl_UserInfo->setText(state.userInfo);
    m_actions->apply(state);
}

bool TMainForm::FormShow()
{
    if (!m_startup.show())
        return false;
    return true;
}

void TMainForm::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    tmrRefreshTabs->stop();
    m_startup.shutdown();
}

void TMainForm::act_ExitExecute() { close(); }

void TMainForm::tmrRefreshTabsTimer()
{
    if (auto *queue = qobject_cast<TfrmMainCurrentQueue *>(m_currentQueue.data()); queue && m_startup.state().atQueueScreen)
        queue->actRefreshExecute();
}

void TMainForm::NewInquiryForContact(const QByteArray &contactId)
{
    m_startup.NewInquiryForContact(contactId);
    if (auto *queue = qobject_cast<TfrmMainCurrentQueue *>(m_currentQueue.data()))
        queue->actRefreshExecute();
}

bool TMainForm::event(QEvent *event)
{
    // A modal window over this one: not at the queue screen, and the queue's
    // refresh waits until the last modal window closes.
    if (event->type() == QEvent::WindowBlocked)
        m_startup.setAtQueueScreen(false);
    else if (event->type() == QEvent::WindowUnblocked && m_startup.state().ready)
        m_startup.setAtQueueScreen(true);
    return QMainWindow::event(event);
}

} // namespace kv::client
