/*
 * Adapts the board pages' data to Qt item models, answering display text and the custom roles cell
 * by cell. The member and board models serve rows copied at reload. The post model also copies its
 * rows, but asks the page for texts, status and sort state, so those reflect the page at the
 * moment of the call. After a page changes, reload has to run to bring the copied rows and their
 * count back in step.
 */
#include "boardmodels.h"

namespace kv::config {

MemberListModel::MemberListModel(QObject *parent) : RowTableModel({QString()}, parent) {}

QVariant MemberListModel::cell(const MemberEntry &row, int column, int role) const
{
    if (column != 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // A header loses its two leading marker characters. A user is indented by four spaces and
        // each tab becomes two, so "a\tb" shows as "    a  b". The text is copied first because
        // replace changes a string in place.
        return row.isHeader() ? row.text.mid(2) : QStringLiteral("    ") + QString(row.text).replace(QLatin1Char('\t'), QStringLiteral("  "));
    case int(MemberListRole::IsHeader):
        return row.isHeader();
    case int(MemberListRole::UsersId):
        return row.usersId;
    case int(MemberListRole::Selected):
        return row.selected;
    case int(MemberListRole::Moderator):
        return !row.isHeader() && row.moderator();
    case int(MemberListRole::Name):
        return row.isHeader() ? row.text.mid(2) : row.name();
    default:
        return {};
    }
}

BoardListModel::BoardListModel(QObject *parent)
    : RowTableModel({QStringLiteral("Bulletin Board Name"), QStringLiteral("# Posts"), QStringLiteral("Last Post On"),
                     QStringLiteral("Last Post By")},
                    parent)
{
}

void BoardListModel::reload(const TBBSSelectBoardForm &page)
{
    setRows(QList<TBBSSelectBoardForm::Row>(page.rows().begin(), page.rows().end()));
}

QVariant BoardListModel::cell(const TBBSSelectBoardForm::Row &row, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0: return row.name;
        // Display gives the count as text, while the Posts role below gives the number itself,
        // which can be compared as a number.
        case 1: return QString::number(row.posts);
        case 2: return row.lastPostOn;
        case 3: return row.lastPostBy;
        }
        return {};
    case int(BoardListRole::BbsId):
        return row.bbsId;
    case int(BoardListRole::Posts):
        return row.posts;
    default:
        return {};
    }
}

// The page is held by reference and must outlive the model. Its columns() is static, so the
// headings can be built before m_page is bound.
PostListModel::PostListModel(const TBBSPostMaintForm &page, QObject *parent)
    : RowTableModel(TBBSPostMaintForm::columns(), parent), m_page(page)
{
}

void PostListModel::reload()
{
    setRows(QList<PostEntry>(m_page.entries().begin(), m_page.entries().end()));
    // The sort state is part of the header data, so a reload after a sort must refresh the header
    // as well as the rows.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QVariant PostListModel::sortRole(int column, int role) const
{
    const bool sorted = column == m_page.sortColumn();
    if (role == int(PostListRole::Sorted))
        return sorted;
    // Ascending is true on the sorted column alone; the other columns answer false whichever way
    // the sort runs.
    return sorted && m_page.ascending();
}

QVariant PostListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Texts and the status come from the page, which knows the clock and the locale.
    if (index.row() >= int(m_page.entries().size()))
        return RowTableModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole:
        return m_page.text(index.row(), index.column());
    case int(PostListRole::StatusImage):
        return m_page.statusImage(index.row());
    case int(PostListRole::Sorted):
    case int(PostListRole::Ascending):
        return sortRole(index.column(), role);
    default:
        return RowTableModel::data(index, role);
    }
}

QVariant PostListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The section is checked before sortRole answers for it; other roles and the vertical header
    // go to the base class.
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()
        && (role == int(PostListRole::Sorted) || role == int(PostListRole::Ascending)))
        return sortRole(section, role);
    return RowTableModel::headerData(section, orientation, role);
}

// The column is ignored because these values belong to the whole post, so each cell of a row gives
// the same answer.
QVariant PostListModel::cell(const PostEntry &row, int, int role) const
{
    switch (role) {
    case int(PostListRole::PostId):
        return row.postId;
    case int(PostListRole::DeleteMark):
        return row.deleteMark;
    case int(PostListRole::Modified):
        return row.modified;
    default:
        return {};
    }
}

} // namespace kv::config
