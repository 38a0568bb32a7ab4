#pragma once
// The E-mail page without its widgets: which folder is shown, the grid of its
// listing, the refresh with the new-mail sound, the flag commands on the
// focused Inbox row and the enabling of the commands. The window only shows
// this and forwards its controls.
#include "emailqueuepage.h"
#include "inboxflags.h"
#include "mailfolders.h"
#include "sentlisting.h"

#include <core/result.h>

#include <QDate>
#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace kv::db { class Connection; }
namespace kv::grid {
struct TGridLayoutLine;
class IGridLayoutStore;
class tGridSupport;
} // namespace kv::grid

namespace kv::mail {

struct EmailQueueContext {
    std::shared_ptr<db::Connection> connection;
    MailFolderPaths folders;
    bool supervisor = false; // USERS.SUPERVISOR: the Deleted folder
    bool mayDelete = false;  // SEC_PO_DELETE
    bool mayManage = false;  // SEC_PO_MANAGE: Edit
    // The seven colour captions (PROMPTS Flag1Prompt..Flag7Prompt), Red to White.
    QStringList flagCaptions;
    std::shared_ptr<grid::IGridLayoutStore> layoutStore; // the user's column layouts; may be empty
    std::function<void()> newMail;          // plays the Inbox sound
    std::function<void()> updateTabCaption; // the main window's E-mail tab count
    std::function<QDate()> today;           // empty: the local date
};

// The default colour captions, Red to White.
QStringList defaultFlagCaptions();
// The captions from the PROMPTS settings group (`setting` answers a key; a
// blank value keeps the default).
QStringList flagCaptions(const std::function<QString(const QString &)> &setting);

// The Inbox listing's statement: every row of VIEWEMAILINBOX with the key,
// FLAG, EMAILMESSAGE and the view's columns that `lines` name.
QString inboxSelect(const std::vector<grid::TGridLayoutLine> &lines);

class EmailQueueController {
public:
    explicit EmailQueueController(EmailQueueContext context);
    ~EmailQueueController();

    const EmailQueuePage &page() const { return m_page; }
    const EmailQueueContext &context() const { return m_context; }
    // The grid of the listing shown; a folder switch replaces it.
    grid::tGridSupport *grid() const { return m_grid.get(); }

    // Drops the grid, makes the folder's grid and lists the folder. The
    // Deleted folder is only for supervisors (others get the Inbox).
    Result<void> switchFolder(MailFolder folder);
    // Lists the current folder again into the same grid.
    Result<void> refresh();

    // The days box of the Sent listing; refresh() rewrites it with the number used.
    QString daysText() const { return m_daysText; }
    void setDaysText(const QString &text) { m_daysText = text; }

    // The 30-second timer: true when the Inbox may refresh now (see EmailQueuePage).
    bool automaticRefreshAllowed() { return m_page.automaticRefresh(selectedCount()); }

    int selectedCount() const;
    // The enabling rules applied to the grid's selection.
    CommandEnabling enabling() const;
    bool deleteAllowed() const { return m_context.mayDelete; }

    // A flag command on the focused Inbox row. False when the row is gone;
    // the listing is refreshed either way.
    Result<bool> flagFocused(const FlagCommand &command);

    // Rows the last listing of the Inbox held; the largest key seen.
    int rowCount() const;

    // The keys of the selected rows, in list order, and the focused key (-1: none).
    QList<int> selectedKeys() const;
    int focusedKey() const;
    // The listed file of an Outbox or Deleted row and a Sent row, by key.
    MailFileRow fileRow(int key) const { return m_files.value(key); }
    SentRow sentRow(int key) const { return m_sent.value(key); }

private:
    Result<void> load();

    EmailQueueContext m_context;
    EmailQueuePage m_page;
    std::unique_ptr<grid::tGridSupport> m_grid;
    NewMailWatch m_watch;
    QString m_daysText = QStringLiteral("7");
    QHash<int, MsgState> m_states; // Outbox rows by File_Id
    QHash<int, MailFileRow> m_files;
    QHash<int, SentRow> m_sent;
};

} // namespace kv::mail
