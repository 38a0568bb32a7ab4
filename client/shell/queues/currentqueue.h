#pragma once

// The current queue page without widgets (the state and rules of
// TfrmMainCurrentQueue): the open inquiries with the display filter, Hide
// Waiting and Line Only, the named views, priority colours and user prompts,
// the notes of the focused inquiry, the popup's enabled items, the flag and
// phone-line changes, the scheduler bar and the queue-change sound. The
// window over it only lays out controls and forwards.

#include "queuealerts.h"
#include "queuefilters.h"
#include "queuehost.h"
#include "queueviews.h"

#include <grid/gridsupport.h>

#include <QDateTime>
#include <QHash>
#include <QObject>

#include <functional>
#include <memory>

namespace kv {
class IKelvaroSettings;
}
namespace kv::db {
class Connection;
class RecordSet;
}
namespace kv::registry {
class Registry;
}
namespace kv::prompt {
class Prompter;
}
namespace kv::maindata {
class InquiryLocks;
}

namespace kv::queues {

struct CurrentQueueContext {
    std::shared_ptr<db::Connection> connection;
    IKelvaroSettings *settings = nullptr;    // required
    QueueUser user;
    maindata::InquiryLocks *locks = nullptr; // the flag change; empty: not offered
    prompt::Prompter *prompter = nullptr;
    // The user's registry, where the queue-change sound is configured.
    const registry::Registry *userRegistry = nullptr;
    // Plays a sound file; empty: nothing plays.
    std::function<void(const QString &file)> playSound;
    std::function<QDateTime()> clock; // empty: now
    QString serverFolder;             // where the scheduler keeps its files
    QueueHost host;
};

// The popup's items as the menu opens on a row.
struct CurrentQueuePopup {
    bool relinkVisible = false;
    bool relinkEnabled = false;
    bool deleteEnabled = false;
    bool openEnabled = false; // also Flag, Schedule and Refer
};

// The bulletin-board bar.
struct BulletinBar {
    bool visible = false;
    QString text;
};

class CurrentQueuePage : public QObject {
    Q_OBJECT
public:
    explicit CurrentQueuePage(CurrentQueueContext context, QObject *parent = nullptr);
    ~CurrentQueuePage() override;

    grid::tGridSupport &grid() { return *m_grid; }
    const CurrentQueueContext &context() const { return m_context; }
    CurrentViews &views() { return *m_views; }
    const FilterList &filters() const { return m_filters; }

    // FormCreate's steps without widgets: the filters, the default display,
    // the views, the sort and colours, the prompts, the first refresh (no
    // sound). The window calls it once its controls exist.
    void create();

    // ---- the Display box, Hide Waiting, Line Only
    QString display() const { return m_display; }
    // A separator selects "All Inquiries"; the view is re-applied and the
    // queue refreshed without sound. Returns the name now shown.
    QString displayChanged(const QString &name);
    void setDisplay(const QString &name) { m_display = name; }
    bool hideWaiting = false;
    bool lineOnly = false;
    QString BuildDisplayFilter() const;

    // ---- views
    QString view() const { return m_view; }
    void viewChanged(const QString &name);
    void restoreFactoryDefault();
    void saveCurrentViewAs();
    void deleteCurrentView();
    void setViewAsDefault();

    // ---- refresh
    // actRefresh: reads the queue again (nothing in mode 0); raises
    // kv::Exception (the database's message, or the SQL-mode message).
    void refresh();
    // btn_Refresh: also forgets the inquiry whose notes are shown.
    void refreshButton();
    int refreshIntervalMs() const;
    QString lastSql() const { return m_lastSql; }
    // How often the grid was filled anew (a refresh that finds nothing
    // changed leaves it as it is).
    int gridLoads() const { return m_loads; }
    // The queue-change sound; off while the page itself asks for quiet refreshes.
    bool soundEnabled = true;
    void playQueueChangedSound();
    int soundsPlayed() const { return m_soundsPlayed; }
    bool schedulerBarVisible() const { return m_schedulerMissing; }
    BulletinBar bulletinBar() const { return m_bulletin; }

    // ---- the focused row
    int SelectedInquiryId() const;
    // The row's value of a field of the query (empty when no such row).
    QVariant rowValue(int inquiryId, const QString &field) const;
    // Focus change: true when the memos take new texts (then in notes()).
    bool focusChanged();
    QString origProbNotes() const { return m_origProb; }
    QString resolutionNotes() const { return m_resNotes; }
    CurrentQueuePopup popupState() const;

    // ---- popup actions
    // Sets USERFLAG of the focused inquiry (negative: NULL) under its lock;
    // "Unable to lock inquiry" when another workstation holds it.
    void setFlag(int value);
    // The captions of the Flag menu: "PROMPTS" / "FlagNPrompt", default `own`.
    QString flagCaption(int n, const QString &own) const;
    void relinkFocused();
    void runHostAction(const QString &action);
    void openFocused();

Q_SIGNALS:
    // The rows were read again (the window re-centres the focused row).
    void refreshed();
    // The memos should be cleared (an empty queue).
    void notesChanged();

private:
    QDateTime now() const;
    void sortByPriority();
    void updateSchedulerStatus();
    void indexRows();

    CurrentQueueContext m_context;
    std::unique_ptr<grid::tGridSupport> m_grid;
    std::unique_ptr<CurrentViews> m_views;
    FilterList m_filters;
    QString m_display;
    QString m_view;
    QueueAlertTracker m_alerts;
    std::unique_ptr<db::RecordSet> m_rows; // the page's open data set
    QHash<int, int> m_rowOfKey;
    QString m_lastSql;
    int m_lastShown = -1;
    QString m_origProb;
    QString m_resNotes;
    bool m_schedulerMissing = false;
    BulletinBar m_bulletin;
    int m_soundsPlayed = 0;
    int m_loads = 0;
    bool m_layoutChanged = true; // a view was applied: the next read fills the grid
};

} // namespace kv::queues
