#pragma once

// The lists of the board maintenance pages as item models: the available and
// subscribed users of a board, the boards to choose from, and the posts of a
// board. Each shows what its page holds after reload().

#include "bbsmembers.h"
#include "bbspages.h"
#include "bbspostmaint.h"
#include "boardsroles.h"

#include <itemmodels/rowtablemodel.h>

namespace kv::config {

// One column: a department header by its name, a user indented under it
// (the moderator mark shown as a gap).
class MemberListModel : public models::RowTableModel<MemberEntry> {
    Q_OBJECT
public:
    explicit MemberListModel(QObject *parent = nullptr);
    void reload(const MemberList &entries) { setRows(entries); }

protected:
    QVariant cell(const MemberEntry &row, int column, int role) const override;
};

// "Bulletin Board Name", "# Posts", "Last Post On", "Last Post By".
class BoardListModel : public models::RowTableModel<TBBSSelectBoardForm::Row> {
    Q_OBJECT
public:
    explicit BoardListModel(QObject *parent = nullptr);
    void reload(const TBBSSelectBoardForm &page);

protected:
    QVariant cell(const TBBSSelectBoardForm::Row &row, int column, int role) const override;
};

// The page's columns, texts as the page gives them.
class PostListModel : public models::RowTableModel<PostEntry> {
    Q_OBJECT
public:
    explicit PostListModel(const TBBSPostMaintForm &page, QObject *parent = nullptr);
    void reload();

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    QVariant cell(const PostEntry &row, int column, int role) const override;

private:
    QVariant sortRole(int column, int role) const;

    const TBBSPostMaintForm &m_page;
};

} // namespace kv::config
