#pragma once
// The state and rules of the E-mail page without its widgets: which folder is
// shown, its title, the folder entries the user may pick, which controls show,
// the status line and the automatic refresh's decision.
#include "mailflags.h"

#include <QString>
#include <QStringList>

namespace kv::mail {

struct FolderLayout {
    QString layoutKey;
    QString keyField;
    QString sortField;
    QString columns; // layout lines, one per line
};
FolderLayout folderLayout(MailFolder folder);

QString folderTitle(MailFolder folder);

class EmailQueuePage {
public:
    explicit EmailQueuePage(bool supervisor);

    // "Inbox", "Outbox", "Sent Items" and, for supervisors, "Deleted Email".
    QStringList folderEntries() const;
    QStringList tabCaptions() const;

    MailFolder folder() const { return m_folder; }
    void switchFolder(MailFolder folder);
    bool firstRefresh() const { return m_firstRefresh; }
    void refreshed() { m_firstRefresh = false; }

    bool resendVisible() const { return m_folder == MailFolder::Sent; }
    bool linkInquiryVisible() const { return m_folder == MailFolder::Inbox; }
    bool resubmitVisible() const { return m_folder == MailFolder::Outbox; }
    bool editVisible() const { return m_folder == MailFolder::Outbox; }
    bool daysBoxVisible() const { return m_folder == MailFolder::Sent; }
    bool flagMenu() const { return m_folder == MailFolder::Inbox; }

    // Empty: the status bar is hidden.
    QString statusText() const { return m_status; }

    // The 30-second timer: true when it may refresh now.
    bool automaticRefresh(int selectedRows);

private:
    bool m_supervisor = false;
    MailFolder m_folder = MailFolder::Inbox;
    bool m_firstRefresh = true;
    QString m_status;
};

QString refreshDisabledText();
QString multipleSelectedText();

} // namespace kv::mail
