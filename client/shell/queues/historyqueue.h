#pragma once

// The history page without widgets (TfrmMainQueueHistory's state and rules):
// finished inquiries in a date range for a user, a department or "My
// Inquiries", a quick text filter over the loaded rows, the notes of the
// focused inquiry, and the relink of an inquiry or of a whole contact.

#include "queuefilters.h"
#include "queuehost.h"

#include <grid/gridhooks.h>
#include <grid/gridsupport.h>

#include <QDate>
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
namespace kv::prompt {
class Prompter;
}

namespace kv::queues {

struct HistoryQueueContext {
    std::shared_ptr<db::Connection> connection;
    IKelvaroSettings *settings = nullptr; // required
    QueueUser user;
    prompt::Prompter *prompter = nullptr;
    grid::IGridLayoutStore *layoutStore = nullptr; // the stored "QUEHIST" layout
    std::function<QDate()> today; // empty: the current date
    QueueHost host;
};

enum class QuickFilterKind { BeginsWith, Contains };

// A choice of the quick filter's column box.
struct QuickFilterColumn {
    QString caption;
    QString field;
};

class HistoryQueuePage : public QObject, public grid::IGridFilter {
    Q_OBJECT
public:
    explicit HistoryQueuePage(HistoryQueueContext context, QObject *parent = nullptr);
    ~HistoryQueuePage() override;

    grid::tGridSupport &grid() { return *m_grid; }
    const FilterList &filters() const { return m_filters; }

    // ---- Display box, date range
    int displayIndex = -1;
    void selectDisplay(const QString &name);
    QDate fromDate;
    QDate toDate;

    // ---- quick filter
    const QList<QuickFilterColumn> &filterColumns() const { return m_columns; }
    int filterColumn = 1; // "Company"
    QuickFilterKind filterKind = QuickFilterKind::BeginsWith;
    QString filterText;
    // actApplyFilter: the grid reloaded from the open rows through the filter.
    void applyFilter();
    bool AcceptRecord(const grid::IGridRowSource &ds) override;

    // actRefreshView: reads the rows again. Raises kv::Exception with the
    // database's message.
    void refresh();
    QString lastSql() const { return m_lastSql; }

    int SelectedInquiryId() const { return m_grid->SelectedId(); }
    // Reads the focused inquiry's notes; false when no row is focused.
    bool focusChanged();
    QString origProbNotes() const { return m_origProb; }
    QString resolutionNotes() const { return m_resNotes; }

    // Popup: Delete with SEC_DELETE_INQUIRY, Re-Link Inquiry with
    // SEC_INQ_RELINK, Re-Link Contact with SEC_INQ_RELINK and SUPERVISOR.
    bool mayDelete() const { return m_context.user.deleteInquiry; }
    bool mayRelinkInquiry() const { return m_context.user.relink; }
    bool mayRelinkContact() const { return m_context.user.relink && m_context.user.supervisor; }

    void reopenFocused();
    void deleteFocused();
    void relinkInquiry();
    // Relinks the focused inquiry, then moves every other inquiry of its
    // former contact to the new one. Returns the number of inquiries moved
    // (the focused one included); 0 when the relink was cancelled. A former
    // contact without an id moves nothing else.
    int relinkContact();

private:
    struct Contact {
        QString conId;
        QString conAltId;
        bool found = false;
    };
    Contact contactOf(int inquiryId) const;

    HistoryQueueContext m_context;
    std::unique_ptr<grid::tGridSupport> m_grid;
    FilterList m_filters;
    QList<QuickFilterColumn> m_columns;
    std::unique_ptr<db::RecordSet> m_rows;
    QString m_lastSql;
    QString m_origProb;
    QString m_resNotes;
    // The quick filter's column and text, read once per load.
    int m_filterField = -1;
    QString m_filterUpper;
};

} // namespace kv::queues
