#pragma once

// The bulletin boards as the client reads and writes them: BBSMAIN (a board
// with its defaults for new posts), BBSUSER (a member with the unread flags)
// and BBSPOST (a note on the board). Each object works on the connection it
// is given through the table's generated module, so an update writes only the
// columns it changed and two workstations never revert each other's edits.
//
// Unread flags: opening a board clears the opener's own flags only; saving
// new posts raises the other members' flags in one statement each, so two
// workstations saving at once cannot lose a mark. Errors of the database are
// raised as kv::Exception, as the table modules do.

#include <tables/kelvarodm.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kv::db {
class Connection;
}

namespace kv::boards {

// TPriorityType, stored as its ordinal.
enum TPriorityType { ppLow = 0, ppMedium = 1, ppHigh = 2, ppSpecialAlert = 3 };
// TPostType, stored as its ordinal; the client never writes it.
enum TPostType { ptStandard = 0, ptSingleVote = 1, ptMultiVote = 2 };

// The expiry that marks a deleted post: noon of the day-zero date.
QDateTime deletedExpiry();
bool isDeletedExpiry(const QDateTime &expiry);

// The lines "Name=Value" of a board's defaults (names compare ignoring case).
QString defaultValue(const QStringList &lines, const QString &name);
// Sets Name=Value, appending the line when absent; an empty value removes it.
void setDefaultValue(QStringList &lines, const QString &name, const QString &value);
QStringList defaultLines(const QString &text);

class TBBSMainDBO {
public:
    explicit TBBSMainDBO(std::shared_ptr<db::Connection> connection);

    bool OpenBoard(int bbsId);
    QString GetBBSName() const;
    bool GetBBSPublic() const;
    int GetBBSStyle() const;
    bool GetBBSAlert() const;
    QString GetDefault(const QString &name) const;
    // Changes the defaults text of the open row; Post writes it.
    void SetDefault(const QString &name, const QString &value);
    void Post();
    data::IBBSMAIN &row() const { return *m_row; }

private:
    std::shared_ptr<db::Connection> m_connection;
    data::IOrvRootDMPtr m_dm;
    std::shared_ptr<data::IBBSMAIN> m_row;
};

class TBBSUserDBO {
public:
    explicit TBBSUserDBO(std::shared_ptr<db::Connection> connection);

    bool OpenMember(int bbsId, int userId);
    int BBS_Id() const;
    int User_Id() const;
    bool ReadFlag() const;
    bool ReadSpecial() const;
    bool Moderator() const;
    bool EmailNotify() const;
    QDateTime LastPost() const;
    QDateTime Lastcmnt() const;

    // Clears the member's own unread flags (the opener of a board).
    void ClearUnread(int bbsId, int userId);
    // Every other member whose flag is clear gets ReadFlag (ReadSpecial left as is).
    void MarkOthersUnread(int bbsId, int userId);
    // Every other member gets ReadFlag and ReadSpecial.
    void MarkOthersUnreadSpecial(int bbsId, int userId);

private:
    void execute(const QString &sql, int bbsId, int userId);

    std::shared_ptr<db::Connection> m_connection;
    data::IOrvRootDMPtr m_dm;
    std::shared_ptr<data::IBBSUser> m_row;
};

class TBBSPostDBO {
public:
    explicit TBBSPostDBO(std::shared_ptr<db::Connection> connection);

    // The board's posts not expired before `today` (a post expiring today or
    // earlier is left out), top to bottom, then left to right.
    std::vector<std::shared_ptr<data::IBBSPost>> OpenBoardPosts(int bbsId, const QDate &today);
    // A new row with those four fields; the caller fills the rest and posts.
    std::shared_ptr<data::IBBSPost> AppendPost(int bbsId, const QString &postedBy, int postedId, const QDateTime &postedOn);
    // Empty when the row is gone.
    std::shared_ptr<data::IBBSPost> OpenPost(int postId);
    // Inserts a new row or writes the changed columns of a loaded one.
    void Post(const std::shared_ptr<data::IBBSPost> &post);
    // Every post of the board, whatever its expiry, in posting order.
    std::vector<std::shared_ptr<data::IBBSPost>> AllPosts(int bbsId);
    void Delete(const std::shared_ptr<data::IBBSPost> &post);

private:
    std::shared_ptr<db::Connection> m_connection;
    data::IOrvRootDMPtr m_dm;
};

} // namespace kv::boards
