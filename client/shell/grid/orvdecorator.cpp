/*
 * Presents one database view as a read-only list: the decorator reads records through the join's
 * table module, and the model turns them into cells by way of named renderers. SetJoinName comes
 * first, since it supplies the module and metadata that sorting, columns and reading rely on.
 * OpenView, SortBy and HeaderClick all end in read(), which empties the model, selects again and
 * lets RefreshRows apply the row filter. The model holds a bare pointer to the decorator's record
 * list plus the visible indexes, so that list may change only while the model is detached from it.
 */
#include "orvdecorator.h"

#include "gridroles.h"
#include "cellrenderregistry.h"

#include <core/exception.h>
#include <QSize>
#include <framework/framework.h>
#include <framework/adorootdm.h>

namespace kv::grid {

// ---- model

namespace {
// A row without record metadata cannot come from a view module; painting must
// not raise, so the fault is logged and the cell stays empty.
QVariant notSupported(const QString &message)
{
    // The message is an argument, not the format, so a percent sign in it is printed as it stands.
    qWarning("%s", qPrintable(message));
    return {};
}
} // namespace

// The metadata is used only when the module is no TAdoRootDM or raises. If the record then has no
// metadata either, the result is -1, which SelectKey takes as "no row".
int TOrvViewModel::recordKey(const data::IInterfacePtr &record) const
{
    if (auto module = std::dynamic_pointer_cast<data::TAdoRootDM>(m_keyModule)) {
        try {
            return module->GetKeyValue(record);
        } catch (const kv::Exception &) {
            // Not a record of this view: fall back to its own key column.
        }
    }
    auto meta = std::dynamic_pointer_cast<data::IMetaData>(record);
    return meta ? meta->FieldByName(meta->KeyFieldName()).AsInteger() : -1;
}

TOrvViewModel::TOrvViewModel(QObject *parent) : QAbstractTableModel(parent) {}

int TOrvViewModel::rowCount(const QModelIndex &parent) const
{
    // Qt also asks for the children of a cell; a flat table must answer zero there, or a tree view
    // would look for nested rows.
    return parent.isValid() ? 0 : int(m_visible.size());
}

int TOrvViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

data::IInterfacePtr TOrvViewModel::rowRecord(int row) const
{
    if (!m_rows || row < 0 || size_t(row) >= m_visible.size())
        return nullptr;
    // Two steps: with m_visible {0, 2, 5}, model row 1 is record 2 of the list.
    return (*m_rows)[size_t(m_visible[size_t(row)])];
}

// Two index spaces meet here: the default set is addressed by column position, flagged columns by
// tag. For position 1 with tag 6 the first path asks DefaultRender(1), the second FieldRender(6).
// A null record gives an empty name.
QString TOrvViewModel::rendererName(int row, int column) const
{
    const data::IInterfacePtr record = rowRecord(row);
    if (column < 0 || size_t(column) >= m_columns.size())
        return QString();
    auto view = std::dynamic_pointer_cast<data::IViewData>(record);
    if (view && view->DefaultCount() > 0)
        return column < view->DefaultCount() ? view->DefaultRender(column) : QString();
    // Columns made from the flags: the renderer of the column itself.
    auto join = std::dynamic_pointer_cast<data::IJoinData>(record);
    return join ? join->FieldRender(m_columns[size_t(column)].tag) : QString();
}

QVariant TOrvViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const data::IInterfacePtr row = rowRecord(index.row());
    if (!row)
        return {};
    // The column is used unchecked, which relies on the index having been made by this model since
    // the last setColumns.
    const int tag = m_columns[size_t(index.column())].tag;
    switch (role) {
    case Qt::DisplayRole: {
        auto meta = std::dynamic_pointer_cast<data::IMetaData>(row);
        if (!meta)
            return notSupported(QStringLiteral("Interface IMetaData is not supported."));
        // The single space remains for a cell with no renderer name, with a registered picture
        // width, or whose renderer offers no text. "InquiryWhen" is of the second kind: it can
        // give text, but with its width of 24 it is not asked here.
        QString text = QStringLiteral(" ");
        const QString name = rendererName(index.row(), index.column());
        if (name.isEmpty() || CellBitmapWidth(name) != 0)
            return text;
        if (auto render = std::dynamic_pointer_cast<ICellTextRender>(FindCellRender(name)))
            render->GetText(meta->FieldByIndex(tag), row, text);
        return text;
    }
    case Qt::ToolTipRole: {
        auto meta = std::dynamic_pointer_cast<data::IMetaData>(row);
        if (!meta)
            return notSupported(QStringLiteral("Interface IMetaData is not supported."));
        const QString name = rendererName(index.row(), index.column());
        auto render = std::dynamic_pointer_cast<ICellHintRender>(FindCellRender(name));
        if (!render)
            return {};
        QString hint;
        render->GetHint(meta->FieldByIndex(tag), row, hint);
        // An invalid variant tells Qt that there is no tooltip.
        return hint.isEmpty() ? QVariant() : QVariant(hint);
    }
    case RendererNameRole:
        return rendererName(index.row(), index.column());
    case KeyRole:
        return recordKey(row);
    case NormalBackColorRole:
    case SelectedBackColorRole:
    case NormalTextColorRole:
    case SelectedTextColorRole: {
        if (!m_colorize)
            return {};
        auto meta = std::dynamic_pointer_cast<data::IMetaData>(row);
        if (!meta)
            return notSupported(QStringLiteral("Interface IMetaData not supported"));
        // The numbers follow the order in which SetColorize lists the names, so both places must
        // change together.
        const int which = role == NormalBackColorRole ? 0 : role == SelectedBackColorRole ? 1
                        : role == NormalTextColorRole ? 2 : 3;
        const QString name = m_colorNames.value(which);
        // A colour column the view lacks leaves the cell in the normal
        // colours; painting must not raise.
        if (meta->IndexOfField(name) < 0)
            return {};
        return quint32(meta->FieldByName(name).AsInteger());
    }
    default:
        return {};
    }
}

QVariant TOrvViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[size_t(section)].caption;
    if (role == Qt::SizeHintRole)
        return QSize(m_columns[size_t(section)].width, 20);
    return {};
}

Qt::ItemFlags TOrvViewModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void TOrvViewModel::setColumns(std::vector<Column> columns)
{
    // A full reset, as both the number and the meaning of columns may change. QItemSelectionModel
    // drops its selection and current cell on it.
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

// The list is not copied: the caller keeps it alive and unchanged until the next setRows. Each
// entry of visible must be a valid index into it, because rowRecord checks the model row but not
// the index found there.
void TOrvViewModel::setRows(const data::IInterfaceList *rows, std::vector<int> visible)
{
    beginResetModel();
    m_rows = rows;
    m_visible = std::move(visible);
    endResetModel();
}

// ---- decorator

TOrvRootDecorator::TOrvRootDecorator(QObject *parent)
    : QObject(parent), m_model(new TOrvViewModel(this)), m_selection(new QItemSelectionModel(m_model, this))
{
}

TOrvRootDecorator::~TOrvRootDecorator() = default;

data::IOrvRootDMPtr TOrvRootDecorator::GetJoinDM() const
{
    return data::GetJoinType(m_joinName);
}

// The name is stored first because GetJoinDM and SetViewData read it. Of the two empty records,
// one serves captions, widths, flags and sort fields, the other field positions. No rows are read
// here; that waits for OpenView or SortBy.
void TOrvRootDecorator::SetJoinName(const QString &name)
{
    m_joinName = name;
    const data::IOrvRootDMPtr dm = GetJoinDM();
    m_model->setKeyModule(dm);
    m_joinData = std::dynamic_pointer_cast<data::IJoinData>(dm->CreateObject());
    if (!m_joinData)
        throw kv::Exception(QStringLiteral("Interface IJoinData is not supported"));
    m_columnData = std::dynamic_pointer_cast<data::IMetaData>(dm->CreateObject());
    if (!m_columnData)
        throw kv::Exception(QStringLiteral("Interface IMetaData is not supported"));
    // A field position belongs to one join, so the old sort column is dropped and looked up again
    // by name.
    m_sortColumn = -1;
    if (!m_sortField.isEmpty()) {
        m_sortColumn = m_columnData->IndexOfField(m_sortField);
        if (m_sortColumn == -1)
            throw kv::Exception(
                QStringLiteral("SortField %1 does not exist in join %2").arg(m_sortField, m_joinName));
    }
    // Null makes SetViewData create the new join's own set. It must precede BuildColumns, which
    // would otherwise use the previous join's columns.
    SetViewData(nullptr);
    BuildColumns();
}

// Before a join is set the name is just remembered, and SetJoinName checks it. Afterwards it is
// resolved at once, but the rows keep their order until the next read.
void TOrvRootDecorator::SetSortField(const QString &name)
{
    m_sortField = name;
    if (!m_columnData)
        return;
    m_sortColumn = m_columnData->IndexOfField(name);
    if (m_sortColumn == -1)
        throw kv::Exception(QStringLiteral("SortField %1 does not exist in join %2").arg(name, m_joinName));
}

void TOrvRootDecorator::SetViewData(std::shared_ptr<data::IViewData> viewData)
{
    m_viewData = std::move(viewData);
    if (!m_joinName.isEmpty() && !m_viewData) {
        m_viewData = std::dynamic_pointer_cast<data::IViewData>(GetJoinDM()->CreateObject());
        if (!m_viewData)
            throw kv::Exception(QStringLiteral("Interface IViewData is not supported"));
    }
}

// The tag is the field index in both branches, so a value can be reached whatever the column's
// position. If fields 0, 3 and 4 are flagged, columns 0, 1 and 2 get the tags 0, 3 and 4.
void TOrvRootDecorator::BuildColumns()
{
    std::vector<TOrvViewModel::Column> columns;
    // An empty default set counts as none: the flagged columns show.
    if (m_viewData && m_viewData->DefaultCount() > 0) {
        for (int k = 0; k < m_viewData->DefaultCount(); ++k)
            columns.push_back({m_viewData->DefaultFieldIndex(k), m_viewData->DefaultCaption(k),
                               m_viewData->DefaultWidth(k)});
    } else if (m_joinData && m_columnData) {
        for (int i = 0; i < m_columnData->FieldCount(); ++i)
            if (m_joinData->FieldFlag(i))
                columns.push_back({i, m_joinData->FieldCaption(i), m_joinData->FieldWidth(i)});
    }
    m_model->setColumns(std::move(columns));
    Q_EMIT columnsBuilt();
}

// The metadata names the field to sort by, which may differ from the one shown. A sort field NAME
// gives "NAME" or "NAME Desc"; without a sort column the text is empty.
QString TOrvRootDecorator::orderText() const
{
    if (m_sortColumn == -1 || !m_joinData)
        return QString();
    QString order = m_joinData->FieldSortField(m_sortColumn);
    if (!m_ascending)
        order += QStringLiteral(" Desc");
    return order;
}

void TOrvRootDecorator::read()
{
    m_lastOrder = orderText();
    // The old rows go before the read: the model must not point at them.
    m_model->setRows(nullptr, {});
    // If Select raises, the model stays empty while m_lastOrder already holds the new order.
    m_rows = GetJoinDM()->Select(m_filter, m_lastOrder, 0, false, QStringLiteral("*"));
    m_rowsRead = true;
    RefreshRows();
}

void TOrvRootDecorator::OpenView(const QString &filter, int sortColumn, bool ascending)
{
    m_filter = filter;
    // With -1 the current sort stays, and the direction argument is ignored too.
    if (sortColumn != -1) {
        m_sortColumn = sortColumn;
        m_ascending = ascending;
    }
    read();
}

void TOrvRootDecorator::SortBy(int sortColumn, bool ascending)
{
    if (sortColumn != -1)
        m_sortColumn = sortColumn;
    // Unlike in OpenView, -1 still applies the new direction when a sort column is already in
    // force.
    if (m_sortColumn != -1)
        m_ascending = ascending;
    read();
}

// Filters in memory, without a database call: of five records with 1 and 3 refused, {0, 2, 4}
// remain. The model reset loses the selection, so a caller that wants to keep it takes SelectedKey
// before a read and passes it to SelectKey afterwards.
void TOrvRootDecorator::RefreshRows()
{
    if (!m_rowsRead)
        throw kv::Exception(QStringLiteral("FRows is unassigned"));
    std::vector<int> visible;
    visible.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (!OnFilterRecord || OnFilterRecord(m_rows[i]))
            visible.push_back(int(i));
    m_model->setRows(&m_rows, std::move(visible));
}

std::shared_ptr<data::IMetaData> TOrvRootDecorator::GetSelectedRow() const
{
    // The current cell decides, not the selected range; SelectKey sets both together.
    const QModelIndex current = m_selection->currentIndex();
    if (!current.isValid())
        return nullptr;
    auto meta = std::dynamic_pointer_cast<data::IMetaData>(m_model->rowRecord(current.row()));
    if (!meta)
        throw kv::Exception(QStringLiteral("Item does not support IMetaData interface"));
    return meta;
}

int TOrvRootDecorator::SelectedKey() const
{
    const auto row = GetSelectedRow();
    return row ? m_model->recordKey(row) : -1;
}

void TOrvRootDecorator::SelectKey(int key)
{
    // Clearing first means that a key found in no row leaves nothing selected.
    m_selection->clearCurrentIndex();
    m_selection->clearSelection();
    if (key == -1)
        return;
    // Searches the visible rows in order: the first match wins when a key is shared, and a record
    // refused by OnFilterRecord is not found.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const data::IInterfacePtr record = m_model->rowRecord(r);
        if (!std::dynamic_pointer_cast<data::IMetaData>(record))
            throw kv::Exception(QStringLiteral("Item does not support IMetaData interface"));
        if (m_model->recordKey(record) == key) {
            m_selection->setCurrentIndex(m_model->index(r, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            return;
        }
    }
}

// The four names are handed over as they stand now, so they are filled in before this call, and a
// later change needs another call to reach the model.
void TOrvRootDecorator::SetColorize(bool value)
{
    m_colorize = value;
    m_model->setColorNames(value, {ColorBackNormal, ColorBackSelected, ColorTextNormal, ColorTextSelected});
}

void TOrvRootDecorator::HeaderClick(int column)
{
    const auto &columns = m_model->columns();
    if (column < 0 || size_t(column) >= columns.size())
        return;
    // Sorting goes by tag while the signal carries the position: a click on column 2 with tag 7
    // sorts by field 7 and reports column 2. A column not yet sorted by starts ascending.
    const int t = columns[size_t(column)].tag;
    if (t == m_sortColumn) {
        m_headerOrder = m_headerOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        SortBy(t, !m_ascending);
    } else {
        m_headerOrder = Qt::AscendingOrder;
        SortBy(t, true);
    }
    m_sortColumn = t;
    Q_EMIT sortIndicatorChanged(column, m_headerOrder);
}

} // namespace kv::grid
