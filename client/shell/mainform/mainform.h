#pragma once

// TMainForm: the client's main window. Its creation runs the start-up of
// MainFormStartup and shows the result: the tabs the user may see, the status
// line, the actions and menus by the user's rights. The pages that other
// issues build appear as their seams (a page that names itself).

#include "mainformactions.h"

#include <start/mainformstartup.h>

#include <QMainWindow>
#include <QPointer>

class QLabel;
class QTabWidget;
class QTimer;

namespace kv::maindata {
class TMainData;
}

namespace kv::client {

class TSplashForm;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    TMainForm(MainFormStartup &startup, maindata::TMainData &mainData, QWidget *parent = nullptr);
    ~TMainForm() override;

    QTabWidget *pgMain = nullptr;
    QLabel *lbl_UserInfo = nullptr;
    QTimer *tmrRefreshTabs = nullptr;

    TMainFormActions &actions() { return *m_actions; }
    QWidget *page(Page page) const { return m_pages[size_t(page)]; }
    int tabIndex(Page page) const;
    bool isTabVisible(Page page) const;
    MainFormStartup::Outcome outcome() const { return m_outcome; }
    // The "Current" tab's page (empty until start-up creates it).
    QWidget *currentQueueForm() const { return m_currentQueue; }

    // TMainForm.NewInquiryForContact: the remote control's request.
    void NewInquiryForContact(const QByteArray &contactId);

public Q_SLOTS:
    // The creation sequence; returns through outcome().
    void FormCreate();
    // False when the start failed: the initialisation-error box was shown and
    // the program must end.
    bool FormShow();
    void FormDestroy();
    void act_ExitExecute();
    void tmrRefreshTabsTimer();

protected:
    bool event(QEvent *event) override;

private:
    void createCurrentQueueForm();
    void applyState();

    MainFormStartup &m_startup;
    maindata::TMainData &m_mainData;
    TMainFormActions *m_actions = nullptr;
    std::array<QWidget *, kPageCount> m_pages{};
    QPointer<QWidget> m_currentQueue;
    std::unique_ptr<TSplashForm> m_splash;
    MainFormStartup::Outcome m_outcome = MainFormStartup::Outcome::Failed;
    bool m_destroyed = false;
};

} // namespace kv::client
