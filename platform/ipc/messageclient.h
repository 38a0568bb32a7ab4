#pragma once

#include "frame.h"

#include <core/result.h>

#include <QList>

#include <sys/types.h>

namespace kv::ipc {

// What became of a message sent to a named receiver.
struct SendOutcome {
    enum class Status { Delivered, NoListener };
    Status status = Status::NoListener;
    qint64 result = 0; // the receiver's answer when delivered

    bool delivered() const { return status == Status::Delivered; }
};

// Sends one message and waits for the receiver's answer, as a synchronous
// window message does; usable without an event loop. No socket, or a socket
// nobody listens on, is the outcome NoListener (the counterpart of a window
// that does not exist), not an error. An error is a receiver that does not
// answer within `timeoutMs`, refuses this sender or breaks the exchange, and a
// receiver that runs as another user than this one (or those in `serverUids`):
// such a receiver is told nothing. A receiver that reports it is still working
// on the message extends the wait by `timeoutMs` from each report.
Result<SendOutcome> sendMessage(const QString &socketPath, const Message &message, int timeoutMs = 5000,
                                const QList<uid_t> &serverUids = {});

} // namespace kv::ipc
