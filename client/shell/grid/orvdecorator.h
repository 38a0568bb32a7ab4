#pragma once

// The data-view decorator's model side: shows one database view of the data
// layer (a join type) as a read-only list. Columns come from the view's
// display metadata (default column set, or every flagged column), rows are
// read through the view's table module, cells are drawn by the renderers the
// metadata names, and sorting is done by the database (ORDER BY the column's
// sort field). The widget decorator binds this to a tree view.

#include <framework/orvdmframework.h>

#include <QAbstractTableModel>
#include <QItemSelectionModel>

#include <functional>
#include <memory>
#include <vector>

namespace kv::grid {

// Rows as the decorator reads them: one record per row, by model row.
class TOrvViewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        int tag = -1; // column index in IMetaData order
        QString caption;
        int width = 0;
    };

    explicit TOrvViewModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setColumns(std::vector<Column> columns);
    const std::vector<Column> &columns() const { return m_columns; }
    // Shows rows[i] for each i of `visible`, in that order.
    void setRows(const data::IInterfaceList *rows, std::vector<int> visible);
    // The record of a model row (null when out of range).
    data::IInterfacePtr rowRecord(int row) const;
    // The renderer name of the cell: DefaultRender of the column position, or
    // FieldRender of the column when the view has no default set.
    QString rendererName(int row, int column) const;
    void setColorNames(bool colorize, QStringList names) { m_colorize = colorize; m_colorNames = std::move(names); }
    // The view's module, which names rows (see recordKey).
    void setKeyModule(data::IOrvRootDMPtr module) { m_keyModule = std::move(module); }
    // The value that names a row: the module's key of the record, which for
    // the known-issue view is BUGS_ID (its key column, the priority code, is
    // shared by many rows); the key column's value when the module cannot tell.
    int recordKey(const data::IInterfacePtr &record) const;

private:
    data::IOrvRootDMPtr m_keyModule;
    std::vector<Column> m_columns;
    const data::IInterfaceList *m_rows = nullptr;
    std::vector<int> m_visible;
    bool m_colorize = false;
    QStringList m_colorNames; // back normal, back selected, text normal, text selected
};

class TOrvRootDecorator : public QObject {
    Q_OBJECT
public:
    explicit TOrvRootDecorator(QObject *parent = nullptr);
    ~TOrvRootDecorator() override;

    // Resolves the join type, takes the metadata from empty records, builds
    // the columns. Raises the registry's "Join type X not registered." and
    // "Interface IJoinData is not supported" / "Interface IMetaData is not
    // supported" / "Interface IViewData is not supported".
    void SetJoinName(const QString &name);
    const QString &JoinName() const { return m_joinName; }
    // Raises "SortField %s does not exist in join %s" once the join is known.
    void SetSortField(const QString &name);
    const QString &SortField() const { return m_sortField; }
    // Empty: the view's own default column set.
    void SetViewData(std::shared_ptr<data::IViewData> viewData);

    void OpenView(const QString &filter, int sortColumn = -1, bool ascending = true);
    void SortBy(int sortColumn, bool ascending);
    int SelectedKey() const;
    std::shared_ptr<data::IMetaData> GetSelectedRow() const;
    void SelectKey(int key);

    bool Colorize() const { return m_colorize; }
    void SetColorize(bool value);
    QString ColorBackNormal, ColorBackSelected, ColorTextNormal, ColorTextSelected;

    // A row for which it returns false gets no model row.
    std::function<bool(const data::IInterfacePtr &)> OnFilterRecord;

    // Header click on model column c (left button): flips or starts the
    // database sort and reads the rows again.
    void HeaderClick(int column);

    int sortColumn() const { return m_sortColumn; }
    bool ascending() const { return m_ascending; }
    // The ORDER BY text of the last read.
    const QString &lastOrder() const { return m_lastOrder; }
    const data::IInterfaceList &Rows() const { return m_rows; }
    bool rowsRead() const { return m_rowsRead; }

    TOrvViewModel *model() const { return m_model; }
    QItemSelectionModel *selectionModel() const { return m_selection; }
    std::shared_ptr<data::IJoinData> joinData() const { return m_joinData; }
    std::shared_ptr<data::IViewData> viewData() const { return m_viewData; }

Q_SIGNALS:
    void columnsBuilt();
    // The header's sort column (model column) and direction.
    void sortIndicatorChanged(int column, Qt::SortOrder order);

private:
    data::IOrvRootDMPtr GetJoinDM() const;
    void BuildColumns();
    void RefreshRows();
    void read();
    QString orderText() const;

    QString m_joinName;
    QString m_sortField;
    QString m_filter;
    bool m_ascending = true;
    int m_sortColumn = -1;
    Qt::SortOrder m_headerOrder = Qt::AscendingOrder;
    bool m_colorize = false;
    bool m_rowsRead = false;
    QString m_lastOrder;
    std::shared_ptr<data::IJoinData> m_joinData;
    std::shared_ptr<data::IMetaData> m_columnData;
    std::shared_ptr<data::IViewData> m_viewData;
    data::IInterfaceList m_rows;
    TOrvViewModel *m_model;
    QItemSelectionModel *m_selection;
};

} // namespace kv::grid
