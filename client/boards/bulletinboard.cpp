/*
 * Holds one board's posts in memory as a list of notes, lets callers place, edit, sort and delete
 * them, and writes the changes back. LoadBoard fills the notes, rights and defaults and has to
 * come first. Setters such as setColor go through mark(), and SavePosts picks up the notes it left
 * modified. Callers address notes by list index, which freeSpot and the sorts can change, so a
 * note has to be followed across those calls by its uid.
 */
#include "bulletinboard.h"

#include <data/boards/hls.h>

#include <core/exception.h>
#include <db/connection.h>
#include <framework/orvdmframework.h>

#include <algorithm>

namespace kv::boards {

namespace {

// Kept in the same list as the defaults but absent from kDefaultNames, so the loop in SavePosts
// does not write it to the board.
const QString kChanged = QStringLiteral("CHANGED");
const QStringList kDefaultNames = {QStringLiteral("color"),     QStringLiteral("height"),     QStringLiteral("width"),
                                   QStringLiteral("priority"),  QStringLiteral("font-name"),  QStringLiteral("font-color"),
                                   QStringLiteral("font-size")};

QDateTime postedTime(const data::TPDField &field) { return data::fromTDateTime(field.AsDateTime()); }

bool olderFirst(const BoardNote &a, const BoardNote &b) { return a.postedOn < b.postedOn; }

} // namespace

QString boardtexts::priorityHint(int priority)
{
    switch (priority) {
    case ppLow: return QStringLiteral("Low Priority");
    case ppMedium: return QStringLiteral("Normal Priority");
    case ppHigh: return QStringLiteral("High Priority");
    case ppSpecialAlert: return QStringLiteral("Special Alert");
    default: return {};
    }
}

int readingOrder(const BoardNote &a, const BoardNote &b)
{
    // The tolerance is one-sided: A one pixel higher is already first, but a lower A comes after B
    // only when it is more than half A's height down. With A 200 high and B at 10, A at 100 is
    // level and goes by its left edge, while A at 120 comes after.
    if (a.top < b.top)
        return -1;
    if (b.top + a.height / 2 < a.top)
        return 1;
    return a.left < b.left ? -1 : (a.left > b.left ? 1 : 0);
}

BulletinBoard::BulletinBoard(std::shared_ptr<db::Connection> connection, BoardUser user, std::function<QDateTime()> clock)
    : m_connection(std::move(connection)), m_user(std::move(user)), m_clock(std::move(clock))
{
}

void BulletinBoard::LoadBoard(int bbsId)
{
    m_boardId = bbsId;
    TBBSMainDBO board(m_connection);
    if (!board.OpenBoard(bbsId))
        throw Exception(boardtexts::boardNotFound());
    TBBSUserDBO member(m_connection);
    if (!member.OpenMember(bbsId, m_user.usersId))
        throw Exception(boardtexts::memberNotFound());
    // Clearing waits until both the board and the membership are found, so a failed lookup leaves
    // the unread flags as they were.
    member.ClearUnread(bbsId, m_user.usersId);
    m_privileged = member.Moderator() || m_user.supervisor;
    m_style = board.GetBBSStyle() == 1 ? 1 : 0;
    m_defaults.clear();
    for (const QString &name : kDefaultNames)
        setDefaultValue(m_defaults, name, board.GetDefault(name));
    m_caption = board.GetBBSName();
    m_public = board.GetBBSPublic();

    m_notes.clear();
    TBBSPostDBO posts(m_connection);
    for (const auto &row : posts.OpenBoardPosts(bbsId, now().date())) {
        BoardNote n;
        // The counter is not reset by a new load, so a uid kept from an earlier load matches no
        // note of this one.
        n.uid = m_nextUid++;
        n.postId = row->BBSPost_Id().AsInteger();
        n.postedBy = row->PostedBy().AsString();
        // Case is ignored, so a post stored under "ann" stays open to the user "ANN".
        n.locked = !m_privileged && n.postedBy.compare(m_user.operId, Qt::CaseInsensitive) != 0;
        // PostPosX holds the top edge and PostPosY the left one. SavePosts writes them the same
        // way round, so the two places must change together.
        n.top = row->PostPosX().AsInteger();
        n.left = row->PostPosY().AsInteger();
        // A missing width becomes 200 and a stored one below the minimum is raised, so 100 loads
        // as 175. This does not mark the note modified.
        n.width = std::max(kMinWidth, row->PostWidth().IsNull() || row->PostWidth().IsUnassigned() ? 200 : row->PostWidth().AsInteger());
        n.height = std::max(kMinHeight, row->PostHeight().IsNull() || row->PostHeight().IsUnassigned() ? 200 : row->PostHeight().AsInteger());
        n.color = row->PostColor().AsInteger();
        n.subject = row->PostSubject().AsString();
        n.priority = row->PostPriority().AsInteger();
        n.postedOn = postedTime(row->PostedOn());
        // A stored zero counts as no expiry, just like null.
        if (!row->PostExpires().IsNull() && !row->PostExpires().IsUnassigned() && row->PostExpires().AsDateTime() != 0)
            n.expires = postedTime(row->PostExpires());
        n.message = row->PostMessage().AsString();
        m_notes.push_back(std::move(n));
    }
}

int BulletinBoard::indexOf(int uid) const
{
    for (size_t i = 0; i < m_notes.size(); ++i) {
        if (m_notes[i].uid == uid)
            return int(i);
    }
    return -1;
}

QString BulletinBoard::defaultOf(const QString &name) const { return defaultValue(m_defaults, name); }

int BulletinBoard::defaultInt(const QString &name, int fallback) const
{
    bool ok = false;
    const int v = defaultOf(name).trimmed().toInt(&ok);
    return ok ? v : fallback;
}

bool BulletinBoard::defaultsChanged() const { return defaultOf(kChanged).compare(QStringLiteral("Y"), Qt::CaseInsensitive) == 0; }

PostValues BulletinBoard::newPostValues() const
{
    PostValues v;
    // A stored 7 becomes 3 and -1 becomes 0; text that is not a number has already become
    // ppMedium.
    v.priority = std::clamp(defaultInt(QStringLiteral("priority"), ppMedium), 0, 3);
    v.color = defaultInt(QStringLiteral("color"), 9699327);
    return v;
}

void BulletinBoard::mark(BoardNote &n)
{
    if (!n.locked)
        n.modified = true;
}

void BulletinBoard::sortReadingOrder()
{
    // The reading order is not a strict ordering (notes level with each other
    // compare by left edge only), so a plain insertion keeps it well defined.
    for (size_t i = 1; i < m_notes.size(); ++i) {
        size_t j = i;
        while (j > 0 && readingOrder(m_notes[j], m_notes[j - 1]) < 0) {
            std::swap(m_notes[j], m_notes[j - 1]);
            --j;
        }
    }
}

QPoint BulletinBoard::freeSpot(int boardWidth)
{
    // The walk below follows rows from left to right, so it needs the reading order. One 200 by
    // 200 note at 3, 3 moves x to 209 and nextRow to 209: a board 600 wide gives the spot 209, 3,
    // but one 400 wide wraps to 3, 209.
    sortReadingOrder();
    int x = 3, y = 3, nextRow = 3;
    for (const BoardNote &n : m_notes) {
        if (n.hidden)
            continue;
        const int right = n.left + n.width + 6;
        // A right edge behind the cursor means the notes have started a new row, so the cursor
        // returns to the margin below the lowest note so far.
        if (x > right) {
            y = nextRow;
            x = 3;
        }
        x = std::max(x, right);
        y = std::max(y, n.top);
        nextRow = std::max(nextRow, n.top + n.height + 6);
        // 206 is a default note of 200 plus the gap of 6, so the wrap happens when such a note
        // would not fit beside this one.
        if (x + 206 > boardWidth) {
            y = nextRow;
            x = 3;
        }
    }
    return QPoint(x, y);
}

int BulletinBoard::addNote(const PostValues &values, QPoint spot)
{
    BoardNote n;
    n.uid = m_nextUid++;
    n.top = spot.y();
    n.left = spot.x();
    n.height = std::max(kMinHeight, defaultInt(QStringLiteral("height"), 200));
    n.width = std::max(kMinWidth, defaultInt(QStringLiteral("width"), 200));
    n.postedBy = m_user.operId;
    n.postedOn = now();
    n.modified = true;
    m_notes.push_back(std::move(n));
    const int i = int(m_notes.size()) - 1;
    // The setters take an index, so the note has to be in the list before its values are applied.
    // Its postId stays 0, which makes SavePosts append a row.
    applyValues(i, values);
    return i;
}

void BulletinBoard::applyValues(int i, const PostValues &values)
{
    setColor(i, values.color);
    setSubject(i, values.subject);
    setPriority(i, values.priority);
    // hideExpiry does not mark the note; on an unlocked note a removed expiry gets saved because
    // setColor has marked it already.
    if (values.expires.isNull())
        hideExpiry(i);
    else
        setExpires(i, values.expires);
}

PostValues BulletinBoard::valuesOf(int i) const
{
    const BoardNote &n = note(i);
    PostValues v;
    v.subject = n.subject;
    v.color = n.color;
    v.priority = n.priority;
    // The expiry that stands for a deleted note is not a date the user chose, so it is handed back
    // as none.
    if (n.expires.isValid() && !isDeletedExpiry(n.expires))
        v.expires = n.expires.date();
    return v;
}

void BulletinBoard::setPosition(int i, int top, int left)
{
    BoardNote &n = m_notes[size_t(i)];
    n.top = top;
    n.left = left;
    mark(n);
}

void BulletinBoard::moveBy(int i, int dx, int dy)
{
    BoardNote &n = m_notes[size_t(i)];
    setPosition(i, std::max(1, n.top + dy), std::max(1, n.left + dx));
}

void BulletinBoard::resizeBy(int i, int dx, int dy)
{
    BoardNote &n = m_notes[size_t(i)];
    n.width = std::max(kMinWidth, n.width + dx);
    n.height = std::max(kMinHeight, n.height + dy);
    mark(n);
}

void BulletinBoard::setSize(int i, int width, int height)
{
    BoardNote &n = m_notes[size_t(i)];
    n.width = std::max(kMinWidth, width);
    n.height = std::max(kMinHeight, height);
}

void BulletinBoard::setColor(int i, int color)
{
    BoardNote &n = m_notes[size_t(i)];
    n.color = color;
    mark(n);
}

void BulletinBoard::setSubject(int i, const QString &subject)
{
    BoardNote &n = m_notes[size_t(i)];
    n.subject = subject;
    mark(n);
}

void BulletinBoard::setPriority(int i, int priority)
{
    BoardNote &n = m_notes[size_t(i)];
    // Choosing the same priority again must not make an untouched note count as changed.
    if (n.priority == priority)
        return;
    n.priority = priority;
    // A value outside the known range is stored but does not by itself mark the note.
    if (priority >= ppLow && priority <= ppSpecialAlert)
        mark(n);
}

void BulletinBoard::setExpires(int i, const QDate &date)
{
    BoardNote &n = m_notes[size_t(i)];
    n.expires = QDateTime(date, QTime(0, 0));
    mark(n);
}

void BulletinBoard::hideExpiry(int i) { m_notes[size_t(i)].expires = QDateTime(); }

void BulletinBoard::setMessage(int i, const QString &message)
{
    BoardNote &n = m_notes[size_t(i)];
    n.message = message;
    n.modified = true;
}

bool BulletinBoard::deleteNote(int i)
{
    BoardNote &n = m_notes[size_t(i)];
    if (n.locked)
        return false;
    // The note stays in the list because SavePosts has to write this expiry to its row; hidden
    // only keeps it out of freeSpot and align.
    n.expires = deletedExpiry();
    n.modified = true;
    n.hidden = true;
    return true;
}

void BulletinBoard::setAsDefault(int i, const QString &fontName, int fontColor, int fontSize)
{
    const BoardNote &n = note(i);
    setDefaultValue(m_defaults, QStringLiteral("color"), QString::number(n.color));
    setDefaultValue(m_defaults, QStringLiteral("height"), QString::number(n.height));
    setDefaultValue(m_defaults, QStringLiteral("width"), QString::number(n.width));
    setDefaultValue(m_defaults, QStringLiteral("priority"), QString::number(n.priority));
    setDefaultValue(m_defaults, QStringLiteral("font-name"), fontName);
    setDefaultValue(m_defaults, QStringLiteral("font-color"), QString::number(fontColor));
    setDefaultValue(m_defaults, QStringLiteral("font-size"), QString::number(fontSize));
    // SavePosts writes the defaults only while this is Y; without it the values above would not
    // reach the board.
    setDefaultValue(m_defaults, kChanged, QStringLiteral("Y"));
}

void BulletinBoard::align(int boardWidth)
{
    int x = 3, y = 3, nextRow = 3;
    for (size_t i = 0; i < m_notes.size(); ++i) {
        BoardNote &n = m_notes[i];
        if (n.hidden)
            continue;
        // Going through setPosition marks each visible, unlocked note even when its place stays
        // the same, so arranging the board makes hasChanges() true.
        setPosition(int(i), y, x);
        x += n.width + 6;
        // The next row starts below the tallest note of this one: heights 200 and 300 in the first
        // row give 3 + 300 + 6 = 309.
        nextRow = std::max(nextRow, y + n.height + 6);
        // The wrap reckons with a next note 200 wide, whatever its real width.
        if (x + 206 > boardWidth) {
            y = nextRow;
            x = 3;
        }
    }
}

void BulletinBoard::sort(SortKind kind, int boardWidth)
{
    // The stable sort leaves notes that compare equal in their former list order, so repeating a
    // sort does not shuffle them.
    auto by = [this](auto less) { std::stable_sort(m_notes.begin(), m_notes.end(), less); };
    switch (kind) {
    // Higher priorities come first, and within one priority the older post leads.
    case SortKind::PriorityDate:
        by([](const BoardNote &a, const BoardNote &b) { return a.priority != b.priority ? a.priority > b.priority : olderFirst(a, b); });
        break;
    case SortKind::ColorDate:
        by([](const BoardNote &a, const BoardNote &b) {
            // Hue decides before saturation and lightness, so shades of one colour stay together,
            // which comparing the raw colour numbers would not ensure.
            const Hls x = rgbToHls(fromWindowsColor(a.color)), y = rgbToHls(fromWindowsColor(b.color));
            if (x.hue != y.hue)
                return x.hue < y.hue;
            if (x.saturation != y.saturation)
                return x.saturation < y.saturation;
            if (x.lightness != y.lightness)
                return x.lightness < y.lightness;
            return olderFirst(a, b);
        });
        break;
    case SortKind::UserDate:
        by([](const BoardNote &a, const BoardNote &b) {
            const int c = QString::compare(a.postedBy, b.postedBy, Qt::CaseSensitive);
            return c != 0 ? c < 0 : olderFirst(a, b);
        });
        break;
    case SortKind::Date: by(olderFirst); break;
    }
    // Sorting changes only the list order; align turns that order into places on the board.
    align(boardWidth);
}

bool BulletinBoard::hasChanges() const
{
    return defaultsChanged() || std::any_of(m_notes.begin(), m_notes.end(), [](const BoardNote &n) { return n.modified; });
}

void BulletinBoard::SavePosts()
{
    TBBSPostDBO posts(m_connection);
    bool inserted = false;
    bool lastSpecial = false;
    for (BoardNote &n : m_notes) {
        if (n.locked || !n.modified)
            continue;
        std::shared_ptr<data::IBBSPost> row;
        // Remembered now because postId is filled in after the row is posted, and the steps after
        // that still need to know.
        const bool isNew = n.postId == 0;
        if (!isNew) {
            row = posts.OpenPost(n.postId);
            if (!row)
                continue; // deleted by someone else: stays modified
        } else {
            row = posts.AppendPost(m_boardId, n.postedBy, m_user.usersId, n.postedOn);
        }
        row->PostSubject().SetAsString(n.subject);
        row->PostMessage().SetAsString(n.message);
        row->PostColor().SetAsInteger(n.color);
        row->PostPosX().SetAsInteger(n.top);
        row->PostPosY().SetAsInteger(n.left);
        row->PostWidth().SetAsInteger(n.width);
        row->PostHeight().SetAsInteger(n.height);
        row->PostPriority().SetAsInteger(n.priority);
        // The null has to be written explicitly, or a removed expiry would survive in the existing
        // row.
        if (n.expires.isValid())
            row->PostExpires().SetAsDateTime(data::toTDateTime(n.expires));
        else
            row->PostExpires().SetValue(data::nullVariant());
        posts.Post(row);
        if (isNew) {
            // Keeping the new id makes the next save update this row instead of appending a second
            // one.
            n.postId = row->BBSPost_Id().AsInteger();
            inserted = true;
            // Each added note overwrites this, so the last one in list order decides which mark
            // the other members get.
            lastSpecial = n.priority == ppSpecialAlert;
        }
        n.modified = false;
    }
    // The board is opened again because LoadBoard kept only copies of its values.
    if (defaultsChanged()) {
        TBBSMainDBO board(m_connection);
        if (!board.OpenBoard(m_boardId))
            throw Exception(boardtexts::boardNotFound());
        for (const QString &name : kDefaultNames)
            board.SetDefault(name, defaultOf(name));
        board.Post();
    }
    setDefaultValue(m_defaults, kChanged, QStringLiteral("N"));
    // Edits and deletions of saved posts do not reach the other members' flags; only an added post
    // does.
    if (inserted) {
        TBBSUserDBO members(m_connection);
        if (lastSpecial)
            members.MarkOthersUnreadSpecial(m_boardId, m_user.usersId);
        else
            members.MarkOthersUnread(m_boardId, m_user.usersId);
    }
}

} // namespace kv::boards
