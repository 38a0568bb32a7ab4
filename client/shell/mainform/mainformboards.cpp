// The main window's bulletin-board button with its drop-down of the user's
// boards, and the Launch menu over the launch-pad and link lists.

#include "mainform.h"
#include "pageseams.h"

#include <maindata/globaldata.h>
#include <tables/kelvarodminterfaces.h>

#include <client/boards/boardmenu.h>
#include <client/boardswidgets/boardpixmaps.h>
#include <client/boardswidgets/bulletinboardform.h>
#include <launch/launchmenu.h>
#include <launch/linkliststore.h>
#include <launch/listlinkscontroller.h>
#include <launch/widgets/listlinksdlg.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace kv::client {

// The button starts hidden and its drop-down empty; showBoardItems() fills and shows them once the
// board menu is built. A plain click opens the drop-down, as the button has no command of its own.
void TMainForm::createBulletinBoardButton()
{
    mnuBulletinBoard = new QMenu(this);
    mnuBulletinBoard->setObjectName(QStringLiteral("mnuBulletinBoard"));
    btnBulletinBoard = new QToolButton(this);
    btnBulletinBoard->setObjectName(QStringLiteral("btnBulletinBoard"));
    btnBulletinBoard->setText(QStringLiteral("Bulletin Boards"));
    btnBulletinBoard->setToolTip(QStringLiteral("Bulletin Boards"));
    btnBulletinBoard->setIcon(boardswidgets::boardMenuIcon(0));
    btnBulletinBoard->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnBulletinBoard->setPopupMode(QToolButton::InstantPopup);
    btnBulletinBoard->setMenu(mnuBulletinBoard);
    // In a tool bar the button shows and hides through its action.
    if (auto *toolBar = findChild<QToolBar *>(QStringLiteral("tbMain"))) {
        // addWidget() returns the action that stands for the button in the tool bar;
        // showBoardItems() finds it again by the name given here.
        QAction *a = toolBar->addWidget(btnBulletinBoard);
        a->setObjectName(QStringLiteral("actBulletinBoard"));
        a->setVisible(false);
    }
    btnBulletinBoard->setVisible(false);
}

void TMainForm::showBoardItems()
{
    // Deletes the old items with their connections, so repeated refreshes do not pile up entries.
    mnuBulletinBoard->clear();
    const bool visible = m_boardMenu && m_boardMenu->buttonVisible();
    if (QAction *a = findChild<QAction *>(QStringLiteral("actBulletinBoard")))
        a->setVisible(visible);
    btnBulletinBoard->setVisible(visible);
    if (!visible)
        return;
    // The button takes the highest level among the items: 3 for UnreadSpecial, 1 for Unread, 0
    // otherwise. Items of level 1, 3, 0 raise it to 1, then 3, where it stays, so image 3 is
    // shown.
    int unread = 0;
    for (const boards::BoardMenuItem &item : m_boardMenu->items()) {
        if (item.separator()) {
            mnuBulletinBoard->addSeparator();
            continue;
        }
        QAction *a = mnuBulletinBoard->addAction(boardswidgets::boardMenuIcon(item.image), item.caption);
        a->setData(item.tag);
        // The tag is copied, because the click comes after the loop has ended.
        connect(a, &QAction::triggered, this, [this, tag = item.tag] { BulletinBoardClick(tag); });
        unread = std::max(unread, item.image == boards::BoardMenuItem::UnreadSpecial ? 3 : (item.image == boards::BoardMenuItem::Unread ? 1 : 0));
    }
    btnBulletinBoard->setIcon(boardswidgets::boardMenuIcon(unread));
}

// The user's key and supervisor right are handed over at construction, so another user needs a new
// BoardMenu. Without a user the button stays as it was.
void TMainForm::buildBulletinBoardMenu()
{
    auto user = m_mainData.CurrentUser();
    if (!user)
        return;
    m_boardMenu = std::make_unique<boards::BoardMenu>(m_mainData.Connection(), &m_mainData.Settings(), user->USERS_ID().AsInteger(),
                                                      user->SUPERVISOR().AsBoolean());
    m_boardMenu->build();
    showBoardItems();
}

// Gives 0 when the button is not to be shown, and also when refresh() throws, since result is set
// only after it returns. A hidden button is not refreshed, so this method does not bring it back.
int TMainForm::RefreshBulletinBoards()
{
    if (!m_boardMenu || !m_boardMenu->buttonVisible())
        return 0;
    int result = 0;
    guarded([&] { result = m_boardMenu->refresh(); });
    showBoardItems();
    return result;
}

void TMainForm::BulletinBoardClick(int tag)
{
    if (tag == -1) {
        // Without a launcher or a prompter the click passes silently.
        if (m_context.launcher && m_context.prompter)
            guarded([this] { programs().startBulletinBoardConfiguration(); });
        return;
    }
    if (tag == 0) {
        if (m_context.prompter)
            m_context.prompter->information(starttexts::appTitle(), boards::BoardMenu::invalidOption());
        return;
    }
    auto user = m_mainData.CurrentUser();
    if (!user || !m_context.prompter)
        return;
    const boards::BoardUser boardUser{user->USERS_ID().AsInteger(), user->OPERID().AsString(), user->SUPERVISOR().AsBoolean()};
    boardswidgets::showBulletinBoard(m_mainData.Connection(), boardUser, tag, *m_context.prompter, this, m_context.formStates);
    raise();
    activateWindow();
    // The current queue reads the boards' state again with its refresh.
    if (auto *queue = dynamic_cast<IPageForm *>(currentQueueForm()))
        queue->activatePage();
    else
        RefreshBulletinBoards();
}

// Rebuilds the whole menu: the "none" placeholder, the user's entries, then the two edit commands.
// A failed read throws, so the caller has to deal with it, as editLaunchList() does through
// guarded().
void TMainForm::BuildLaunchMenu()
{
    QMenu *menu = m_actions->menu(QStringLiteral("Launch"));
    auto user = m_mainData.CurrentUser();
    if (!menu || !user)
        return;
    // actions() returns a copy of the list, so removing inside the loop is allowed. Deletion waits
    // for the event loop, because this method can run from the triggered signal of an edit command
    // in this very menu, and deleting at once would destroy the sender during its own signal.
    // Actions owned elsewhere are only taken out.
    for (QAction *a : menu->actions()) {
        menu->removeAction(a);
        if (a->parent() == menu || a->parent() == this)
            a->deleteLater();
    }
    QAction *none = menu->addAction(launchpad::launchtexts::none());
    none->setObjectName(QStringLiteral("mnu_NoLaunchPad"));
    none->setEnabled(false);
    launchpad::LinkListStore store(m_mainData.Connection());
    auto entries = launchpad::launchMenuEntries(store, user->USERS_ID().AsInteger());
    if (!entries)
        throw kv::Exception(entries.error());
    for (const launchpad::LaunchMenuEntry &entry : *entries) {
        if (entry.separator) {
            menu->addSeparator();
            continue;
        }
        QAction *a = menu->addAction(entry.item.description);
        a->setObjectName(QStringLiteral("TLaunchItem"));
        a->setData(entry.image);
        // Command and parameters are copied, because the entries end with this method.
        connect(a, &QAction::triggered, this,
                [this, command = entry.item.target, parameters = entry.item.parameters] { launchItemClick(command, parameters); });
    }
    // Decided only now: the placeholder had to be added first to stand at the top, when the
    // entries were not yet read.
    none->setVisible(launchpad::launchMenuEmpty(*entries));
    QAction *pad = menu->addAction(launchpad::launchtexts::editLaunchpad());
    pad->setObjectName(QStringLiteral("mnuEditLaunchpad"));
    connect(pad, &QAction::triggered, this, [this] { editLaunchList(false); });
    QAction *links = menu->addAction(launchpad::launchtexts::editLinks());
    links->setObjectName(QStringLiteral("mnuEditLinks"));
    connect(links, &QAction::triggered, this, [this] { editLaunchList(true); });
}

void TMainForm::launchItemClick(const QString &command, const QString &parameters)
{
    if (!m_context.launcher)
        return;
    // Override cursors stack, so each one set needs its restore; it comes before the error box,
    // which would otherwise show the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto started = launchpad::launchItem(*m_context.launcher, command, parameters);
    QApplication::restoreOverrideCursor();
    if (!started && m_context.prompter)
        m_context.prompter->error(starttexts::appTitle(), launchpad::launchtexts::launchFailed() + QStringLiteral("\r\n") + started.error());
}

void TMainForm::editLaunchList(bool links)
{
    auto user = m_mainData.CurrentUser();
    if (!user || !m_context.prompter)
        return;
    // Errors thrown in here, those of BuildLaunchMenu() included, end in guarded()'s message.
    guarded([&] {
        launchpad::LinkListStore store(m_mainData.Connection());
        launchpad::ListLinksController controller(
            store, launchpad::LinkListUser{user->USERS_ID().AsInteger(), user->OPERID().AsString(), user->SUPERVISOR().AsBoolean()});
        auto set = links ? controller.EditLinks() : controller.EditLaunchpad();
        if (!set)
            throw kv::Exception(set.error());
        launchpad::TListLinksDlg dialog(controller, *m_context.prompter, this);
        dialog.setUp();
        dialog.exec();
        // The result of exec() is not looked at, so the menu is read again after a cancel too.
        BuildLaunchMenu();
    });
    // The dashboard shows the links; it reads them again when it is shown next.
    if (links && pgMain->currentIndex() == tabIndex(Page::MyKelvaro))
        page_QueueChange();
}

} // namespace kv::client
