/*
 * Holds the rules of the E-mail page that need no grid or database: the layout and title of each
 * folder, the entries offered to the user and whether the timer may refresh. Switching folders
 * sets the folder, the first-refresh mark and the status text together. The mark stays set until
 * the caller reports a finished refresh, and the timer check both answers and updates the status
 * text.
 */
#include "emailqueuepage.h"

namespace kv::mail {

// The values follow the field order of FolderLayout: layout key, key field, sort field, columns.
// Adjacent literals join into one string, so a column added at the end needs a "\n" on the line
// before it.
FolderLayout folderLayout(MailFolder folder)
{
    switch (folder) {
    case MailFolder::Inbox:
        // A field named here must also be in the column list of inboxSelect(), or its column stays
        // empty.
        return {QStringLiteral("QV_EMAIL"), QStringLiteral("EMAILINBOX_ID"), QStringLiteral("DATERECEIVED"),
                QStringLiteral("SYSFLAG=Read Flag!IMG2;75;imagebool[-1,2];1\n"
                               "USERFLAG=Message Flags!IMG8;75;imageint[3,4,5,6,7,8,9,10];1\n"
                               "ATTACHMENTS=Attachment Flag!IMG1;75;imagebool[-1,0];1\n"
                               "DATERECEIVED=Received;125;String;1\n"
                               "EMAILTO=To;250;String;1\n"
                               "EMAILFROM=From;250;String;1\n"
                               "SUBJECT=Subject;300;String;1\n"
                               "USERLOCKEDID=Opened By;100;String;1")};
    case MailFolder::Outbox:
        return {QStringLiteral("QV_EMOUT"), QStringLiteral("File_Id"), QStringLiteral("DATEFIELD"),
                QStringLiteral("MSGSTATE=;25;imageint0[10,11,12];1\n"
                               "MSGSTATEST=Status;70;String;1\n"
                               "DATEFIELD=Date Created;125;String;1\n"
                               "MSGTO=To;250;String;1\n"
                               "MSGFROM=From;250;String;1\n"
                               "SUBJECT=Subject;300;String;1")};
    case MailFolder::Sent:
        return {QStringLiteral("QV_EMSENT"), QStringLiteral("ID"), QStringLiteral("DateSent"),
                QStringLiteral("DATESENT=Sent;125;String;1\n"
                               "MSGTO=To;250;String;1\n"
                               "SUBJECT=Subject;300;String;1")};
    case MailFolder::Deleted:
        // Shares the layout key, key field and sort field with the Outbox but leaves out the two
        // message state columns.
        return {QStringLiteral("QV_EMOUT"), QStringLiteral("File_Id"), QStringLiteral("DATEFIELD"),
                QStringLiteral("DATEFIELD=Date Created;125;String;1\n"
                               "MSGTO=To;250;String;1\n"
                               "MSGFROM=From;250;String;1\n"
                               "SUBJECT=Subject;300;String;1")};
    }
    return {};
}

QString folderTitle(MailFolder folder)
{
    switch (folder) {
    case MailFolder::Inbox: return QStringLiteral("E-Mail Inbox");
    case MailFolder::Outbox: return QStringLiteral("E-Mail Outbox");
    case MailFolder::Sent: return QStringLiteral("E-Mail Sent Messages");
    case MailFolder::Deleted: return QStringLiteral("E-Mail Deleted Messages");
    }
    return {};
}

QString refreshDisabledText()
{
    return QStringLiteral("Automatic Refresh Disabled -- Automatic Refresh is only enabled when displaying the Inbox");
}

QString multipleSelectedText() { return QStringLiteral("Automatic Refresh Disabled -- Multiple Messages Selected."); }

// Goes through switchFolder() so the start state follows the same rules as a later switch;
// m_supervisor is already set when it runs.
EmailQueuePage::EmailQueuePage(bool supervisor) : m_supervisor(supervisor) { switchFolder(MailFolder::Inbox); }

QStringList EmailQueuePage::folderEntries() const
{
    QStringList entries{QStringLiteral("Inbox"), QStringLiteral("Outbox"), QStringLiteral("Sent Items")};
    if (m_supervisor)
        entries << QStringLiteral("Deleted Email");
    return entries;
}

// Same folders in the same order as folderEntries(), with other wording for two of them; a new
// folder has to be added to both.
QStringList EmailQueuePage::tabCaptions() const
{
    QStringList tabs{QStringLiteral("Inbox"), QStringLiteral("Outbox"), QStringLiteral("Sentbox")};
    if (m_supervisor)
        tabs << QStringLiteral("Deleted");
    return tabs;
}

void EmailQueuePage::switchFolder(MailFolder folder)
{
    // Repeats the supervisor rule for callers that ask for the folder directly instead of picking
    // an offered entry.
    if (folder == MailFolder::Deleted && !m_supervisor)
        folder = MailFolder::Inbox;
    m_folder = folder;
    m_firstRefresh = true;
    m_status = folder == MailFolder::Inbox ? QString() : refreshDisabledText();
}

bool EmailQueuePage::automaticRefresh(int selectedRows)
{
    // The status is left alone here, since switchFolder() has already set the text for these
    // folders.
    if (m_folder != MailFolder::Inbox)
        return false;
    // One selected row does not stop the refresh, two do. Once the selection is back to one or
    // none, the next call clears the message.
    if (selectedRows >= 2) {
        m_status = multipleSelectedText();
        return false;
    }
    m_status.clear();
    return true;
}

} // namespace kv::mail
