#pragma once
// The FLAG column of received mail and the enabling rules of the E-mail
// page's commands.
#include <QList>
#include <QString>

namespace kv::mail {

// Bit 0: unread. Bits 8-11: the colour flag (0 none, 1 Red ... 7 White).
namespace flag {
constexpr int Unread = 0x0001;
constexpr int ColourMask = 0xF0FF; // what a colour command keeps (bits 16 and up are cleared)
int markUnread(int flag);
int markRead(int flag);
int setColour(int flag, int colour); // colour 1..7
int clearColour(int flag);
int userFlag(int flag); // FLAG shifted right by 8 bits
bool sysFlag(int flag); // unread
} // namespace flag

enum class MailFolder { Inbox = 0, Outbox = 1, Sent = 2, Deleted = 3 };
enum class MsgState { Pending = 0, Sending = 1, Error = 2 };
QString msgStateText(MsgState state);

// The first address, then " (+" n "others)" when there are n more.
QString recipientsText(const QStringList &to);

// The selected rows of a listing as the enabling rules see them.
struct SelectedRow {
    MsgState state = MsgState::Pending; // Outbox rows only
};

struct CommandEnabling {
    bool open = false, remove = false, linkInquiry = false, resend = false, resubmit = false, edit = false;
    bool operator==(const CommandEnabling &) const = default;
};

CommandEnabling commandEnabling(MailFolder folder, const QList<SelectedRow> &selected, bool canManage);

// The days box of the Sent listing: a number, or 7 for anything else.
int sentDays(const QString &text);

} // namespace kv::mail
