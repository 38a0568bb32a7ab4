#pragma once

// tGridSupport: the model side of the client's standard list grid. It owns the
// layout lines, their cell factories, the header columns, the rows (loaded
// from a dataset or from data-layer records), sorting, grouping, lookup
// columns, row colours and the selection. The widget (gridwidgets) only shows
// this and forwards header clicks and menu choices.

#include "gridcellfactory.h"
#include "gridlayout.h"
#include "gridmodel.h"

#include <core/result.h>

#include <QItemSelectionModel>
#include <QSqlDatabase>
#include <QObject>
#include <QStringList>

#include <bitset>
#include <functional>
#include <memory>
#include <vector>

namespace kv::db {
class RecordSet;
}

namespace kv::grid {

class IGridLayoutStore;
class IGridRowSource;

// Asked for each record of a load from a dataset; False skips the record.
class IGridFilter {
public:
    virtual ~IGridFilter() = default;
    virtual bool AcceptRecord(const IGridRowSource &Ds) = 0;
};

// Told whenever grouping is switched on or off.
class IGridGroupNotify {
public:
    virtual ~IGridGroupNotify() = default;
    virtual void GroupingChanged(bool Grouped) = 0;
};

// Offered by the grid's owner for calculated columns of record grids.
class IGridCalcField {
public:
    static constexpr const char *Iid = "{DBE5CAA5-4D44-4358-9F59-09B0D13F514A}";
    virtual ~IGridCalcField() = default;
    virtual void CalcField(const QString &FieldName, data::IMetaData &Data, int Key, QString &Value,
                           QString &SortValue) = 0;
};

// One group-by choice.
struct tGridGroupBy {
    QString fCaption;
    QString fFields; // comma-separated, outermost first
    int fGroupType = 0;
};

// Which header-menu items are enabled/visible for a right click on a column.
struct TGridHeaderMenuState {
    bool sortEnabled = false;   // Sort Ascending, Sort Decending, Remove This Column
    bool groupByEnabled = false;
    bool ungroupEnabled = false; // Un-Group, Expand All, Collapse All
    bool groupItemsVisible = false;
    bool setAsDefaultVisible = false;
    std::vector<std::pair<QString, bool>> addColumnItems; // caption, enabled (by line index)
};

class tGridSupport : public QObject {
    Q_OBJECT
public:
    // Layout from the stored default named sDefaultName (through `store`),
    // else from aColumns. `supervisor` shows Set as Default. Raises
    // EConvertError for a render argument that must be an integer.
    tGridSupport(const QString &aColumns, const QString &sDefaultName, IGridLayoutStore *store = nullptr,
                 bool supervisor = false, TGridContextPtr context = {}, QObject *parent = nullptr);
    // Columns from XML column definitions (<grid><column fieldname=.../>...</grid>).
    static std::unique_ptr<tGridSupport> CreateFromXml(const QString &xml, TGridContextPtr context = {});
    ~tGridSupport() override;

    TGridModel *model() const { return m_model; }
    QItemSelectionModel *selectionModel() const { return m_selection; }

    // ---- layout
    QString GetColumnSettings();
    void SetColumnSettings(const QString &NewLayout);
    void AlterFieldPrompt(const QString &sField, const QString &NewPrompt);
    void AlterSortField(const QString &sField, const QString &altSortField);
    void Sortfield(const QString &sFieldName, Qt::SortOrder SortDir);
    const std::vector<TGridLayoutLine> &Lines() const { return fColumns; }
    const tGridItemFactory &Factory(int line) const { return *fGridFactories[size_t(line)]; }
    bool xmlGrid() const { return m_xml; }

    // ---- loading
    void LoadData(db::RecordSet &Ds, const QString &PrimaryKey);
    // As LoadData, streaming the rows of a forward-only query (positional
    // parameters bound, never spliced) without keeping the whole result:
    // the fast way to fill a long list. The database's error comes back with
    // the statement; a factory or key failure raises as in LoadData.
    kv::Result<void> LoadQuery(const QSqlDatabase &database, const QString &Sql, const QVariantList &Params,
                               const QString &PrimaryKey);
    void LoadList(const data::IInterfaceList &List, const QString &PrimaryKey);
    void RefreshRecord(db::RecordSet &ds, const QString &PrimaryKey);
    void ColorizeGrid(const QString &NormalText, const QString &NormalBack, const QString &SelectedText,
                      const QString &SelectedBack);
    bool colorized() const { return fColorized; }

    // ---- selection and reading
    int SelectedId() const;
    QString SelectedList() const;
    bool SelectId(int Id);
    QString GetDataField(const QString &FieldName) const;
    QModelIndex InitReportCursor() const;
    QModelIndex NextReportCursor(const QModelIndex &Cursor) const;
    QModelIndex PrevReportCursor(const QModelIndex &Cursor) const;
    int ReportCursorId(const QModelIndex &Cursor) const;
    QString ReportCursorValue(const QModelIndex &Cursor, const QString &fieldname) const;

    // ---- sorting (header columns are model columns)
    void HeaderClick(int column);
    int sortColumn() const { return fSortCol; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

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
    // Ds is not owned and must outlive the grid (or be replaced).
    void EnableGroupMenu(db::RecordSet *Ds, const QString &Primarykey);
    // The menu reloads by running the last LoadQuery again.
    void EnableGroupMenuQuery(const QString &Primarykey);
    int AddGroupBy(const QString &FieldName, const QString &Caption, int GroupType);
    void SetGroupBy(int Id);
    void ClearGroupby();
    void SetGroupValueLookup(const QString &sField, const QString &NewValues);
    void AddFrameworkLookup(const QString &Tablename, const QString &FieldName, const QString &LinkKey,
                            const QString &PrimaryKey);
    int CurGroupId() const { return fCurGroup; }
    QString CurGroupFields() const { return fCurGroupFields; }
    bool grouped() const { return fUseGroupBy; }

    int HighestPrimaryKey() const { return FHighestPrimaryKey; }
    int RecordCount() const { return fRecordCount; }
    int FilteredCount() const { return fFilteredCount; }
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
    void loadRows(IGridRowSource &Ds, const std::function<bool()> &nextRow, int sizeHint, const QString &PrimaryKey);
    void reloadForGroupMenu();
    void applyConstruction(const QString &layout);
    void buildFactories(TFactoryKinds kinds);
    TGridModel::HeaderColumn headerFor(int line, bool rightAlignCurrency) const;
    void sortNow();
    void startGrouping();
    void endGrouping();
    QString groupDisplayValue(const QString &field, const QString &valueText) const;
    int groupRowOf(QHash<QString, int> &groups, const QString &displayPath, const QString &sortPath);
    int groupRow(QHash<QString, int> &groups, const QStringList &display, const QStringList &sort, int n);
    QString dsSortKey(const db::RecordSet &ds, const QString &field) const;
    QString recordSortKey(data::IMetaData &rec, const QString &field) const;
    QString lookupValue(data::IMetaData &rec, const QString &field, bool sort) const;
    // The four colour column names: normal text, normal back, selected text, selected back.
    QStringList colorNames() const;
    int lastLineOf(const QString &field) const;
    int rowOf(const QModelIndex &index) const;

    std::vector<TGridLayoutLine> fColumns;
    std::vector<std::unique_ptr<tGridItemFactory>> fGridFactories;
    TGridContextPtr m_context;
    IGridLayoutStore *m_store = nullptr;
    bool m_supervisor = false;
    bool m_xml = false;
    TGridModel *m_model;
    QItemSelectionModel *m_selection;

    int FHighestPrimaryKey = 0;
    int fColumnId = 0;
    int fSortCol = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int fCurCol = -1;
    bool fColorized = false;
    QString fDefaultName;
    QString fNormalText, fNormalBack, fSelectedText, fSelectedBack;
    QHash<QString, QString> fSortMap; // upper-cased FIELD -> OTHERFIELD
    std::bitset<256> fCalcCols;
    std::vector<tGridGroupBy> fGroupByList;
    int fCurGroup = 0;
    QString fCurGroupFields;
    QString fCurLeafGroup;
    int fCurGroupType = 0;
    bool fUseGroupBy = false;
    QStringList fCurGroupCaptions;
    int fAutoGroup = 0;
    db::RecordSet *fGroupMenuDS = nullptr;
    bool m_groupMenuQuery = false;
    struct LastQuery {
        QSqlDatabase database;
        QString sql;
        QVariantList params;
    } m_lastQuery;
    QString fGroupMenuPk;
    bool fEnableGroupMenu = false;
    int fFilteredCount = 0;
    QHash<QString, QHash<QString, QString>> fGroupValueLookups; // upper FIELD -> value -> text
    int fRecordCount = 0;

    struct Lookup {
        QString link;
        QHash<QString, QString> display; // key text -> value (first wins)
        QHash<QString, QString> sort;
    };
    QHash<QString, Lookup> fLookupList; // upper-cased F
};

} // namespace kv::grid
