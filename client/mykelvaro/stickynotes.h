#pragma once

// Sticky notes in stickynotes: what a note window stores and reads, and its
// rules without widgets (size limits, shown colour and alpha, the bounds
// text, the to-do tick, minimise and restore).
//
// A note belongs to a kind ("P" personal, "I" inquiry, "B" bulletin board)
// and an owner id; owner id 0 belongs to every owner of the kind, so every
// user reading notes of that kind sees it.

#include <QColor>
#include <QDateTime>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kv::db {
class Connection;
}

namespace kv::mykelvaro {

struct StickyUser {
    int usersId = 0;
    QString operId;
    QString opName;
    bool supervisor = false;
    bool requireAdminToAssign = true; // "STICKYNOTES" "RequireAdminToAssign"
    bool requireAdminToChange = true; // "STICKYNOTES" "RequireAdminToChange"
};

// The settings groups of the note defaults ("PersonalNote", "InquiryNote",
// "BulletinNote"): read one value; write values into a group and save it.
struct StickySettings {
    std::function<QString(const QString &group, const QString &name)> get;
    std::function<void(const QString &group, const QList<std::pair<QString, QString>> &values)> save;
};

struct StickyNote {
    QString LinkType;  // "P", "I" or "B"
    int LinkId = 0;    // owner id; 0: every owner of the kind
    int StickyId = -1; // s_id; -1 while never stored
    QString CreatedBy;
    int CreatedById = 0;
    QDateTime CreatedOn;
    QString message;   // rich text as stored
    QRect bounds;      // the restore bounds (stored in data)
    int color = 0x80FFFF; // RGB colour value, red in the low byte
    int transparency = 210;
    bool ToDo = false;
    bool Completed = false;
    QString CompletedBy;
    QDateTime CompletedOn;
    bool Deleted = false;
    bool Minimized = false;
    QRect RestoreBounds;
    bool Closed = false;
    // The kind's default font for a new note (empty name: the window's own).
    QString fontName;
    int fontSize = 0;
    int fontColor = 0;
};

namespace stickytexts {
inline QString saveError() { return QStringLiteral("Error received while trying to save sticky note!\r\n"); }
inline QString clearQuestion() { return QStringLiteral("Are you sure you want to clear the text from this note?"); }
inline QString deleteQuestion() { return QStringLiteral("Are you sure you want to delete this note?"); }
inline QString checkToComplete() { return QStringLiteral("Check To Complete"); }
} // namespace stickytexts

// The settings group of a kind's defaults ("" for an unknown kind).
QString stickyDefaultsGroup(const QString &kind);
// The colour and alpha a stored note shows with: a colour below 2 as
// #FFFF80, a transparency below 100 as 210.
QColor shownColor(int stored);
int shownTransparency(int stored);
// "X=", "Y=", "HEIGHT=", "WIDTH=" lines, each ended by CR LF.
QString boundsText(const QRect &bounds);
// Name=Value pairs separated by line breaks, commas or blanks.
QRect parseBoundsText(const QString &text, const QRect &fallback = QRect(100, 100, 186, 230));
// The size a resize to `wanted` ends at; an empty result: refused (both
// sides 70 or less become 70 x 70 and the resize is refused).
struct ResizeOutcome {
    QSize size;
    bool accepted = true;
};
ResizeOutcome constrainResize(const QSize &wanted, bool minimized);

// One row of the user picker: users under their departments, in the order
// the database returns them; a department starts a node when its name
// differs from the previous row's.
struct PickUser {
    int usersId = 0;
    QString opName;
    QString deptName;
    bool startsDepartment = false;
};
// -1 rows (and an empty list) when the database reports an error.
std::vector<PickUser> loadPickUsers(db::Connection &connection, int *count = nullptr);

class StickyNotes {
public:
    StickyNotes(std::shared_ptr<db::Connection> connection, StickyUser user, std::function<QDateTime()> clock);

    void setSettings(StickySettings settings) { m_settings = std::move(settings); }
    // "Save Default" is offered: the switch is off or the user is a supervisor.
    bool canChangeDefaults() const { return !m_user.requireAdminToChange || m_user.supervisor; }
    // "Position, Size, Color" and "Set Font" under "Save Default".
    void saveDefaults(const QString &kind, const QRect &bounds, int color, int transparency);
    void saveDefaultFont(const QString &kind, const QString &name, int size, int color);
    // A new note of kind for owner, created by the current user, with the
    // kind's stored defaults.
    StickyNote newNote(const QString &kind, int ownerId) const;
    // Notes of kind for owner and those for every owner (link_id 0).
    std::vector<StickyNote> load(const QString &kind, int ownerId) const;
    // Inserts when never stored, else updates; a deleted note is not stored.
    void save(StickyNote &note);
    void remove(StickyNote &note);

    // Ticking and unticking the to-do box; returns the box's caption.
    QString setCompleted(StickyNote &note, bool ticked) const;
    void minimize(StickyNote &note, const QRect &current, const QRect &workArea) const;
    QRect restore(StickyNote &note) const;
    const StickyUser &user() const { return m_user; }
    db::Connection &connection() const { return *m_connection; }
    QDateTime now() const { return m_clock(); }

private:
    std::shared_ptr<db::Connection> m_connection;
    StickyUser m_user;
    std::function<QDateTime()> m_clock;
    StickySettings m_settings;
};

} // namespace kv::mykelvaro
