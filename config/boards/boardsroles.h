#pragma once

// The data roles of the board maintenance lists' item models beyond Qt's own:
// the subscription lists (MemberListModel), the board list (BoardListModel)
// and the post list (PostListModel). The views choose fonts and colours from
// them.

#include <Qt>

namespace kv::config {

enum class MemberListRole {
    // True on a department header (shown bold), false on a user.
    IsHeader = Qt::UserRole + 1,
    // USERS_ID of the user; 0 on a header.
    UsersId,
    // True while the entry is selected in the page.
    Selected,
    // True on a user marked moderator.
    Moderator,
    // The user's or department's name without marks.
    Name,
};

enum class BoardListRole {
    // BBS_ID of the row's board.
    BbsId = Qt::UserRole + 1,
    // The number of posts as a number.
    Posts,
};

enum class PostListRole {
    // TBBSPostMaintForm::StatusImage of the post.
    StatusImage = Qt::UserRole + 1,
    // POST_ID of the post.
    PostId,
    // True once the post is marked deleted in the list (not yet written).
    DeleteMark,
    // True once the post was edited in the list (not yet written).
    Modified,
    // True on the cells and the header of the column the rows are sorted by.
    Sorted,
    // True when that sort runs ascending (on the sorted column only).
    Ascending,
};

} // namespace kv::config
