#pragma once

// tGridSupport: the model side of the client's standard list grid, made of
// four parts: the layout (TGridColumnSet: lines, factories, header columns,
// sort column), the loading (TGridLoader: the one path by which datasets,
// queries and record lists become rows), the grouping (TGridGrouping: group-by
// choices, group value texts, lookup columns) and the header menu
// (TGridHeaderMenu). This class keeps the published operations, the
// selection and the report cursor, and ties the parts together. The widget
// (gridwidgets) only shows this and forwards header clicks and menu choices.

#include "gridcellfactory.h"
#include "gridcolumnset.h"
#include "gridgrouping.h"
#include "gridheadermenu.h"
#include "gridhooks.h"
#include "gridlayout.h"
#include "gridloader.h"
#include "gridmodel.h"

#include <core/result.h>
#include <db/connection.h>

#include <QItemSelectionModel>
#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

namespace kv::db {
class RecordSet;
}

namespace kv::grid {

class IGridLayoutStore;

class tGridSupport : public QObject {
    Q_OBJECT
public:
    // Layout from the stored default named `defaultName` (through `store`),
    // else from `columns`. `supervisor` shows Set as Default. Raises
    // EConvertError for a render argument that must be an integer.
    tGridSupport(const QString &columns, const QString &defaultName, IGridLayoutStore *store = nullptr,
                 bool supervisor = false, TGridContextPtr context = {}, QObject *parent = nullptr);
    // Columns from XML column definitions (<grid><column fieldname=.../>...</grid>).
    static std::unique_ptr<tGridSupport> CreateFromXml(const QString &xml, TGridContextPtr context = {});
    ~tGridSupport() override;

    TGridModel *model() const { return m_model; }
    QItemSelectionModel *selectionModel() const { return m_selection; }

    // ---- layout
    QString GetColumnSettings();
    void SetColumnSettings(const QString &newLayout);
    void AlterFieldPrompt(const QString &field, const QString &newPrompt);
    void AlterSortField(const QString &field, const QString &altSortField);
    void Sortfield(const QString &fieldName, Qt::SortOrder sortDir);
    const std::vector<TGridLayoutLine> &Lines() const { return m_columns.lines(); }
    const tGridItemFactory &Factory(int line) const { return m_columns.factory(size_t(line)); }
    bool xmlGrid() const { return m_columns.isXml(); }

    // ---- loading (one path: see TGridLoader)
    void LoadData(db::RecordSet &ds, const QString &primaryKey);
    // Runs a select through the connection (its dialect and value reading,
    // parameters bound by name, never spliced) and loads its rows as
    // LoadData does. The database's error comes back with the statement and
    // its kind; a missing key column raises as in LoadData.
    kv::Result<void> LoadQuery(const std::shared_ptr<db::Connection> &connection, const QString &sql,
                               const db::Params &params, const QString &primaryKey);
    void LoadList(const data::IInterfaceList &list, const QString &primaryKey);
    // Rebuilds the rows of the dataset's keys in place; a cell that cannot be
    // made raises (kv::Exception with the cell's message).
    void RefreshRecord(db::RecordSet &ds, const QString &primaryKey);
    void ColorizeGrid(const QString &normalText, const QString &normalBack, const QString &selectedText,
                      const QString &selectedBack);
    bool colorized() const { return m_loader.colorized(); }

    // ---- selection and reading
    int SelectedId() const;
    QString SelectedList() const;
    bool SelectId(int id);
    QString GetDataField(const QString &fieldName) const;
    QModelIndex InitReportCursor() const;
    QModelIndex NextReportCursor(const QModelIndex &cursor) const;
    QModelIndex PrevReportCursor(const QModelIndex &cursor) const;
    int ReportCursorId(const QModelIndex &cursor) const;
    QString ReportCursorValue(const QModelIndex &cursor, const QString &fieldName) const;

    // ---- sorting (header columns are model columns)
    void HeaderClick(int column);
    int sortColumn() const { return m_columns.sortColumn(); }
    Qt::SortOrder sortOrder() const { return m_columns.sortOrder(); }

    // ---- header menu
    TGridHeaderMenuState MenuOpened(int column);
    void MenuSortAsc();
    void MenuSortDesc();
    void MenuGroupBy();
    void MenuUnGroupBy();
    void MenuRemoveCol();
    void MenuAddCol(int line);
    void MenuSetAsDefault();

    // ---- grouping and lookups
    // `ds` is not owned and must outlive the grid (or be replaced).
    void EnableGroupMenu(db::RecordSet *ds, const QString &primaryKey);
    // The menu reloads by running the last LoadQuery again.
    void EnableGroupMenuQuery(const QString &primaryKey);
    int AddGroupBy(const QString &fieldName, const QString &caption, int groupType);
    void SetGroupBy(int id);
    void ClearGroupby();
    void SetGroupValueLookup(const QString &field, const QString &newValues);
    void AddFrameworkLookup(const QString &tableName, const QString &fieldName, const QString &linkKey,
                            const QString &primaryKey);
    int CurGroupId() const { return m_grouping.currentId(); }
    QString CurGroupFields() const { return m_grouping.currentFields(); }
    bool grouped() const { return m_grouping.active(); }

    int HighestPrimaryKey() const { return m_loader.highestPrimaryKey(); }
    int RecordCount() const { return m_loader.recordCount(); }
    int FilteredCount() const { return m_loader.filteredCount(); }
    IGridFilter *FilterObj = nullptr;
    IGridGroupNotify *GridGroupNotifyObj = nullptr;
    IGridCalcField *CalcFieldObj = nullptr;

    // Display position moves and width changes made in the view.
    void ColumnMoved(int column, int toPosition);
    void ColumnResized(int column, int width);

Q_SIGNALS:
    // The view should make the row visible, centred.
    void scrollToRequested(const QModelIndex &index);
    void expandAllRequested(bool expand);
    // Grouping switched: the view shows or hides the tree decoration.
    void groupingStateChanged(bool grouped);
    void sortIndicatorChanged(int column, Qt::SortOrder order);
    // A message for the user (Set as Default).
    void information(const QString &text);

private:
    // After a load: sorts, then focuses the row that held the focus before.
    void finishLoad(int focusRow);
    void reloadForGroupMenu();
    void sortNow();
    void groupingSwitched(bool grouped);
    int rowOf(const QModelIndex &index) const;

    TGridModel *m_model;
    QItemSelectionModel *m_selection;
    TGridColumnSet m_columns;
    TGridGrouping m_grouping;
    TGridLoader m_loader;
    TGridHeaderMenu m_menu;
    IGridLayoutStore *m_store = nullptr;
    bool m_supervisor = false;
    QString m_defaultName;
    // What the group menu reloads when it runs the last query again.
    struct LastQuery {
        std::weak_ptr<db::Connection> connection;
        QString sql;
        db::Params params;
    } m_lastQuery;
};

} // namespace kv::grid
