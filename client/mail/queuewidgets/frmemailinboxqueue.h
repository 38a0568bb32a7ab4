#pragma once
// The E-mail page of the main window: the folder list and tabs, the toolbar,
// the days box of the Sent listing, the list grid of the folder shown, the
// flag menu of the Inbox, the status line and the 30-second refresh of the
// Inbox. Everything it decides comes from EmailQueueController.
#include <mainform/pageseams.h>
#include <queue/emailqueuecontroller.h>

#include <QHash>
#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabBar;
class QTimer;
class QToolBar;
class QVBoxLayout;

namespace kv::gridwidgets { class TGridView; }
namespace kv::prompt { class Prompter; }

namespace kv::mail {

class TfrmEmailInboxQueue : public QWidget, public client::IPageForm {
    Q_OBJECT
public:
    // `prompter` outlives the page (may be empty: errors are then only traced).
    TfrmEmailInboxQueue(EmailQueueContext context, prompt::Prompter *prompter, QWidget *parent = nullptr);
    ~TfrmEmailInboxQueue() override;

    EmailQueueController &controller() { return m_controller; }
    gridwidgets::TGridView *gridView() const { return m_view; }

    // IPageForm: each activation lists the folder again (the first comes
    // right after the page was made and listed).
    void activatePage() override;

    // Switches through the folder list, as the user's choice does.
    void selectFolder(MailFolder folder);

    QLabel *lblTitle = nullptr;
    QComboBox *cbFolders = nullptr;
    QTabBar *tabFolders = nullptr;
    QToolBar *tbActions = nullptr;
    QAction *actRefresh = nullptr, *actOpen = nullptr, *actDelete = nullptr, *actReSend = nullptr,
            *actReSubmit = nullptr, *actLinkInquiry = nullptr, *actEdit = nullptr;
    QWidget *pnlDays = nullptr;
    QLineEdit *edDays = nullptr;
    QMenu *mnuList = nullptr;
    QAction *mnuMarkUnread = nullptr, *mnuMarkRead = nullptr, *mnuClearFlag = nullptr;
    QList<QAction *> mnuColours; // Red ... White
    QLabel *StatusBar = nullptr;
    QTimer *tmrRefresh = nullptr;

    // The slots of the window.
    void actRefreshExecute();
    void cbFoldersChange();
    void tabFoldersChange(int index);
    void tmrRefreshTimer();
    void edDaysKeyEnter();
    void UpdateActions();
    void applyFlag(const FlagCommand &command);

    // The queue commands that act on the selection: Open (also the list's
    // double-click), Delete, ReSend, ReSubmit, LinkInquiry and Edit. A command
    // nobody answers stays disabled, and the double-click does nothing.
    void onCommand(const QString &command, std::function<void()> handler);
    bool commandAnswered(const QString &command) const { return m_commands.contains(command); }

private:
    void showFolder();
    void rebuildView();
    void reportFailure(const Result<void> &result);
    void showListMenu(const QPoint &pos);

    void runCommand(const QString &command);

    QHash<QString, std::function<void()>> m_commands;
    EmailQueueController m_controller;
    prompt::Prompter *m_prompter;
    QVBoxLayout *m_gridHost = nullptr;
    gridwidgets::TGridView *m_view = nullptr;
    bool m_switching = false;
    bool m_listedAtCreation = true;
};

// The pictures of the page's image cells, by index: 0 attachment, 2 unread,
// 3..10 no flag and the seven colour flags, 10..12 the Outbox states.
std::vector<QImage> emailCellImages();
// The pictures of the image headers: 1 attachment, 2 unread, 8 flag.
std::vector<QImage> emailHeaderImages();

} // namespace kv::mail
