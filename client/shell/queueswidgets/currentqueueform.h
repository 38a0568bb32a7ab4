#pragma once

// TfrmMainCurrentQueue: the client's main screen, the open inquiries, docked
// into the "Current" tab. A thin window over queues::CurrentQueuePage: it lays
// out the header (Display, View, Line Only, Hide Waiting, Refresh, the view
// menu), the two notes memos, the grid with its popup and the status bars,
// runs the refresh timer and forwards everything else.

#include <queues/currentqueue.h>

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace kv::picklist {
class PickListStore;
}
namespace kv::gridwidgets {
class TGridView;
}

namespace kv::queueswidgets {

class TfrmMainCurrentQueue : public QWidget {
    Q_OBJECT
public:
    // `lists` serves the change-line dialog's pick list (empty: the page's
    // own over its connection). Without a user registry in the context the
    // page reads the sound setting from the user's own.
    TfrmMainCurrentQueue(queues::CurrentQueueContext context, picklist::PickListStore *lists = nullptr,
                         QWidget *parent = nullptr);
    ~TfrmMainCurrentQueue() override;

    queues::CurrentQueuePage &page() { return *m_page; }
    int SelectedInquiryId() const { return m_page->SelectedInquiryId(); }
    // The main window's page interface: refreshed at every activation.
    void activatePage() { actRefreshExecute(); }
    bool hasFocusedRow() const { return m_page->SelectedInquiryId() != -1; }
    void RefreshQueue() { actRefreshExecute(); }

    // How the page shows its modal dialogs (tests answer them in place).
    std::function<int(QDialog &)> execDialog;

    QLabel *InqQuePanel = nullptr;
    QComboBox *cboInqDisplay = nullptr;
    QComboBox *cbo_Views = nullptr;
    QCheckBox *chkOnHold = nullptr;
    QCheckBox *chkHideSuspend = nullptr;
    QPushButton *btn_Refresh = nullptr;
    QToolButton *btnViewManage = nullptr;
    QPlainTextEdit *memOrigProb = nullptr;
    QPlainTextEdit *memResNotes = nullptr;
    gridwidgets::TGridView *vstCurrent = nullptr;
    QMenu *pop_CurrentInquiries = nullptr;
    QLabel *rzsbrPostOffice = nullptr;
    QLabel *rzsbBBSUnread = nullptr;
    QTimer *tmr_Refresh = nullptr;
    QAction *actRefresh = nullptr;

    QAction *menuItem(const QString &objectName) const;

public Q_SLOTS:
    void actRefreshExecute();
    void btn_RefreshClick();
    void tmr_RefreshTimer();
    void cboInqDisplayChange();
    void cbo_ViewsChange();
    void chkOnHoldClick();
    void pop_CurrentInquiriesPopup();
    void vstCurrentFocusChanged();
    void vstCurrentDblClick();
    void actPhoneLineExecute();
    void FlagClick(int value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildHeader();
    void buildPopup();
    void loadViews(const QString &select);
    void showNotes();
    void showBars();
    // Timer off, the call, timer on (also when the call fails).
    void paused(const std::function<void()> &body);
    void guarded(const std::function<void()> &body);

    std::unique_ptr<queues::CurrentQueuePage> m_page;
    std::unique_ptr<picklist::PickListStore> m_ownLists;
    std::unique_ptr<registry::Registry> m_ownRegistry;
    picklist::PickListStore *m_lists;
    prompt::Prompter *m_prompter;
    QMenu *m_viewMenu = nullptr;
    bool m_loadingBoxes = false;
};

} // namespace kv::queueswidgets
