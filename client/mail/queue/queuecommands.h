#pragma once
// The E-mail page's commands on messages, without widgets: open (with the
// USERLOCKED mark of a received message), delete per folder with the
// message's companions, resend, resubmit, the header editor of a failed
// message under its ".LCK" lock, and moving received messages out of the In
// folder. Questions go through the prompter; showing a message and editing
// a header are seams the window fills.
//
// A move of a received message and the delete of its EMAILINBOX row cannot be
// one step, so each move is journalled: a "<message>.MOVING" note in the In
// folder names the row and the target before anything moves and goes once
// the row is deleted. finishInterruptedMoves() completes what a crash left.
#include "mailfolders.h"

#include <core/result.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kv::db { class Connection; }
namespace kv::prompt { class Prompter; }

namespace kv::mail {

// The header editor's texts: To, Cc and Bcc as comma text, the log read-only.
struct HeaderEdit {
    QString to, cc, bcc, log;
};

// Comma text entries: split at "," outside double quotes, quotes removed
// ("" inside quotes is one quote), blanks trimmed, empty entries dropped.
QStringList commaTextEntries(const QString &text);
// Entries joined by ","; an entry with a blank, comma or quote in quotes (inner quotes doubled).
QString toCommaText(const QStringList &entries);

struct QueueCommandServices {
    std::shared_ptr<db::Connection> connection; // required
    prompt::Prompter *prompter = nullptr;       // required
    MailFolderPaths folders;
    int usersId = 0; // the logged-in user (USERLOCKED)
    // Shows a received message through the viewer proxy; true when it left
    // the inbox (made an inquiry, linked or deleted).
    std::function<bool(const QString &file, int inboxId)> viewInbox;
    // Shows a message of another folder with that folder's buttons.
    std::function<void(MailFolder folder, const QString &file)> viewFile;
    // Links the received messages (comma-separated keys) to one inquiry.
    std::function<void(const QString &keys)> linkMessages;
    // The header editor; nullopt when cancelled.
    std::function<std::optional<HeaderEdit>(const HeaderEdit &)> editHeader;
    // Lists the folder again (the Inbox shows who has a message open).
    std::function<void()> relist;
    // Test seam: runs after a received message's files moved, before its row goes.
    std::function<void()> afterMove;
};

class EmailQueueCommands {
public:
    explicit EmailQueueCommands(QueueCommandServices services);

    const QueueCommandServices &services() const { return m_services; }

    // Open of the Inbox's focused row; the caller refreshes afterwards.
    Result<void> OpenInbox(int inboxId);
    // Open of a row of the Outbox, Sent or Deleted listing.
    Result<void> OpenFile(MailFolder folder, const QString &fileName);

    // Delete, after the question. Inbox: keys; false when the user stopped.
    Result<bool> DeleteInbox(const QList<int> &inboxIds);
    // Outbox and Deleted: file names. Sent: file names with their SENTBOX_ID.
    Result<bool> DeleteFiles(MailFolder folder, const QStringList &fileNames, const QList<int> &sentIds = {});

    void Resend(const QStringList &fileNames);
    // Only names in the Error state (".KVF") change.
    void Resubmit(const QStringList &fileNames);
    Result<void> EditHeader(const QString &fileName);
    void LinkInquiry(const QList<int> &inboxIds);

    // Moves a received message (its file, then ".ATT", and ".ORIG" deleted or
    // moved along) into `target` and deletes its EMAILINBOX row, journalled.
    // `keepOrig`: the ".ORIG" copy moves too instead of being deleted.
    Result<void> moveReceived(int inboxId, const QString &fileName, const QString &target, bool keepOrig);
    // Completes the moves a crash interrupted (see the class comment).
    Result<int> finishInterruptedMoves();

    // The user's OperID of a USERS_ID.
    QString operIdOf(int usersId) const;

private:
    QString inboxFile(const QString &name) const;

    QueueCommandServices m_services;
};

} // namespace kv::mail
