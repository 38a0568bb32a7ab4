/*
 * Runs the E-mail page: it picks the folder, lists it into a grid and applies flag commands to the
 * focused Inbox row. A folder switch resets the per-folder state, builds a new grid and ends in a
 * refresh; a refresh loads the rows, sorts them where needed and, for the Inbox, checks for new
 * mail. The Inbox is queried by the grid itself, while the other folders are read into rows first
 * and remembered by key for later lookups. The page object decides which folder really applies, so
 * the code asks it after a switch instead of trusting the requested value.
 */
#include "emailqueuecontroller.h"

#include <grid/gridsupport.h>
#include <grid/igridlayoutstore.h>

#include <db/connection.h>

namespace kv::mail {

QStringList defaultFlagCaptions()
{
    return {QStringLiteral("Red"),  QStringLiteral("Yellow"), QStringLiteral("Green"), QStringLiteral("Cyan"),
            QStringLiteral("Blue"), QStringLiteral("Gray"),   QStringLiteral("White")};
}

// Setting keys count from 1 and the list from 0, so Flag1Prompt replaces the entry at index 0. The
// trim only tests for blank; the value is stored with its spaces.
QStringList flagCaptions(const std::function<QString(const QString &)> &setting)
{
    QStringList captions = defaultFlagCaptions();
    if (!setting)
        return captions;
    for (int i = 0; i < captions.size(); ++i) {
        const QString value = setting(QStringLiteral("Flag%1Prompt").arg(i + 1));
        if (!value.trimmed().isEmpty())
            captions[i] = value;
    }
    return captions;
}

QString inboxSelect(const std::vector<grid::TGridLayoutLine> &lines)
{
    // Every row of the view, but only the columns the grid can show: the
    // view has twice as many as the default layout, and reading the others
    // for 50,000 messages would only be thrown away. A layout line naming
    // no column of the view stays empty, as it would with every column read.
    static const QStringList columns{
        QStringLiteral("EMAILINBOX_ID"), QStringLiteral("FLAG"),          QStringLiteral("EMAILMESSAGE"),
        QStringLiteral("ATTACHMENTS"),   QStringLiteral("EMAILFROM"),     QStringLiteral("DATERECEIVED"),
        QStringLiteral("PROCESSED"),     QStringLiteral("DATEPROCESSED"), QStringLiteral("SUBJECT"),
        QStringLiteral("CONID"),         QStringLiteral("CONCOM"),        QStringLiteral("CONNAME"),
        QStringLiteral("USERLOCKED"),    QStringLiteral("USERLOCKEDID"),  QStringLiteral("EMAILTO"),
        QStringLiteral("USERFLAG"),      QStringLiteral("SYSFLAG")};
    // These three are selected whatever the layout says; the key has to be there because load()
    // names it as the grid's key field.
    QStringList chosen{QStringLiteral("EMAILINBOX_ID"), QStringLiteral("FLAG"), QStringLiteral("EMAILMESSAGE")};
    for (const grid::TGridLayoutLine &line : lines) {
        for (const QString &column : columns) {
            // The name is added in this list's spelling, not the layout's, so layout text never
            // gets into the SQL. A line for " subject " adds SUBJECT, and a second one adds
            // nothing.
            if (column.compare(line.field.trimmed(), Qt::CaseInsensitive) == 0 && !chosen.contains(column))
                chosen << column;
        }
    }
    return QStringLiteral("SELECT %1 FROM VIEWEMAILINBOX").arg(chosen.join(QStringLiteral(", ")));
}

// The page reads m_context, not the parameter, which has been moved from by then; this relies on
// m_context being declared before m_page. No grid exists until the first switch or refresh.
EmailQueueController::EmailQueueController(EmailQueueContext context)
    : m_context(std::move(context)), m_page(m_context.supervisor)
{
    // Any other count is replaced as a whole, so readers of the context can index all seven
    // colours.
    if (m_context.flagCaptions.size() != 7)
        m_context.flagCaptions = defaultFlagCaptions();
}

// Defined here because the header only forward-declares the grid class, and unique_ptr needs the
// full type to delete it.
EmailQueueController::~EmailQueueController() = default;

Result<void> EmailQueueController::switchFolder(MailFolder folder)
{
    // The page may turn Deleted into Inbox, so everything below uses m_page.folder() and not the
    // argument.
    m_page.switchFolder(folder);
    m_states.clear();
    // A new listing: the first Inbox refresh only marks what is there.
    m_watch = NewMailWatch();
    if (m_page.folder() == MailFolder::Sent)
        m_daysText = QStringLiteral("7");
    const FolderLayout layout = folderLayout(m_page.folder());
    // Destroys the old grid before the new one is constructed; the assignment alone would do it
    // afterwards. Pointers taken from grid() earlier are invalid from here on.
    m_grid.reset();
    m_grid = std::make_unique<grid::tGridSupport>(layout.columns, layout.layoutKey, m_context.layoutStore.get(),
                                                  m_context.supervisor);
    return refresh();
}

// Needs an existing grid, which refresh() makes sure of.
Result<void> EmailQueueController::load()
{
    const FolderLayout layout = folderLayout(m_page.folder());
    switch (m_page.folder()) {
    case MailFolder::Inbox: {
        if (!m_context.connection)
            return makeError(ErrorKind::NotConfigured, QStringLiteral("The E-mail page has no database connection."));
        // The columns come from the grid's current layout lines, so each refresh reads what the
        // layout names at that moment.
        return m_grid->LoadQuery(m_context.connection, inboxSelect(m_grid->Lines()), {}, layout.keyField);
    }
    case MailFolder::Outbox:
    case MailFolder::Deleted: {
        const QList<MailFileRow> rows = m_page.folder() == MailFolder::Outbox ? listOutbox(m_context.folders.out)
                                                                             : listDeleted(m_context.folders.deleted);
        m_states.clear();
        m_files.clear();
        for (const MailFileRow &r : rows) {
            m_states.insert(r.fileId, r.msgState);
            m_files.insert(r.fileId, r);
        }
        db::RecordSet table = mailFilesTable(rows);
        m_grid->LoadData(table, layout.keyField);
        return {};
    }
    case MailFolder::Sent: {
        if (!m_context.connection)
            return makeError(ErrorKind::NotConfigured, QStringLiteral("The E-mail page has no database connection."));
        const int days = sentDays(m_daysText);
        // Written back before the query runs, so the box shows the number used even if the listing
        // fails.
        m_daysText = QString::number(days);
        const QDate today = m_context.today ? m_context.today() : QDate::currentDate();
        auto rows = listSent(*m_context.connection, sentCutOff(today, days));
        if (!rows)
            return rows.failure();
        // Cleared only after a successful query; a failure above leaves the previous rows
        // available to sentRow().
        m_sent.clear();
        for (const SentRow &r : *rows)
            m_sent.insert(r.id, r);
        db::RecordSet table = sentTable(*rows);
        m_grid->LoadData(table, layout.keyField);
        return {};
    }
    }
    return {};
}

Result<void> EmailQueueController::refresh()
{
    // switchFolder() creates the grid and calls back into refresh(), which then passes this test,
    // so the recursion is one level deep.
    if (!m_grid)
        return switchFolder(m_page.folder());
    const bool inbox = m_page.folder() == MailFolder::Inbox;
    if (inbox)
        m_page.automaticRefresh(0); // hides the status line
    auto loaded = load();
    // Leaving here skips refreshed(), so the next successful load still counts as the first and
    // gets sorted.
    if (!loaded)
        return loaded;
    const FolderLayout layout = folderLayout(m_page.folder());
    // The Inbox is sorted only on its first load, so later refreshes do not set the sort again;
    // the other folders are sorted each time.
    if (!inbox || m_page.firstRefresh())
        m_grid->Sortfield(layout.sortField, Qt::AscendingOrder);
    if (inbox) {
        // listed() stands first because it has to move the mark on every refresh, even when no
        // sound callback is set.
        if (m_watch.listed(m_grid->HighestPrimaryKey()) && m_context.newMail)
            m_context.newMail();
        if (m_context.updateTabCaption)
            m_context.updateTabCaption();
    }
    m_page.refreshed();
    return {};
}

int EmailQueueController::selectedCount() const
{
    if (!m_grid)
        return 0;
    const QString list = m_grid->SelectedList();
    // Keys are separated by commas, so "12,15,18" has two commas and counts as three; an empty
    // list needs its own case or it would count as one.
    return list.isEmpty() ? 0 : int(list.count(QLatin1Char(',')) + 1);
}

CommandEnabling EmailQueueController::enabling() const
{
    QList<SelectedRow> selected;
    if (m_grid) {
        const QStringList keys = m_grid->SelectedList().split(QLatin1Char(','), Qt::SkipEmptyParts);
        // Keys without a stored state, as in the Inbox and Sent listings, are passed on as
        // Pending.
        for (const QString &key : keys)
            selected.append({m_states.value(key.toInt(), MsgState::Pending)});
    }
    return commandEnabling(m_page.folder(), selected, m_context.mayManage);
}

Result<bool> EmailQueueController::flagFocused(const FlagCommand &command)
{
    if (m_page.folder() != MailFolder::Inbox || !m_grid || !m_context.connection)
        return false;
    const int id = m_grid->SelectedId();
    if (id < 0)
        return false;
    auto done = applyFlagCommand(*m_context.connection, id, command);
    if (!done)
        return done;
    // Also runs when no row was changed, so a message that is gone drops out of the list. An error
    // here is returned although the flag may already be written.
    if (auto refreshed = refresh(); !refreshed)
        return refreshed.failure();
    return *done;
}

QList<int> EmailQueueController::selectedKeys() const
{
    QList<int> keys;
    if (!m_grid)
        return keys;
    for (const QString &key : m_grid->SelectedList().split(QLatin1Char(','), Qt::SkipEmptyParts))
        keys << key.trimmed().toInt();
    return keys;
}

int EmailQueueController::focusedKey() const { return m_grid ? m_grid->SelectedId() : -1; }

int EmailQueueController::rowCount() const { return m_grid ? m_grid->RecordCount() : 0; }

} // namespace kv::mail
