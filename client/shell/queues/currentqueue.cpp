/*
 * Runs the list of open inquiries: a refresh builds one SQL text from the chosen display, the two
 * switches and the clock, compares the answer with the rows already held and fills the grid only
 * when something differs. create() comes first, because it loads the filters and views that the
 * later steps use. The rows in m_rows are shared by the key index, the alert check, the memos and
 * the popup, all through one cursor. Applying a view only marks the layout as changed; the rows
 * appear in it at the next refresh.
 */
#include "currentqueue.h"

#include "queuesql.h"

#include <maindata/inquirylocks.h>

#include <core/exception.h>
#include <db/connection.h>
#include <db/recordset.h>
#include <filelock/netfilelock.h>
#include <launcher/eventsound.h>
#include <foundation/booltext.h>
#include <prompter/prompter.h>
#include <registry/registry.h>
#include <settings/ikelvarosettings.h>
#include <settings/sqltools.h>

#include <QFileInfo>

namespace kv::queues {

namespace {

const QString kCaption = QStringLiteral("Quenlix Kelvaro");
const QString kKey = QStringLiteral("INQUIRY_ID");

QString soundKey() { return launch::eventSoundKey(QStringLiteral("Inquiry Queue Change")); }

// The same columns and values in the same order.
bool sameRows(db::RecordSet &a, db::RecordSet &b)
{
    // Equal row counts let the loop below test only a for its end. Row order matters too: the same
    // inquiries sorted differently count as a change.
    if (a.rowCount() != b.rowCount() || a.fieldCount() != b.fieldCount() || a.fieldNames() != b.fieldNames())
        return false;
    const int columns = a.fieldCount();
    // Both cursors are moved, and after a full match they stand past the last row, so a caller has
    // to position them again before reading.
    for (a.first(), b.first(); !a.eof(); a.next(), b.next()) {
        for (int c = 0; c < columns; ++c) {
            if (a.value(c) != b.value(c))
                return false;
        }
    }
    return true;
}

// Turns the sound off for one scope and back to what it was.
class QuietScope {
public:
    // The old value is copied before the flag is cleared, so a scope opened while the sound is
    // already off leaves it off. The destructor also restores it when refresh() throws.
    explicit QuietScope(bool &flag) : m_flag(flag), m_was(flag) { m_flag = false; }
    ~QuietScope() { m_flag = m_was; }

private:
    bool &m_flag;
    bool m_was;
};

} // namespace

// The context is moved into m_context first and only the member is used afterwards. The views are
// built over the grid, so the grid has to exist before them; as the later member, m_views is also
// destroyed first.
CurrentQueuePage::CurrentQueuePage(CurrentQueueContext context, QObject *parent)
    : QObject(parent), m_context(std::move(context))
{
    Q_ASSERT(m_context.settings);
    m_grid = std::make_unique<grid::tGridSupport>(currentQueueFactoryLayout(), QString(), nullptr, m_context.user.supervisor);
    m_views = std::make_unique<CurrentViews>(m_context.connection, *m_context.settings, *m_grid, m_context.prompter);
}

CurrentQueuePage::~CurrentQueuePage() = default;

QDateTime CurrentQueuePage::now() const { return m_context.clock ? m_context.clock() : QDateTime::currentDateTime(); }

void CurrentQueuePage::create()
{
    m_filters = FilterList(GetCurrentQueueFilters(*m_context.connection, m_context.user, now()));
    // The operator's own entry is preselected only if the filter list contains it. Otherwise the
    // display name is empty.
    m_display = m_filters.indexOf(m_context.user.operId) >= 0 ? m_context.user.operId : QString();
    m_views->load();
    m_view = m_views->initialSelection();
    // The view goes in before the first read, so that read fills a grid whose columns and sort are
    // already settled.
    viewChanged(m_view);
    m_grid->ColorizeGrid(QStringLiteral("NormalText"), QStringLiteral("NormalBack"), QStringLiteral("HighText"),
                         QStringLiteral("HighBack"));
    // The first refresh plays no sound, whatever the alert rows.
    QuietScope quiet(soundEnabled);
    refresh();
}

int CurrentQueuePage::refreshIntervalMs() const
{
    bool ok = false;
    const int seconds = settingOr(*m_context.settings, QStringLiteral("Options"), QStringLiteral("QueueRefreshRate")).trimmed().toInt(&ok);
    // Text that is not a whole number gives 360 seconds, thus 360000 ms. A stored "30" gives
    // 30000, and a stored "0" parses and is returned as 0.
    return (ok ? seconds : 360) * 1000;
}

QString CurrentQueuePage::BuildDisplayFilter() const
{
    return buildDisplayFilter({m_filters.condition(m_display), hideWaiting, lineOnly, now(), m_context.connection->sqlMode()});
}

QString CurrentQueuePage::displayChanged(const QString &name)
{
    // The two separators are headings in the list and carry no condition of their own, so choosing
    // one falls back to the name returned to the caller.
    m_display = name == usersSeparator() || name == departmentsSeparator() ? QStringLiteral("All Inquiries") : name;
    viewChanged(m_view);
    // Another display can bring in referred rows that are not new at all. They still reach the
    // alert tracker during this refresh; only the sound is held back.
    QuietScope quiet(soundEnabled);
    refresh();
    return m_display;
}

void CurrentQueuePage::viewChanged(const QString &name)
{
    m_view = name;
    m_views->apply(name);
    sortByPriority();
    // Without this mark, a refresh that finds identical rows would skip the load and the new
    // layout would stay without its data.
    m_layoutChanged = true;
}

void CurrentQueuePage::restoreFactoryDefault()
{
    m_views->restoreFactoryDefault();
    // The factory layout belongs to no named view, so no name is kept.
    m_view.clear();
    sortByPriority();
    m_layoutChanged = true;
}

void CurrentQueuePage::sortByPriority()
{
    // A layout applied anew has its own sort fields: the queue keeps the
    // special ones and shows the most important inquiries first.
    m_grid->AlterSortField(QStringLiteral("STATE"), QStringLiteral("WhenSched"));
    // Priority and ESCDESC are both ordered by NumericImportance instead of their own column. The
    // replacement is set before the sort on ESCDESC is requested.
    m_grid->AlterSortField(QStringLiteral("Priority"), QStringLiteral("NumericImportance"));
    m_grid->AlterSortField(QStringLiteral("ESCDESC"), QStringLiteral("NumericImportance"));
    m_grid->Sortfield(QStringLiteral("ESCDESC"), Qt::DescendingOrder);
}

void CurrentQueuePage::saveCurrentViewAs()
{
    // An empty result means no view was saved, and the current name then stays.
    if (auto saved = m_views->saveCurrentViewAs())
        m_view = *saved;
}

void CurrentQueuePage::deleteCurrentView()
{
    if (auto selected = m_views->deleteCurrentView(m_view))
        m_view = *selected;
}

void CurrentQueuePage::setViewAsDefault() { m_views->setViewAsDefault(m_view); }

void CurrentQueuePage::refresh()
{
    const int mode = int(m_context.connection->sqlMode());
    // Mode 0 ends the refresh before anything is touched: no query, no alert check and no
    // refreshed() signal.
    if (mode == 0)
        return;
    const QString sql = currentQueueSql(BuildDisplayFilter(), mode, now().date(),
                                        currentQueueOwner(m_display, m_filters.condition(m_display)));
    // The SQL text is remembered even when the query fails. The exception leaves before m_rows is
    // replaced, so the grid and the index keep the previous rows.
    auto rows = m_context.connection->query(sql);
    m_lastSql = sql;
    if (!rows)
        throw kv::Exception(rows.error());
    // Nothing changed since the last read (the timer's usual case): the grid
    // keeps its rows, so the selection, the scroll position and the expanded
    // groups stay as they are, and no cell is made again.
    if (m_rows && !m_layoutChanged && sameRows(*m_rows, **rows)) {
        // The new copy is dropped because the grid still refers to the old one. The comparison has
        // moved the cursor of m_rows, which is why the loop below starts with first().
        rows->reset();
    } else {
        // The grid keeps a pointer to the data set for its group menu: hand it
        // the new one before the old one goes.
        std::unique_ptr<db::RecordSet> previous = std::move(m_rows);
        m_rows = std::move(*rows);
        m_grid->EnableGroupMenu(m_rows.get(), kKey);
        m_rows->first();
        m_grid->LoadData(*m_rows, kKey);
        // The index holds row numbers of this data set and would point at wrong rows if it were
        // not rebuilt with it.
        indexRows();
        previous.reset();
        m_layoutChanged = false;
        ++m_loads;
    }

    // Alert check: rows referred since the previous refresh.
    QStringList alerts;
    const int flag = m_rows->indexOf(QStringLiteral("SYSFLAG"));
    const int inqNo = m_rows->indexOf(QStringLiteral("INQNO"));
    if (flag >= 0 && inqNo >= 0) {
        for (m_rows->first(); !m_rows->eof(); m_rows->next()) {
            // Comparing with the mask itself demands that its bits are all set, while other bits
            // in SYSFLAG do not matter.
            if ((m_rows->value(flag).toInt() & kReferredFlag) == kReferredFlag)
                alerts << m_rows->value(inqNo).toString();
        }
    }
    // The tracker is updated on unchanged rows as well, so its memory always matches the latest
    // read.
    if (m_alerts.update(alerts))
        playQueueChangedSound();

    updateSchedulerStatus();
    // With no indexed inquiry left there is nothing the memos could belong to, so their texts go
    // and the window is told.
    if (m_rowOfKey.isEmpty()) {
        m_origProb.clear();
        m_resNotes.clear();
        Q_EMIT notesChanged();
    }
    if (m_context.host.bulletinBoardState) {
        switch (m_context.host.bulletinBoardState()) {
        case 1:
            m_bulletin = {true, QStringLiteral("There are new bulletin board messages on one or more of your subscribed bulletin boards.")};
            break;
        case 2:
            m_bulletin = {true, QStringLiteral("-- SPECIAL ALERT -- There are one or more special alerts on one or more of your "
                                               "subscribed bulletin boards.")};
            break;
        default: m_bulletin = {};
        }
    }
    if (m_context.host.refreshCurrentCount)
        m_context.host.refreshCurrentCount();
    // Sent last, so that a receiver finds the rows, the notes and both bars already up to date.
    Q_EMIT refreshed();
}

void CurrentQueuePage::refreshButton()
{
    // Forgetting the shown inquiry makes the next focusChanged() take its notes again, even if the
    // same row is still selected.
    m_lastShown = -1;
    refresh();
}

void CurrentQueuePage::indexRows()
{
    // Cleared before the column check, so a result without INQUIRY_ID leaves an empty index and
    // not a stale one. If an id occurs twice, the later row wins.
    m_rowOfKey.clear();
    const int key = m_rows->indexOf(kKey);
    if (key < 0)
        return;
    m_rowOfKey.reserve(m_rows->rowCount());
    for (m_rows->first(); !m_rows->eof(); m_rows->next())
        m_rowOfKey.insert(m_rows->value(key).toInt(), m_rows->row());
}

void CurrentQueuePage::playQueueChangedSound()
{
    if (!soundEnabled || !m_context.userRegistry)
        return;
    // The key's default value, as the registry stand-in names it.
    const auto file = m_context.userRegistry->readString(soundKey(), launch::eventSoundValueName());
    if (!file || file->isEmpty())
        return;
    // Counts each time a configured sound is due, even when the context supplies no player.
    ++m_soundsPlayed;
    if (m_context.playSound)
        m_context.playSound(*file);
}

void CurrentQueuePage::updateSchedulerStatus()
{
    m_schedulerMissing = false;
    if (m_context.serverFolder.isEmpty())
        return;
    const QString folder = m_context.serverFolder.endsWith(QLatin1Char('/')) ? m_context.serverFolder
                                                                             : m_context.serverFolder + QLatin1Char('/');
    // Without the scheduler's INI file in the folder no scheduler is expected, and the bar stays
    // hidden.
    if (!QFileInfo::exists(folder + QStringLiteral("KVSCHEDULER.INI")))
        return;
    // The lock file serves as a sign of life: getting the lock proves that no one holds it. It is
    // released at once, because a lock kept here would make the same test on another workstation
    // report a running scheduler.
    TFileLockAttempt attempt = NetFileLockTry(folder + QStringLiteral("KVSCHEDULER.LCK"));
    if (attempt.lock) {
        // Nobody holds the scheduler's lock: it is not running.
        attempt.lock->Release();
        m_schedulerMissing = true;
    }
}

int CurrentQueuePage::SelectedInquiryId() const { return m_grid->SelectedId(); }

QVariant CurrentQueuePage::rowValue(int inquiryId, const QString &field) const
{
    const auto it = m_rowOfKey.constFind(inquiryId);
    if (it == m_rowOfKey.cend() || !m_rows)
        return {};
    const int column = m_rows->indexOf(field);
    if (column < 0)
        return {};
    // This moves the cursor of m_rows although the method is const, so it must not be called from
    // inside a loop over those rows.
    m_rows->seek(*it);
    return m_rows->value(column);
}

bool CurrentQueuePage::focusChanged()
{
    const int key = SelectedInquiryId();
    // The same inquiry leaves the memos alone. Going from a row to no selection (-1) counts as a
    // change and yields empty texts, since rowValue() finds no such key.
    if (key == m_lastShown)
        return false;
    m_lastShown = key;
    m_origProb = rowValue(key, QStringLiteral("OrigProb")).toString();
    m_resNotes = rowValue(key, QStringLiteral("Notes")).toString();
    return true;
}

CurrentQueuePopup CurrentQueuePage::popupState() const
{
    CurrentQueuePopup popup;
    const bool relinkRight = m_context.user.relink;
    // Set before the selection is checked: the item's visibility depends on the right and the
    // option alone, not on a row.
    popup.relinkVisible =
        relinkRight && StrToBoolDef(settingOr(*m_context.settings, QStringLiteral("Options"), QStringLiteral("AllowRelinking")), false);
    const int key = SelectedInquiryId();
    if (key == -1)
        return popup;
    // The lock is judged from the rows of the last refresh, and an operator's own lock counts as
    // well. It blocks opening and deleting but not relinking.
    const bool locked = !rowValue(key, QStringLiteral("USERLOCKEDOPERID")).toString().isEmpty();
    popup.deleteEnabled = m_context.user.deleteInquiry && !locked;
    popup.relinkEnabled = relinkRight && popup.relinkVisible;
    popup.openEnabled = !locked;
    return popup;
}

QString CurrentQueuePage::flagCaption(int n, const QString &own) const
{
    // With n = 2 the setting read is "Flag2Prompt".
    return settingOr(*m_context.settings, QStringLiteral("PROMPTS"), QStringLiteral("Flag%1Prompt").arg(n), own);
}

void CurrentQueuePage::setFlag(int value)
{
    const int key = SelectedInquiryId();
    if (key == -1 || !m_context.locks)
        return;
    // Only a lock this change took is released afterwards: an inquiry the
    // operator has open keeps its lock.
    auto holder = m_context.connection->scalar(QStringLiteral("SELECT USERLOCKED FROM INQUIRY WHERE INQUIRY_ID = :id"),
                                               {{QStringLiteral(":id"), key}});
    if (!holder)
        throw kv::Exception(holder.error());
    // USERLOCKED 0 or NULL gives false, so the lock taken below is released again. If it equals
    // this user's id, the inquiry was already open here and stays locked.
    const bool heldAlready = holder->toInt() != 0 && holder->toInt() == m_context.user.usersId;
    if (!m_context.locks->lock(key)) {
        if (m_context.prompter)
            m_context.prompter->error(kCaption, QStringLiteral("Unable to lock inquiry"));
        return;
    }
    auto written = m_context.connection->execute(QStringLiteral("UPDATE INQUIRY SET USERFLAG = :flag WHERE INQUIRY_ID = :id"),
                                                 {{QStringLiteral(":flag"), value < 0 ? QVariant() : QVariant(value)},
                                                  {QStringLiteral(":id"), key}});
    // Released before the result is examined, so that a failed UPDATE does not leave the inquiry
    // locked.
    if (!heldAlready)
        m_context.locks->unlock(key);
    if (!written)
        throw kv::Exception(written.error());
    refreshButton();
}

void CurrentQueuePage::relinkFocused()
{
    if (!m_context.host.relinkInquiry)
        throw kv::Exception(QStringLiteral("Application does not support IInquiryRelink"));
    m_context.host.relinkInquiry(SelectedInquiryId());
}

void CurrentQueuePage::runHostAction(const QString &action)
{
    if (m_context.host.executeAction)
        m_context.host.executeAction(action);
}

void CurrentQueuePage::openFocused()
{
    const int key = SelectedInquiryId();
    if (key == -1)
        return;
    // The number is taken from the loaded rows, while the memos below are read from the database
    // after the host call.
    const QString inqNo = rowValue(key, QStringLiteral("INQNO")).toString();
    if (m_context.host.openInquiryByNumber)
        m_context.host.openInquiryByNumber(inqNo);
    // The memos show the inquiry as it is stored now.
    auto rs = m_context.connection->query(QStringLiteral("SELECT ORIGPROB, NOTES FROM INQUIRY WHERE INQUIRY_ID = :id"),
                                          {{QStringLiteral(":id"), key}});
    // A failed query is treated like a missing inquiry: the memos are emptied and nothing is
    // raised.
    if (rs && !(*rs)->eof()) {
        m_origProb = (*rs)->value(0).toString();
        m_resNotes = (*rs)->value(1).toString();
    } else {
        m_origProb.clear();
        m_resNotes.clear();
    }
    Q_EMIT notesChanged();
}

} // namespace kv::queues
