#pragma once

#include "peercredentials.h"

#include <core/result.h>

#include <QByteArray>
#include <QList>
#include <QObject>

#include <optional>

class QSocketNotifier;

namespace kv::ipc {

// One datagram with the sender's user id as the kernel tells it.
struct Datagram {
    QByteArray data;
    PeerCredentials sender;
};

// The reading end of a mailslot: a local datagram socket bound to a path.
// Messages are kept whole and in order; a datagram of a user that is not
// allowed (by default anyone but this program's user) is dropped unread.
// Use receive() in a loop, or the signal inside an event loop.
class DatagramReceiver : public QObject {
    Q_OBJECT
public:
    explicit DatagramReceiver(QObject *parent = nullptr);
    ~DatagramReceiver() override;

    void setAllowedUids(const QList<uid_t> &uids) { m_allowed = uids; }

    // Binds to `socketPath`, replacing a socket file nobody reads any more.
    // Fails when another receiver already reads there.
    Result<void> bind(const QString &socketPath);
    void close();

    // Waits up to `timeoutMs` for the next allowed datagram. Datagrams from
    // users not allowed, and datagrams longer than kMaxDatagramSize, are dropped.
    std::optional<Datagram> receive(int timeoutMs);

    // Emits datagramReceived for each allowed datagram while an event loop runs.
    void startNotifications();

Q_SIGNALS:
    void datagramReceived(const kv::ipc::Datagram &datagram);

private:
    std::optional<Datagram> readOne();
    bool allowed(const PeerCredentials &sender) const;

    int m_fd = -1;
    QString m_path;
    QList<uid_t> m_allowed;
    QSocketNotifier *m_notifier = nullptr;
};

inline constexpr int kMaxDatagramSize = 64 * 1024;

// Writes one datagram to a mailslot. Nobody reading there is the outcome
// false (dropped, not an error), as writing to a mailslot nobody created. A
// mailslot made by another user than this one (or those in `readerUids`) is
// refused.
Result<bool> sendDatagram(const QString &socketPath, const QByteArray &data, const QList<uid_t> &readerUids = {});

} // namespace kv::ipc
