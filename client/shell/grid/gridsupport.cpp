/*
 * Ties the grid's layout, loader, grouping and header menu to one model and one selection. Each
 * load remembers the focused row's key, lets the loader replace the rows, then sorts and puts the
 * focus back through finishLoad. Sorting always goes through sortNow, so the model and the view's
 * sort indicator change together. Menu handlers act on the column that m_menu holds from
 * MenuOpened, and switching the grouping there loads the rows again from the dataset or the last
 * query. Rows are addressed by model references, in which one bit marks a group.
 */
#include "gridsupport.h"

#include "igridlayoutstore.h"

#include <core/exception.h>
#include <db/recordset.h>

namespace kv::grid {

// The model and the selection are children of this object, so they are deleted after the member
// parts that were given the model. The loader is built from the columns and the grouping, so those
// two must stay declared before it. A stored layout replaces the columns argument only when it
// holds more than white space.
tGridSupport::tGridSupport(const QString &columns, const QString &defaultName, IGridLayoutStore *store,
                           bool supervisor, TGridContextPtr context, QObject *parent)
    : QObject(parent), m_model(new TGridModel(this)), m_selection(new QItemSelectionModel(m_model, this)),
      m_columns(m_model, context ? std::move(context) : defaultGridContext()), m_loader(m_model, m_columns, m_grouping),
      m_store(store), m_supervisor(supervisor), m_defaultName(defaultName)
{
    QString layout = columns;
    if (!defaultName.isEmpty() && m_store) {
        const QString stored = m_store->ReadLayout(defaultName);
        if (!stored.trimmed().isEmpty())
            layout = stored;
    }
    m_columns.construct(layout);
}

tGridSupport::~tGridSupport() = default;

std::unique_ptr<tGridSupport> tGridSupport::CreateFromXml(const QString &xml, TGridContextPtr context)
{
    // The grid starts with an empty layout, no store and no default name, so Set as Default has
    // nothing to act on here.
    auto grid = std::make_unique<tGridSupport>(QString(), QString(), nullptr, false, std::move(context));
    grid->m_columns.constructFromXml(xml);
    return grid;
}

// ---- layout

QString tGridSupport::GetColumnSettings()
{
    return m_columns.layoutText();
}

void tGridSupport::SetColumnSettings(const QString &newLayout)
{
    m_columns.applyLayout(newLayout);
}

void tGridSupport::AlterFieldPrompt(const QString &field, const QString &newPrompt)
{
    m_columns.setCaption(field, newPrompt);
}

void tGridSupport::AlterSortField(const QString &field, const QString &altSortField)
{
    m_columns.setSortField(field, altSortField);
}

// The field is resolved to a layout line and then to a header column. If either step fails the
// present sort stays as it is.
void tGridSupport::Sortfield(const QString &fieldName, Qt::SortOrder sortDir)
{
    const int line = m_columns.lastLineOf(fieldName);
    const int column = line < 0 ? -1 : m_columns.headerColumnOf(line);
    if (column < 0)
        return;
    m_columns.setSort(column, sortDir);
    sortNow();
}

void tGridSupport::ColumnMoved(int column, int toPosition)
{
    m_model->moveColumn(column, toPosition);
}

void tGridSupport::ColumnResized(int column, int width)
{
    m_model->setColumnWidth(column, width);
}

// ---- loading

void tGridSupport::finishLoad(int focusRow)
{
    if (m_columns.sortColumn() != -1)
        sortNow();
    if (focusRow >= 0) {
        const QModelIndex idx = m_model->indexOfRow(focusRow);
        m_selection->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        Q_EMIT scrollToRequested(idx);
    }
}

void tGridSupport::LoadData(db::RecordSet &ds, const QString &primaryKey)
{
    // The key has to be read before the load replaces the rows that the current index refers to.
    const int remembered = SelectedId();
    const auto source = m_loader.datasetSource(ds, primaryKey, FilterObj);
    finishLoad(m_loader.load(*source, remembered));
}

// A failed query returns its error before m_lastQuery is touched, so the group menu goes on
// repeating the last query that loaded. Only a weak reference to the connection is stored, so the
// grid does not keep it alive.
kv::Result<void> tGridSupport::LoadQuery(const std::shared_ptr<db::Connection> &connection, const QString &sql,
                                         const db::Params &params, const QString &primaryKey)
{
    if (!connection)
        return makeError(ErrorKind::NotConfigured, QStringLiteral("%1: no database connection").arg(sql));
    const int remembered = SelectedId();
    const Result<int> focusRow = m_loader.loadQuery(*connection, sql, params, primaryKey, FilterObj, remembered);
    if (!focusRow)
        return focusRow.failure();
    finishLoad(focusRow.value());
    m_lastQuery = {connection, sql, params};
    return {};
}

void tGridSupport::LoadList(const data::IInterfaceList &list, const QString &primaryKey)
{
    const int remembered = SelectedId();
    // Record lists are given the calculated-field hook in place of the filter that the dataset and
    // query loads pass on.
    const auto source = m_loader.recordSource(list, primaryKey, CalcFieldObj);
    finishLoad(m_loader.load(*source, remembered));
}

// The callback finds the row for a key by selecting it, and answers -1 when SelectId finds none.
// This moves the focus from row to row, so the key focused at the start is selected again at the
// end. No filter is passed.
void tGridSupport::RefreshRecord(db::RecordSet &ds, const QString &primaryKey)
{
    const int remembered = SelectedId();
    const auto source = m_loader.datasetSource(ds, primaryKey, nullptr);
    m_loader.refresh(*source, [this](qint32 key) { return SelectId(key) ? rowOf(m_selection->currentIndex()) : -1; });
    SelectId(remembered);
}

void tGridSupport::ColorizeGrid(const QString &normalText, const QString &normalBack, const QString &selectedText,
                                const QString &selectedBack)
{
    m_loader.colorize({normalText, normalBack, selectedText, selectedBack});
}

// ---- selection

int tGridSupport::rowOf(const QModelIndex &index) const
{
    if (!index.isValid() || TGridModel::isGroupRef(TGridModel::refOf(index)))
        return -1;
    return int(TGridModel::refOf(index));
}

int tGridSupport::SelectedId() const
{
    const int row = rowOf(m_selection->currentIndex());
    return row < 0 ? -1 : m_model->rowKey(row);
}

// Walks the tree with an explicit stack and joins the keys of the selected rows, a selected group
// counting as 0. Children are pushed in reverse so that the first is popped first. With a group
// holding keys 5 and 7, followed by key 9, and everything selected, the result is 0,5,7,9.
QString tGridSupport::SelectedList() const
{
    QStringList keys;
    // Tree order: depth-first from the first top-level row.
    std::vector<TGridModel::Ref> stack(m_model->topLevel().rbegin(), m_model->topLevel().rend());
    while (!stack.empty()) {
        const TGridModel::Ref r = stack.back();
        stack.pop_back();
        const bool group = TGridModel::isGroupRef(r);
        const QModelIndex idx = group ? m_model->indexOfGroup(int(r & ~TGridModel::kGroupBit)) : m_model->indexOfRow(int(r));
        if (m_selection->isSelected(idx))
            keys << QString::number(group ? 0 : m_model->rowKey(int(r)));
        if (group) {
            const auto &children = m_model->childrenOf(r);
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
    }
    return keys.join(QLatin1Char(','));
}

// Searches the top-level rows only and takes the first data row with this key; rows inside groups
// are not visited. When nothing matches, selection and focus stay unchanged and the result is
// false.
bool tGridSupport::SelectId(int id)
{
    for (TGridModel::Ref r : m_model->topLevel()) {
        if (TGridModel::isGroupRef(r) || m_model->rowKey(int(r)) != id)
            continue;
        const QModelIndex idx = m_model->indexOfRow(int(r));
        // Only the focused row loses its selection; other selected rows stay.
        const QModelIndex focused = m_selection->currentIndex();
        if (focused.isValid())
            m_selection->select(focused, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        m_selection->setCurrentIndex(idx, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        Q_EMIT scrollToRequested(idx);
        return true;
    }
    return false;
}

// Reads the focused row as if it were a report cursor, so no focus, a focused group row or an
// unknown field gives an empty text.
QString tGridSupport::GetDataField(const QString &fieldName) const
{
    return ReportCursorValue(m_selection->currentIndex(), fieldName);
}

namespace {

// Steps to the first child, else to the next sibling, else to the next sibling of the nearest
// ancestor that has one. After the last row the climb ends at an invalid index, which ends a
// report loop.
QModelIndex nextInTreeOrder(const QAbstractItemModel *m, const QModelIndex &i)
{
    if (m->rowCount(i) > 0)
        return m->index(0, 0, i);
    QModelIndex cur = i;
    while (cur.isValid()) {
        const QModelIndex sib = cur.siblingAtRow(cur.row() + 1);
        if (sib.isValid())
            return sib;
        cur = cur.parent();
    }
    return {};
}

// Mirrors nextInTreeOrder: a first child goes back to its parent, and any other row goes to the
// last, deepest descendant of the sibling before it.
QModelIndex prevInTreeOrder(const QAbstractItemModel *m, const QModelIndex &i)
{
    if (i.row() == 0)
        return i.parent();
    QModelIndex cur = i.siblingAtRow(i.row() - 1);
    while (m->rowCount(cur) > 0)
        cur = m->index(m->rowCount(cur) - 1, 0, cur);
    return cur;
}

bool isGroupIndex(const QModelIndex &i)
{
    return TGridModel::isGroupRef(TGridModel::refOf(i));
}

} // namespace

// Finds the first data row, passing over group rows, so a report sees the same rows whether or not
// the grid is grouped. An empty model gives an invalid index.
QModelIndex tGridSupport::InitReportCursor() const
{
    QModelIndex i = m_model->index(0, 0);
    while (i.isValid() && isGroupIndex(i))
        i = nextInTreeOrder(m_model, i);
    return i;
}

QModelIndex tGridSupport::NextReportCursor(const QModelIndex &cursor) const
{
    if (!cursor.isValid())
        return {};
    // The tree walk uses column 0, under which the child rows hang, so a cursor in any column can
    // be passed in.
    QModelIndex i = nextInTreeOrder(m_model, cursor.siblingAtColumn(0));
    while (i.isValid() && isGroupIndex(i))
        i = nextInTreeOrder(m_model, i);
    return i;
}

QModelIndex tGridSupport::PrevReportCursor(const QModelIndex &cursor) const
{
    if (!cursor.isValid())
        return {};
    QModelIndex i = prevInTreeOrder(m_model, cursor.siblingAtColumn(0));
    while (i.isValid() && isGroupIndex(i))
        i = prevInTreeOrder(m_model, i);
    return i;
}

int tGridSupport::ReportCursorId(const QModelIndex &cursor) const
{
    const int row = rowOf(cursor);
    return row < 0 ? -1 : m_model->rowKey(row);
}

// Reads the cell by layout line rather than by header column, so moving columns in the view does
// not affect what a report gets.
QString tGridSupport::ReportCursorValue(const QModelIndex &cursor, const QString &fieldName) const
{
    const int row = rowOf(cursor);
    const int line = m_columns.lastLineOf(fieldName);
    if (row < 0 || line < 0)
        return QString();
    return m_model->cellValue(line, row);
}

// ---- sorting

void tGridSupport::sortNow()
{
    m_model->sortRows(m_columns.sortColumn(), m_columns.sortOrder());
    Q_EMIT sortIndicatorChanged(m_columns.sortColumn(), m_columns.sortOrder());
}

void tGridSupport::HeaderClick(int column)
{
    m_columns.clickSort(column);
    sortNow();
}

// ---- header menu

TGridHeaderMenuState tGridSupport::MenuOpened(int column)
{
    // Set as Default is offered only to a supervisor, on a grid that has a default name and was
    // not built from XML.
    return m_menu.open(column, m_columns, m_grouping, m_supervisor && !m_defaultName.isEmpty() && !m_columns.isXml());
}

void tGridSupport::MenuSortAsc()
{
    m_columns.setSort(m_menu.currentColumn(), Qt::AscendingOrder);
    sortNow();
}

void tGridSupport::MenuSortDesc()
{
    m_columns.setSort(m_menu.currentColumn(), Qt::DescendingOrder);
    sortNow();
}

// Tells the hook object first, if there is one, and then the view. It does not reload, so callers
// that need regrouped rows must load them afterwards.
void tGridSupport::groupingSwitched(bool grouped)
{
    if (GridGroupNotifyObj)
        GridGroupNotifyObj->GroupingChanged(grouped);
    Q_EMIT groupingStateChanged(grouped);
}

// Acts as a toggle: when the menu entry stands for undoing the present grouping, it hands over to
// MenuUnGroupBy. Otherwise the grouping is set before the reload, because the loader works from
// m_grouping while it makes the rows.
void tGridSupport::MenuGroupBy()
{
    if (m_menu.groupByUndoes(m_grouping)) {
        MenuUnGroupBy();
        return;
    }
    const int column = m_menu.currentColumn();
    const auto &header = m_model->headerColumns();
    if (column < 0 || size_t(column) >= header.size())
        return;
    m_grouping.groupByLine(m_columns.lines()[size_t(header[size_t(column)].tag)]);
    m_menu.grouped();
    groupingSwitched(true);
    reloadForGroupMenu();
}

void tGridSupport::MenuUnGroupBy()
{
    m_menu.ungrouped();
    m_grouping.stop(-1);
    groupingSwitched(false);
    reloadForGroupMenu();
}

void tGridSupport::reloadForGroupMenu()
{
    switch (m_menu.reloadSource()) {
    case TGridHeaderMenu::ReloadSource::None:
        break;
    case TGridHeaderMenu::ReloadSource::Dataset:
        if (m_menu.dataset())
            LoadData(*m_menu.dataset(), m_menu.primaryKey());
        break;
    case TGridHeaderMenu::ReloadSource::LastQuery: {
        if (m_lastQuery.sql.isEmpty())
            break; // no query has run yet: nothing to reload
        // The connection may have been released since the query ran; lock() then gives null and
        // the reload raises an error naming the statement.
        const std::shared_ptr<db::Connection> connection = m_lastQuery.connection.lock();
        if (!connection)
            throw kv::Exception(QStringLiteral("%1: the database connection is closed").arg(m_lastQuery.sql));
        // LoadQuery takes the statement and parameters by reference and assigns m_lastQuery before
        // it returns, so it is given a copy that this assignment cannot change.
        const LastQuery last = m_lastQuery;
        const auto loaded = LoadQuery(connection, last.sql, last.params, m_menu.primaryKey());
        // Menu handlers return nothing, so a failed load is passed on as an exception.
        if (!loaded)
            throw kv::Exception(loaded.error());
        break;
    }
    }
}

void tGridSupport::MenuRemoveCol()
{
    m_columns.removeColumn(m_menu.currentColumn());
}

// Takes a layout line index, unlike MenuRemoveCol, which works on the header column the menu was
// opened for.
void tGridSupport::MenuAddCol(int line)
{
    m_columns.appendColumn(line);
}

void tGridSupport::MenuSetAsDefault()
{
    if (!m_store || m_defaultName.isEmpty())
        return;
    // Stores the present layout under the name the constructor reads, so grids created later with
    // this default name start from it.
    m_store->WriteLayout(m_defaultName, GetColumnSettings());
    Q_EMIT information(QStringLiteral("The grid layout has been saved as a new global default."));
}

// ---- grouping

void tGridSupport::EnableGroupMenuQuery(const QString &primaryKey)
{
    m_menu.enableForQuery(primaryKey);
}

void tGridSupport::EnableGroupMenu(db::RecordSet *ds, const QString &primaryKey)
{
    m_menu.enableForDataset(ds, primaryKey);
}

int tGridSupport::AddGroupBy(const QString &fieldName, const QString &caption, int groupType)
{
    return m_grouping.addGroupBy(fieldName, caption, groupType);
}

// Listeners are told only when the grouping accepts the id. Unlike the menu handlers, this and
// ClearGroupby do not load the rows again; that is left to the caller.
void tGridSupport::SetGroupBy(int id)
{
    if (m_grouping.setGroupBy(id, m_columns.lines()))
        groupingSwitched(true);
}

void tGridSupport::ClearGroupby()
{
    m_grouping.stop(0);
    groupingSwitched(false);
}

void tGridSupport::SetGroupValueLookup(const QString &field, const QString &newValues)
{
    m_grouping.setValueTexts(field, newValues);
}

void tGridSupport::AddFrameworkLookup(const QString &tableName, const QString &fieldName, const QString &linkKey,
                                      const QString &primaryKey)
{
    // The lookup is given the format settings of the column context, the same context the columns
    // were built with.
    m_grouping.addLookup(tableName, fieldName, linkKey, primaryKey, m_columns.context()->format);
}

} // namespace kv::grid
