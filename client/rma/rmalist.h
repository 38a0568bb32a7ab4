#pragma once

// The RMA list window (TfrmRMAList) without widgets: the search column and
// text, Open/Closed/All, the sort column and direction, the list query (run
// one second after the last change), Properties, Delete and the hand-over to
// the printed listing.
//
// The search text is handed to the database as a bound value, never as part
// of the statement; "contains" matches it literally (its % and _ included)
// and without regard to case on both engines.

#include "rmaservices.h"

#include <db/connection.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>

namespace kv::rma {

enum class RmaType { Open = 0, Closed = 1, All = 2 };

struct SearchColumn {
    const char *caption;
    const char *column; // as the statement names it
};
// "Display RMAs where": RMA No., Inquiry No., Product, ...
const QList<SearchColumn> &searchColumns();

struct GridColumn {
    QString title;
    const char *field; // of the list's rows
    const char *sortColumn;
};

// The statement and its values for a search; the text never enters the SQL.
struct Statement {
    QString sql;
    db::Params params;
};
Statement listStatement(int searchColumn, const QString &text, RmaType type, const QString &sortColumn, bool descending);

// The pattern of a "contains" match of `text`: % and _ and the escape
// character itself matched literally (escape character "\").
QString containsPattern(const QString &text);

class RmaListModel : public QObject {
    Q_OBJECT
public:
    // Runs the query once (at creation).
    explicit RmaListModel(const RmaServices &services, QObject *parent = nullptr);
    ~RmaListModel() override;

    // The grid's columns: their titles (user strings from the settings).
    const QList<GridColumn> &Columns() const { return m_columns; }

    int SearchColumn() const { return m_searchColumn; }
    QString SearchText() const { return m_text; }
    RmaType Type() const { return m_type; }
    // Each change restarts the one-second timer; the query runs when it fires.
    void SetSearchColumn(int index);
    void SetSearchText(const QString &text);
    void SetType(RmaType type);
    bool QueryPending() const { return m_timer.isActive(); }
    int QueryRuns() const { return m_runs; }

    QString SortColumn() const { return m_sortColumn; }
    bool Descending() const { return m_descending; }
    // A grid title clicked: toggles on the sorted column, else sorts by it ascending.
    void TitleClick(int column);
    // The grid column shown bold (the sorted one), -1 when none.
    int SortedGridColumn() const;

    // Runs the list query now.
    void Query();
    const db::RecordSet *Rows() const { return m_rows.get(); }
    int RowCount() const { return m_rows ? m_rows->rowCount() : 0; }
    // A cell as the grid draws it (Complete as Yes/No, nothing for NULL).
    QString Cell(int row, int column) const;
    int RmaId(int row) const;

    bool DeleteEnabled() const { return m_rights.remove; }
    // Properties of a row: the RMA dialog (read-only without the edit
    // right); on OK the RMA is saved and the list runs again.
    void Properties(int row);
    // Delete of a row after the question; every RMA with its number goes.
    void Delete(int row);

    // Print: what the listing dialog is preset with.
    struct ListingPreset {
        QString column, text;
        RmaType type = RmaType::All;
    };
    ListingPreset PrintPreset() const;
    // Shows the listing dialog; none: nothing.
    std::function<void(const ListingPreset &)> showListing;

Q_SIGNALS:
    // The rows were read again.
    void refreshed();

private:
    RmaServices m_services;
    RmaRights m_rights;
    QList<GridColumn> m_columns;
    int m_searchColumn = 0;
    QString m_text;
    RmaType m_type = RmaType::All;
    QString m_sortColumn = QStringLiteral("RMANO");
    bool m_descending = false;
    QTimer m_timer;
    int m_runs = 0;
    std::unique_ptr<db::RecordSet> m_rows;
};

} // namespace kv::rma
