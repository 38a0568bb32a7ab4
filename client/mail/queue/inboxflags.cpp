/*
 * Changes the read and colour bits of a received message, either on a number in memory or directly
 * in its database row, and detects new mail by the largest id listed.
 */
#include "inboxflags.h"

#include <db/connection.h>

namespace kv::mail {

int FlagCommand::apply(int f) const
{
    switch (kind) {
    case Kind::MarkUnread: return flag::markUnread(f);
    case Kind::MarkRead: return flag::markRead(f);
    case Kind::Colour: return flag::setColour(f, colour);
    case Kind::ClearFlag: return flag::clearColour(f);
    }
    return f;
}

Result<bool> applyFlagCommand(db::Connection &connection, int inboxId, const FlagCommand &command)
{
    // The same arithmetic as FlagCommand::apply, done by the database on the
    // value it holds now.
    QString expression;
    db::Params params{{QStringLiteral(":id"), inboxId}};
    switch (command.kind) {
    case FlagCommand::Kind::MarkUnread: expression = QStringLiteral("(COALESCE(FLAG, 0) | 1)"); break;
    case FlagCommand::Kind::MarkRead: expression = QStringLiteral("(COALESCE(FLAG, 0) & ~1)"); break;
    // 61695 is 0xF0FF, which clears bits 8 to 11 where the colour goes. FLAG 257 with colour 3
    // becomes 1, then 1 | 768 = 769, so the lowest bit, the one Mark Unread sets, survives.
    case FlagCommand::Kind::Colour:
        expression = QStringLiteral("((COALESCE(FLAG, 0) & 61695) | :colour)");
        params.append({QStringLiteral(":colour"), (command.colour & 0xF) << 8});
        break;
    case FlagCommand::Kind::ClearFlag: expression = QStringLiteral("(COALESCE(FLAG, 0) & 61695)"); break;
    }
    auto changed = connection.execute(
        QStringLiteral("UPDATE EMAILINBOX SET FLAG = %1 WHERE EMAILINBOX_ID = :id").arg(expression), params);
    if (!changed)
        return changed.failure();
    return *changed > 0;
}

QString messageGoneText()
{
    return QStringLiteral("The selected message no longer exists in the inbox.\r\nUnable to mark message as unread.");
}

bool NewMailWatch::listed(int largestId)
{
    // Read before the mark moves, or the first listing would count as new mail. Listings topped by
    // 120, 118 and 123 answer false, false and true.
    const bool first = m_largest < 0;
    const bool grew = largestId > m_largest;
    if (grew)
        m_largest = largestId;
    return grew && !first;
}

} // namespace kv::mail
