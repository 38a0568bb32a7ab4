#pragma once
// The read and colour flags of received mail, written to EMAILINBOX.
#include "mailflags.h"

#include <core/result.h>

namespace kv::db { class Connection; }

namespace kv::mail {

struct FlagCommand {
    enum class Kind { MarkUnread, MarkRead, Colour, ClearFlag };
    Kind kind = Kind::MarkRead;
    int colour = 0; // 1 Red ... 7 White, for Kind::Colour
    int apply(int flag) const;
};

// Changes FLAG of one EMAILINBOX row in one UPDATE, so two workstations
// flagging the same message never undo each other. Answers false when the
// row no longer exists (nothing changes).
Result<bool> applyFlagCommand(db::Connection &connection, int inboxId, const FlagCommand &command);

// The text shown when Mark Unread finds no row.
QString messageGoneText();

// Remembers the largest EMAILINBOX_ID listed; a refresh that lists a larger
// one means new mail arrived (deleting rows never counts).
class NewMailWatch {
public:
    // True when `largestId` is larger than every id seen before; the first
    // listing only sets the mark.
    bool listed(int largestId);

private:
    int m_largest = -1;
};

} // namespace kv::mail
