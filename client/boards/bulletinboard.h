#pragma once

// BulletinBoard: what the board window (TBulletinBoardForm) knows and does,
// without widgets. It loads one board for the logged-in user (clearing that
// user's unread flags), keeps every post as a note with its place, size,
// colour, subject, priority, expiry and text, and writes the changed notes
// back on save.
//
// The lock rule: a user who is neither the board's moderator nor a
// supervisor may change only his own posts. Another user's post is locked:
// it may be moved on screen, but none of its changes marks it modified and a
// save never writes it.
//
// Notes are kept in list order; aligning and the sorts reorder that list.
// Places are the note's top and left edges in pixels on the board.

#include <data/boards/bbsdb.h>

#include <QDateTime>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace kv::db {
class Connection;
}

namespace kv::boards {

struct BoardUser {
    int usersId = 0;
    QString operId;
    bool supervisor = false;
};

struct BoardNote {
    int uid = 0;    // this visit's identity of the note (the list order changes)
    int postId = 0; // 0: not saved yet
    QString subject;
    QString message; // the text as stored (rich text)
    int color = 9699327;
    int priority = ppMedium;
    QDateTime expires; // invalid: no expiry (the icon hidden)
    QDateTime postedOn;
    QString postedBy;
    int top = 0;
    int left = 0;
    int width = 200;
    int height = 200;
    bool modified = false;
    bool locked = false;
    bool hidden = false; // deleted on this visit
};

// What the new-post and properties dialog hands back.
struct PostValues {
    QString subject;
    int color = 9699327;
    int priority = ppMedium;
    QDate expires; // null: no expiry
};

namespace boardtexts {
inline QString boardNotFound() { return QStringLiteral("Unable to locate the specified bulletin board."); }
inline QString memberNotFound() { return QStringLiteral("Unable to load user settings for the specified board."); }
inline QString closeTitle() { return QStringLiteral("Confirm Close Bulletin Board"); }
inline QString closeQuestion() { return QStringLiteral("There were changes to the bulletin board\r\nWould you like to save the changes?"); }
inline QString newPostCaption() { return QStringLiteral("Create New Bulletin Board Post"); }
inline QString editPostCaption() { return QStringLiteral("Edit Existing Bulletin Board Post"); }
QString priorityHint(int priority);
} // namespace boardtexts

class BulletinBoard {
public:
    enum class SortKind { PriorityDate, ColorDate, UserDate, Date };
    static constexpr int kMinWidth = 175;
    static constexpr int kMinHeight = 125;

    BulletinBoard(std::shared_ptr<db::Connection> connection, BoardUser user, std::function<QDateTime()> clock = {});

    // Loads the board for the user and clears the user's unread flags; raises
    // kv::Exception with the board's messages when the board or the
    // membership is missing.
    void LoadBoard(int bbsId);

    int boardId() const { return m_boardId; }
    QString caption() const { return m_caption; }
    int style() const { return m_style; }
    bool boardPublic() const { return m_public; }
    bool privileged() const { return m_privileged; }
    // Adding (and deleting notes, the title-bar Add) is open to everyone on a
    // public board and to the privileged on any board.
    bool canAdd() const { return m_public || m_privileged; }
    bool canSetDefault() const { return m_user.supervisor && canAdd(); }
    const BoardUser &user() const { return m_user; }

    std::vector<BoardNote> &notes() { return m_notes; }
    const std::vector<BoardNote> &notes() const { return m_notes; }
    const BoardNote &note(int i) const { return m_notes[size_t(i)]; }
    // The index of the note with that uid, or -1.
    int indexOf(int uid) const;

    QString defaultOf(const QString &name) const;
    int defaultInt(const QString &name, int fallback) const;
    bool defaultsChanged() const;
    PostValues newPostValues() const;

    // The first free spot (top, left) for a new note: the notes are put in
    // reading order first.
    QPoint freeSpot(int boardWidth);
    // A new note of the user at that spot with the board's defaults; returns its index.
    int addNote(const PostValues &values, QPoint spot);
    // Properties: colour, subject, priority, expiry.
    void applyValues(int i, const PostValues &values);
    PostValues valuesOf(int i) const;

    void setPosition(int i, int top, int left);
    // The user dragging the pin: each edge at least 1.
    void moveBy(int i, int dx, int dy);
    void resizeBy(int i, int dx, int dy);
    // Sizes the note without touching Modified.
    void setSize(int i, int width, int height);
    void setColor(int i, int color);
    void setSubject(int i, const QString &subject);
    void setPriority(int i, int priority);
    void setExpires(int i, const QDate &date);
    void hideExpiry(int i);
    // The text changed (also on a locked note, which is never written).
    void setMessage(int i, const QString &message);
    // Expires the note (the day-zero noon) and hides it; false for a locked note.
    bool deleteNote(int i);
    // The note's colour, size and priority and the text font become the board's defaults.
    void setAsDefault(int i, const QString &fontName, int fontColor, int fontSize);

    void sortReadingOrder();
    void align(int boardWidth);
    void alignPosts(int boardWidth) { sortReadingOrder(), align(boardWidth); }
    void sort(SortKind kind, int boardWidth);

    bool hasChanges() const;
    // Writes every modified note that is not locked, then the defaults, then
    // marks the other members unread when a post was added.
    void SavePosts();

private:
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }
    void mark(BoardNote &n);

    std::shared_ptr<db::Connection> m_connection;
    BoardUser m_user;
    std::function<QDateTime()> m_clock;
    int m_boardId = 0;
    QString m_caption;
    int m_style = 0;
    bool m_public = false;
    bool m_privileged = false;
    QStringList m_defaults;
    std::vector<BoardNote> m_notes;
    int m_nextUid = 1;
};

// -1, 0 or 1: A before, level with or after B in reading order.
int readingOrder(const BoardNote &a, const BoardNote &b);

} // namespace kv::boards
