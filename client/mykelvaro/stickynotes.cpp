/*
 * Keeps sticky notes in the stickynotes table and works out their colour, bounds and state.
 * newNote fills a note from the settings of its kind without touching the database; save inserts a
 * note whose StickyId is -1, writes the new id into the caller's object and from then on updates
 * by that id. setCompleted, minimize and restore change only the object in memory, so a tick lasts
 * only if the caller saves afterwards. The must helper turns failed statements into exceptions,
 * but loadPickUsers reports failure through its count.
 */
#include "stickynotes.h"

#include <core/exception.h>
#include <db/connection.h>
#include <db/recordset.h>

#include <QLocale>
#include <QRegularExpression>

namespace kv::mykelvaro {

namespace {
// Written to CompletedOn for a note without a completion date. load reads years up to 1900 back as
// no date, so the two have to agree.
const QDateTime kNotCompleted(QDate(1900, 1, 1), QTime(0, 0));

template <typename T>
T must(Result<T> r)
{
    if (!r.ok())
        throw Exception(r.error());
    return std::move(*r);
}

QDateTime dateTimeOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    return v.toDateTime();
}
} // namespace

// The comparison is case-sensitive. Another kind gives an empty group, which newNote, saveDefaults
// and saveDefaultFont take as having no stored defaults.
QString stickyDefaultsGroup(const QString &kind)
{
    if (kind == QLatin1String("B"))
        return QStringLiteral("BulletinNote");
    if (kind == QLatin1String("I"))
        return QStringLiteral("InquiryNote");
    if (kind == QLatin1String("P"))
        return QStringLiteral("PersonalNote");
    return {};
}

QColor shownColor(int stored)
{
    // 0, 1 and negative numbers are shown in the default colour instead of being decoded.
    if (stored < 2)
        return QColor(0xFF, 0xFF, 0x80);
    // Red is in the lowest byte: 33023, which is 0x80FF, gives red 255, green 128 and blue 0.
    return QColor(stored & 0xFF, (stored >> 8) & 0xFF, (stored >> 16) & 0xFF);
}

// 99 is shown as 210, 100 stays 100 and 300 is cut to 255.
int shownTransparency(int stored) { return stored < 100 ? 210 : std::min(stored, 255); }

QString boundsText(const QRect &b)
{
    // parseBoundsText reads this text back, so the four names and the line breaks between the
    // pairs have to suit it.
    return QStringLiteral("X=%1\r\nY=%2\r\nHEIGHT=%3\r\nWIDTH=%4\r\n").arg(b.left()).arg(b.top()).arg(b.height()).arg(b.width());
}

QRect parseBoundsText(const QString &text, const QRect &fallback)
{
    // Parts that the text lacks or that cannot be read keep the fallback's values. With a fallback
    // at 100, 100 of 186 by 230, "X=5,WIDTH=200" gives 5, 100 and 200 by 230.
    QRect out = fallback;
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    for (const QString &pair : text.split(separators, Qt::SkipEmptyParts)) {
        const int eq = pair.indexOf(QLatin1Char('='));
        // Skips pieces without a name or without an equals sign. "X = 5" falls apart into three
        // such pieces, so spaces around the sign lose the value.
        if (eq <= 0)
            continue;
        bool ok = false;
        const int v = pair.mid(eq + 1).toInt(&ok);
        if (!ok)
            continue;
        const QString name = pair.left(eq).toUpper();
        // The move calls keep the size and the size calls keep the top left corner, so the pairs
        // may come in any order.
        if (name == QLatin1String("X"))
            out.moveLeft(v);
        else if (name == QLatin1String("Y"))
            out.moveTop(v);
        else if (name == QLatin1String("HEIGHT") && v > 0)
            out.setHeight(v);
        else if (name == QLatin1String("WIDTH") && v > 0)
            out.setWidth(v);
    }
    return out;
}

ResizeOutcome constrainResize(const QSize &wanted, bool minimized)
{
    // A minimized strip is only 45 high, so the lower limit of 70 must not apply to it.
    if (minimized)
        return {wanted, true};
    const bool lowH = wanted.height() <= 70;
    const bool lowW = wanted.width() <= 70;
    // The flag is false only when both sides are too small: 50 by 50 gives 70 by 70 with false,
    // while 50 by 200 gives 70 by 200 with true.
    if (lowH && lowW)
        return {QSize(70, 70), false};
    return {QSize(lowW ? 70 : wanted.width(), lowH ? 70 : wanted.height()), true};
}

std::vector<PickUser> loadPickUsers(db::Connection &connection, int *count)
{
    std::vector<PickUser> out;
    // The join leaves out users whose department does not exist. The order by department name is
    // what lets the loop below find where each department starts.
    auto rs = connection.query(QStringLiteral("select USERS.USERS_ID, USERS.OPNAME, DEPTS.DEPTNAME from USERS, DEPTS "
                                              "where USERS.DEPTS_ID = DEPTS.DEPTS_ID order by DEPTS.DEPTNAME, USERS.OPNAME"));
    if (!rs.ok()) {
        // -1 tells a failed query from one that found no users, as the list is empty in both
        // cases.
        if (count)
            *count = -1;
        return out;
    }
    QString previous;
    bool first = true;
    for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
        PickUser u{(*rs)->value(0).toInt(), (*rs)->value(1).toString(), (*rs)->value(2).toString(), false};
        // Without first, a leading department with an empty name would equal the initial previous
        // and not be marked as a start.
        u.startsDepartment = first || u.deptName != previous;
        first = false;
        previous = u.deptName;
        out.push_back(u);
    }
    if (count)
        *count = int(out.size());
    return out;
}

StickyNotes::StickyNotes(std::shared_ptr<db::Connection> connection, StickyUser user, std::function<QDateTime()> clock)
    : m_connection(std::move(connection)), m_user(std::move(user)), m_clock(std::move(clock))
{
}

StickyNote StickyNotes::newNote(const QString &kind, int ownerId) const
{
    StickyNote n;
    n.LinkType = kind;
    n.LinkId = ownerId;
    n.CreatedBy = m_user.opName;
    n.CreatedById = m_user.usersId;
    n.CreatedOn = m_clock();
    // These bounds stand when the settings have no getter or the kind has no group.
    n.bounds = QRect(100, 100, 186, 230);
    const QString group = stickyDefaultsGroup(kind);
    if (m_settings.get && !group.isEmpty()) {
        // A setting that is missing, is not a whole number or does not fit an int gives the
        // fallback.
        auto number = [&](const char *name, int fallback) {
            bool ok = false;
            const int v = m_settings.get(group, QString::fromLatin1(name)).trimmed().toInt(&ok);
            return ok ? v : fallback;
        };
        // Width and height are raised to at least 70, the limit constrainResize uses, so a stored
        // width of 50 opens as 70. The position is taken as stored.
        n.bounds = QRect(number("Left", 100), number("Top", 100), std::max(70, number("Width", 186)), std::max(70, number("Height", 230)));
        n.color = number("Color", n.color);
        n.transparency = number("Transparency", n.transparency);
        n.fontName = m_settings.get(group, QStringLiteral("FontName")).trimmed();
        n.fontSize = number("FontSize", 0);
        n.fontColor = number("FontColor", 0);
    }
    return n;
}

void StickyNotes::saveDefaults(const QString &kind, const QRect &bounds, int color, int transparency)
{
    const QString group = stickyDefaultsGroup(kind);
    if (group.isEmpty() || !m_settings.save)
        return;
    // newNote looks these values up under the same names and reads them as numbers, so a name
    // changed here has to be changed there too.
    m_settings.save(group, {{QStringLiteral("Top"), QString::number(bounds.top())},
                            {QStringLiteral("Left"), QString::number(bounds.left())},
                            {QStringLiteral("Height"), QString::number(bounds.height())},
                            {QStringLiteral("Width"), QString::number(bounds.width())},
                            {QStringLiteral("Color"), QString::number(color)},
                            {QStringLiteral("Transparency"), QString::number(transparency)}});
}

void StickyNotes::saveDefaultFont(const QString &kind, const QString &name, int size, int color)
{
    const QString group = stickyDefaultsGroup(kind);
    if (group.isEmpty() || !m_settings.save)
        return;
    // The font shares the group with the values of saveDefaults; newNote reads all of them
    // together.
    m_settings.save(group, {{QStringLiteral("FontName"), name},
                            {QStringLiteral("FontSize"), QString::number(size)},
                            {QStringLiteral("FontColor"), QString::number(color)}});
}

std::vector<StickyNote> StickyNotes::load(const QString &kind, int ownerId) const
{
    // Notes with link_id 0 come back for every owner of the kind, next to the owner's own. The
    // loop below reads the columns by position.
    auto rs = must(m_connection->query(
        QStringLiteral("select s_id, link_type, link_id, createdby, CreatedByID, createdon, message, data, color, transparency, "
                       "ToDo, Completed, CompletedBy, CompletedOn from stickynotes "
                       "where link_type = :kind and (link_id = :owner or link_id = 0) order by s_id"),
        {{QStringLiteral(":kind"), kind}, {QStringLiteral(":owner"), ownerId}}));
    std::vector<StickyNote> out;
    for (rs->first(); !rs->eof(); rs->next()) {
        StickyNote n;
        n.StickyId = rs->value(0).toInt();
        n.LinkType = rs->value(1).toString();
        n.LinkId = rs->value(2).toInt();
        n.CreatedBy = rs->value(3).toString();
        n.CreatedById = rs->value(4).toInt();
        n.CreatedOn = dateTimeOf(rs->value(5));
        n.message = rs->value(6).toString();
        n.bounds = parseBoundsText(rs->value(7).toString());
        n.color = rs->value(8).toInt();
        n.transparency = rs->value(9).toInt();
        n.ToDo = rs->value(10).toBool();
        n.Completed = rs->value(11).toBool();
        // save stores two spaces when a new note has no completer; trimming makes that an empty
        // name again.
        n.CompletedBy = rs->value(12).toString().trimmed();
        const QDateTime on = dateTimeOf(rs->value(13));
        n.CompletedOn = (on.isValid() && on.date().year() > 1900) ? on : QDateTime();
        out.push_back(std::move(n));
    }
    return out;
}

void StickyNotes::save(StickyNote &note)
{
    // remove sets this mark. Without the test, saving a removed note whose StickyId is still -1
    // would insert it.
    if (note.Deleted)
        return;
    const QDateTime now = m_clock();
    // While a note is minimized its bounds are those of the strip, so the full-size bounds are
    // stored instead. The minimized state itself is not stored.
    const QRect bounds = note.Minimized ? note.RestoreBounds : note.bounds;
    const QVariant completedOn = note.CompletedOn.isValid() ? QVariant(note.CompletedOn) : QVariant(kNotCompleted);
    if (note.StickyId == -1) {
        const QString completedBy = note.CompletedBy.isEmpty() ? QStringLiteral("  ") : note.CompletedBy;
        // If the insert fails, must throws before the assignment; StickyId stays -1 and a later
        // save tries the insert again.
        note.StickyId = int(must(m_connection->insert(
            QStringLiteral("stickynotes"), QStringLiteral("s_id"),
            {{QStringLiteral("link"), QStringLiteral("0")},
             {QStringLiteral("link_id"), note.LinkId},
             {QStringLiteral("link_type"), note.LinkType},
             {QStringLiteral("createdby"), m_user.opName},
             {QStringLiteral("createdon"), now},
             {QStringLiteral("lastrevised"), now},
             {QStringLiteral("message"), note.message},
             {QStringLiteral("data"), boundsText(bounds)},
             {QStringLiteral("color"), note.color},
             {QStringLiteral("transparency"), note.transparency},
             {QStringLiteral("CreatedByID"), m_user.usersId},
             {QStringLiteral("ToDo"), note.ToDo},
             {QStringLiteral("Completed"), note.Completed},
             {QStringLiteral("CompletedOn"), completedOn},
             {QStringLiteral("CompletedBy"), completedBy}})));
        // The row is written with the current user and time whatever the note held before, so the
        // object is brought into line with it.
        note.CreatedBy = m_user.opName;
        note.CreatedById = m_user.usersId;
        note.CreatedOn = now;
        return;
    }
    // The creator, the creation time and link_type are not part of the update and stay as first
    // stored.
    must(m_connection->execute(
        QStringLiteral("update stickynotes set link = :link, link_id = :link_id, lastrevised = :lastrevised, message = :message, "
                       "data = :data, transparency = :transparency, color = :color, ToDo = :todo, Completed = :completed, "
                       "CompletedBy = :completedby, CompletedOn = :completedon where s_id = :s_id"),
        {{QStringLiteral(":link"), QStringLiteral("link")},
         {QStringLiteral(":link_id"), note.LinkId},
         {QStringLiteral(":lastrevised"), now},
         {QStringLiteral(":message"), note.message},
         {QStringLiteral(":data"), boundsText(bounds)},
         {QStringLiteral(":transparency"), note.transparency},
         {QStringLiteral(":color"), note.color},
         {QStringLiteral(":todo"), note.ToDo},
         {QStringLiteral(":completed"), note.Completed},
         {QStringLiteral(":completedby"), note.CompletedBy},
         {QStringLiteral(":completedon"), completedOn},
         {QStringLiteral(":s_id"), note.StickyId}}));
}

void StickyNotes::remove(StickyNote &note)
{
    // The mark is set before the statement runs, so save ignores the note from here on even if the
    // delete throws.
    note.Deleted = true;
    must(m_connection->execute(QStringLiteral("delete from stickynotes where s_id = :s_id"), {{QStringLiteral(":s_id"), note.StickyId}}));
}

QString StickyNotes::setCompleted(StickyNote &note, bool ticked) const
{
    note.Completed = ticked;
    if (!ticked) {
        // Unticking clears the name and the time together, so that the next save writes no
        // completer and the 1900 date.
        note.CompletedBy.clear();
        note.CompletedOn = QDateTime();
        return stickytexts::checkToComplete();
    }
    note.CompletedBy = m_user.operId;
    note.CompletedOn = m_clock();
    // The returned text is for display and follows the default locale; the note keeps the name and
    // the time separately.
    return note.CompletedBy + QStringLiteral(": ") + QLocale().toString(note.CompletedOn, QLocale::ShortFormat);
}

void StickyNotes::minimize(StickyNote &note, const QRect &current, const QRect &workArea) const
{
    if (note.Minimized)
        return; // the strip's own bounds would replace the note's
    // The caller's current rectangle is kept rather than note.bounds, which need not match it.
    // restore and save both rely on this copy.
    note.RestoreBounds = current;
    note.Minimized = true;
    // QRect's bottom() is the last row inside, hence the + 1. In a work area with rows 0 to 1079
    // the strip starts at 1035 and ends on the last row.
    note.bounds = QRect(0, workArea.bottom() + 1 - 45, 110, 45);
}

QRect StickyNotes::restore(StickyNote &note) const
{
    // A note that is not minimized keeps its bounds, since RestoreBounds may be unset or left from
    // an earlier minimize.
    if (!note.Minimized)
        return note.bounds;
    note.Minimized = false;
    note.bounds = note.RestoreBounds;
    return note.bounds;
}

} // namespace kv::mykelvaro
