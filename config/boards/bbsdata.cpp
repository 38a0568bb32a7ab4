/*
 * Holds the one board row being worked on and carries it between the database and the settings
 * page. A row enters through insertBoard or openBoard, takes new values in setSettings and reaches
 * the database only in postBoard, while cancelBoard goes back instead. The name check and the two
 * purges bypass the row and run SQL on the same connection.
 */
#include "bbsdata.h"

#include <data/boards/bbsdb.h>
#include <core/exception.h>
#include <config/core/kelvarodata.h>
#include <db/connection.h>

namespace kv::config {

namespace {
const QString kSessionName = QStringLiteral("TBBSData");
} // namespace

TBBSData::TBBSData(std::shared_ptr<db::Connection> connection, QObject *parent)
    : QObject(parent), m_connection(std::move(connection)), m_dm(data::TBBSMAINDM::Create(m_connection))
{
}

TBBSData &TBBSData::of(TKelvaroData &data)
{
    // The cast gives null both when nothing is stored yet and when the stored object is of another
    // type; either way a new one is made. The session takes ownership, so the raw pointer is
    // fetched before the move.
    if (auto *held = qobject_cast<TBBSData *>(data.GetSessionObj(kSessionName)))
        return *held;
    auto made = std::make_unique<TBBSData>(data.connection());
    TBBSData *raw = made.get();
    data.SetSessionObj(kSessionName, std::move(made));
    return *raw;
}

void TBBSData::CreateNewBoard()
{
    m_userList.clear();
    m_membersList.clear();
    m_log.clear();
}

void TBBSData::insertBoard() { m_board = data::Supports<data::IBBSMAIN>(m_dm->CreateObject()); }

bool TBBSData::openBoard(int bbsId)
{
    auto rows = m_dm->SelectWithParams(QStringLiteral("BBS_ID = :id"), {{QStringLiteral(":id"), bbsId}});
    m_board = rows.empty() ? nullptr : data::Supports<data::IBBSMAIN>(rows.front());
    return m_board != nullptr;
}

BoardSettings TBBSData::settings() const
{
    BoardSettings s;
    if (!m_board)
        return s;
    s.name = m_board->BBSName().AsString();
    s.description = m_board->BBSDescr().AsString();
    s.isPublic = m_board->BBSPublic().AsBoolean();
    s.alert = m_board->BBSAlert().AsBoolean();
    // A negative style is raised to 0, so -1 reads as 0; the upper end is left to the settings
    // page.
    s.style = std::max(0, m_board->BBSStyle().AsInteger());
    return s;
}

void TBBSData::setSettings(const BoardSettings &s, const QDateTime &now)
{
    if (!m_board)
        return;
    m_board->BBSName().SetAsString(s.name);
    m_board->BBSDescr().SetAsString(s.description);
    m_board->BBSPublic().SetAsBoolean(s.isPublic);
    m_board->BBSAlert().SetAsBoolean(s.alert);
    m_board->BBSStyle().SetAsInteger(s.style);
    m_board->BBSCreator().SetAsString(QStringLiteral("ADMIN"));
    m_board->BBSCreated().SetAsDateTime(data::toTDateTime(now));
}

void TBBSData::cancelBoard()
{
    if (!m_board)
        return;
    if (boardIsNew())
        m_board.reset();
    else
        openBoard(boardId());
}

void TBBSData::postBoard()
{
    if (m_board)
        m_dm->Save(m_board);
}

bool TBBSData::ValidName(const QString &name)
{
    QString sql = QStringLiteral("select Count(*) from BBSMAin where BBSNAme = :name");
    db::Params params = {{QStringLiteral(":name"), name}};
    // A stored board is left out of the count, or saving it under its unchanged name would find
    // itself and fail. A new row has no id to exclude yet.
    if (m_board && !boardIsNew()) {
        sql += QStringLiteral(" and BBS_ID <> :id");
        params.append({QStringLiteral(":id"), boardId()});
    }
    auto count = m_connection->scalar(sql, params);
    if (!count)
        throw Exception(count.error());
    return count->toInt() == 0;
}

int TBBSData::PurgeDeletedPosts(int bbsId)
{
    return valueOrThrow(m_connection->execute(QStringLiteral("delete from BBSPOST where BBS_ID = :b and PostExpires = :deleted"),
                                              {{QStringLiteral(":b"), bbsId}, {QStringLiteral(":deleted"), boards::deletedExpiry()}}));
}

int TBBSData::PurgeExpiredPosts(int bbsId, const QDateTime &now)
{
    // Both bounds are strict: posts carrying the deleted mark are left to PurgeDeletedPosts, and
    // one expiring exactly at now stays. A null PostExpires matches neither bound and is kept.
    return valueOrThrow(
        m_connection->execute(QStringLiteral("delete from BBSPOST where BBS_ID = :b and PostExpires > :deleted and PostExpires < :now"),
                              {{QStringLiteral(":b"), bbsId}, {QStringLiteral(":deleted"), boards::deletedExpiry()}, {QStringLiteral(":now"), now}}));
}

} // namespace kv::config
