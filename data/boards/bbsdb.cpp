/*
 * Loads and changes bulletin boards, their members and their posts, with one object per table
 * working through that table's module. The getters for a board or member read the row found by the
 * last OpenBoard or OpenMember without testing it, so that call must have returned true first.
 * Edits to a board or post wait in the row until Post, while changes to unread flags go to the
 * database at once as UPDATE statements. A board's defaults are one text of Name=Value lines,
 * which the free functions split, search and edit.
 */
#include "bbsdb.h"

#include <db/connection.h>

#include <QRegularExpression>

namespace kv::boards {

namespace {

const QString kName = QStringLiteral("BBSName");

// Gives null both for an empty result and for a row that does not offer the interface I.
template <typename I>
std::shared_ptr<I> first(const data::IInterfaceList &rows)
{
    return rows.empty() ? nullptr : data::Supports<I>(rows.front());
}

template <typename I>
std::vector<std::shared_ptr<I>> all(const data::IInterfaceList &rows)
{
    std::vector<std::shared_ptr<I>> out;
    out.reserve(rows.size());
    for (const auto &r : rows)
        out.push_back(data::Supports<I>(r));
    return out;
}

} // namespace

// As a TDateTime, which counts days from 30 December 1899, this is 0.5. It lies before any real
// date, so the expiry test in OpenBoardPosts leaves such posts out, while AllPosts still returns
// them.
QDateTime deletedExpiry() { return QDateTime(QDate(1899, 12, 30), QTime(12, 0)); }

bool isDeletedExpiry(const QDateTime &expiry) { return expiry.isValid() && expiry == deletedExpiry(); }

QStringList defaultLines(const QString &text)
{
    // CR LF stands first in the pattern so that it counts as one break, not two. Empty lines at
    // the end are dropped, those in between stay: "A=1", an empty line and "B=2" give three
    // entries, and an empty text gives none.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString defaultValue(const QStringList &lines, const QString &name)
{
    for (const QString &line : lines) {
        const int eq = line.indexOf(QLatin1Char('='));
        // The name must have at least one character, so a line such as "=x" never matches. The
        // value begins after the first equals sign and may contain more of them: "A=b=c" gives
        // "b=c" for A. The first matching line wins.
        if (eq > 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

// Edits the first matching line in place, so its position and the spelling of its name are kept:
// setting "color" to 5 turns "Color=3" into "Color=5". An empty value for a name that is absent
// changes nothing.
void setDefaultValue(QStringList &lines, const QString &name, const QString &value)
{
    for (int i = 0; i < lines.size(); ++i) {
        const int eq = lines[i].indexOf(QLatin1Char('='));
        if (eq > 0 && lines[i].left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            if (value.isEmpty())
                lines.removeAt(i);
            else
                lines[i] = lines[i].left(eq) + QLatin1Char('=') + value;
            return;
        }
    }
    if (!value.isEmpty())
        lines.append(name + QLatin1Char('=') + value);
}

TBBSMainDBO::TBBSMainDBO(std::shared_ptr<db::Connection> connection)
    : m_connection(std::move(connection)), m_dm(data::TBBSMAINDM::Create(m_connection))
{
}

bool TBBSMainDBO::OpenBoard(int bbsId)
{
    // The previous row is replaced even when nothing is found, so after a false result no board is
    // open.
    m_row = first<data::IBBSMAIN>(m_dm->SelectWithParams(QStringLiteral("BBS_ID = :id"), {{QStringLiteral(":id"), bbsId}}));
    return m_row != nullptr;
}

QString TBBSMainDBO::GetBBSName() const { return m_row->BBSName().AsString(); }
bool TBBSMainDBO::GetBBSPublic() const { return m_row->BBSPublic().AsBoolean(); }
int TBBSMainDBO::GetBBSStyle() const { return m_row->BBSStyle().AsInteger(); }
bool TBBSMainDBO::GetBBSAlert() const { return m_row->BBSAlert().AsBoolean(); }

QString TBBSMainDBO::GetDefault(const QString &name) const { return defaultValue(defaultLines(m_row->BBSDefaults().AsString()), name); }

void TBBSMainDBO::SetDefault(const QString &name, const QString &value)
{
    QStringList lines = defaultLines(m_row->BBSDefaults().AsString());
    setDefaultValue(lines, name, value);
    // Each line ends with CR LF, the last one included, while an empty list is stored as an empty
    // text without a line break. defaultLines drops the empty entry that the final break causes.
    m_row->BBSDefaults().SetAsString(lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void TBBSMainDBO::Post() { m_dm->Save(m_row); }

TBBSUserDBO::TBBSUserDBO(std::shared_ptr<db::Connection> connection)
    : m_connection(std::move(connection)), m_dm(data::TBBSUserDM::Create(m_connection))
{
}

bool TBBSUserDBO::OpenMember(int bbsId, int userId)
{
    m_row = first<data::IBBSUser>(m_dm->SelectWithParams(QStringLiteral("BBS_ID = :b and USER_ID = :u"),
                                                         {{QStringLiteral(":b"), bbsId}, {QStringLiteral(":u"), userId}}));
    return m_row != nullptr;
}

int TBBSUserDBO::BBS_Id() const { return m_row->BBS_ID().AsInteger(); }
int TBBSUserDBO::User_Id() const { return m_row->User_Id().AsInteger(); }
bool TBBSUserDBO::ReadFlag() const { return m_row->ReadFlag().AsBoolean(); }
bool TBBSUserDBO::ReadSpecial() const { return m_row->ReadSpecial().AsBoolean(); }
bool TBBSUserDBO::Moderator() const { return m_row->Moderator().AsBoolean(); }
bool TBBSUserDBO::EmailNotify() const { return m_row->EmailNotify().AsBoolean(); }
QDateTime TBBSUserDBO::LastPost() const { return data::fromTDateTime(m_row->LastPost().AsDateTime()); }
QDateTime TBBSUserDBO::Lastcmnt() const { return data::fromTDateTime(m_row->LastCmnt().AsDateTime()); }

// Binds both ids for every statement, so each sql text passed in has to use :b and :u. A failed
// statement is raised as an exception by valueOrThrow.
void TBBSUserDBO::execute(const QString &sql, int bbsId, int userId)
{
    valueOrThrow(m_connection->execute(sql, {{QStringLiteral(":b"), bbsId}, {QStringLiteral(":u"), userId}}));
}

void TBBSUserDBO::ClearUnread(int bbsId, int userId)
{
    execute(QStringLiteral("UPDATE BBSUSER SET READFLAG = 0, READSPECIAL = 0 WHERE BBS_ID = :b and USER_ID = :u"), bbsId, userId);
    // The UPDATE bypasses the loaded row, so the flags there are set to match, but only if the row
    // belongs to this very member; another member's row must keep its own flags.
    if (m_row && m_row->BBS_ID().AsInteger() == bbsId && m_row->User_Id().AsInteger() == userId) {
        m_row->ReadFlag().InitValue(false, true);
        m_row->ReadSpecial().InitValue(false, true);
    }
}

// One conditional statement: a member marked by another workstation at the
// same moment keeps the mark, and nobody's flag is ever cleared here.
void TBBSUserDBO::MarkOthersUnread(int bbsId, int userId)
{
    // The test for null is needed because in SQL a comparison of null with 0 is not true, and
    // members without a value would be passed over.
    execute(QStringLiteral("UPDATE BBSUSER SET READFLAG = 1 WHERE BBS_ID = :b and USER_ID <> :u and (READFLAG = 0 or READFLAG is null)"),
            bbsId, userId);
}

void TBBSUserDBO::MarkOthersUnreadSpecial(int bbsId, int userId)
{
    // Unlike MarkOthersUnread this has no test of READFLAG: a member already marked unread must
    // still receive READSPECIAL.
    execute(QStringLiteral("UPDATE BBSUSER SET READFLAG = 1, READSPECIAL = 1 WHERE BBS_ID = :b and USER_ID <> :u"), bbsId, userId);
}

TBBSPostDBO::TBBSPostDBO(std::shared_ptr<db::Connection> connection)
    : m_connection(std::move(connection)), m_dm(data::TBBSPostDM::Create(m_connection))
{
}

std::vector<std::shared_ptr<data::IBBSPost>> TBBSPostDBO::OpenBoardPosts(int bbsId, const QDate &today)
{
    // The limit is midnight at the start of today and the comparison is strict: with 5 March as
    // today, an expiry of 5 March 00:00 is left out and one of 6 March 00:00 is kept. A post
    // without an expiry always stays.
    return all<data::IBBSPost>(m_dm->SelectWithParams(QStringLiteral("bbs_id = :b and ((PostExpires is null) or (PostExpires > :today))"),
                                                      {{QStringLiteral(":b"), bbsId}, {QStringLiteral(":today"), QDateTime(today, QTime(0, 0))}},
                                                      QStringLiteral("PostPosX, PostPosY, PostedOn")));
}

// The new row reaches the database only when the caller hands it to Post.
std::shared_ptr<data::IBBSPost> TBBSPostDBO::AppendPost(int bbsId, const QString &postedBy, int postedId, const QDateTime &postedOn)
{
    auto post = data::Supports<data::IBBSPost>(m_dm->CreateObject());
    post->BBS_Id().SetAsInteger(bbsId);
    post->PostedBy().SetAsString(postedBy);
    post->PostedId().SetAsInteger(postedId);
    post->PostedOn().SetAsDateTime(data::toTDateTime(postedOn));
    return post;
}

std::shared_ptr<data::IBBSPost> TBBSPostDBO::OpenPost(int postId)
{
    return first<data::IBBSPost>(m_dm->SelectWithParams(QStringLiteral("BBSPost_Id = :id"), {{QStringLiteral(":id"), postId}}));
}

void TBBSPostDBO::Post(const std::shared_ptr<data::IBBSPost> &post) { m_dm->Save(post); }

std::vector<std::shared_ptr<data::IBBSPost>> TBBSPostDBO::AllPosts(int bbsId)
{
    return all<data::IBBSPost>(m_dm->SelectWithParams(QStringLiteral("BBS_Id = :b"), {{QStringLiteral(":b"), bbsId}}, QStringLiteral("PostedOn")));
}

// Meant for removing the row itself, whereas a post marked with deletedExpiry keeps its row in the
// table.
void TBBSPostDBO::Delete(const std::shared_ptr<data::IBBSPost> &post) { m_dm->Delete(post); }

} // namespace kv::boards
