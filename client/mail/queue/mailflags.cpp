/*
 * Computes flag words, display texts and command states from plain arguments, holding no state of
 * its own, so the file listings and the page can share one set of rules.
 */
#include "mailflags.h"

namespace kv::mail {

namespace flag {
int markUnread(int f) { return f | Unread; }
int markRead(int f) { return f & ~Unread; }
// The old colour is cleared before the new one goes in, since an OR alone would blend them: 0x0301
// with colour 5 becomes 0x0001, then 0x0501.
int setColour(int f, int colour) { return (f & ColourMask) | ((colour & 0xF) << 8); }
int clearColour(int f) { return f & ColourMask; }
int userFlag(int f) { return f >> 8; }
bool sysFlag(int f) { return (f & Unread) != 0; }
} // namespace flag

QString msgStateText(MsgState state)
{
    switch (state) {
    case MsgState::Pending: return QStringLiteral("Pending");
    case MsgState::Sending: return QStringLiteral("Sending");
    case MsgState::Error: return QStringLiteral("Error");
    }
    return {};
}

QString recipientsText(const QStringList &to)
{
    if (to.isEmpty())
        return {};
    if (to.size() == 1)
        return to.first();
    return to.first() + QStringLiteral(" (+%1others)").arg(to.size() - 1);
}

CommandEnabling commandEnabling(MailFolder folder, const QList<SelectedRow> &selected, bool canManage)
{
    const bool outbox = folder == MailFolder::Outbox;
    const int n = int(selected.size());
    // A lone Outbox row being sent blocks open and remove. With two or more rows the states are
    // not looked at, so the commands must sort out unsuitable rows themselves.
    const bool oneSending = n == 1 && outbox && selected.first().state == MsgState::Sending;
    const bool oneError = n == 1 && outbox && selected.first().state == MsgState::Error;
    CommandEnabling e;
    e.open = n == 1 && !oneSending;
    e.remove = n >= 2 || (n == 1 && !oneSending);
    e.linkInquiry = n >= 1;
    e.resend = n >= 1;
    e.resubmit = n >= 2 || oneError;
    e.edit = oneError && canManage;
    return e;
}

int sentDays(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 7;
}

} // namespace kv::mail
