// The POP3 session against a real Dovecot server on 127.0.0.1.

#include "nettestutil.h"

#include <peers/dovecotpeer.h>

#include <net/pop3session.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QSet>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kv::net;
using kvtest::peers::DovecotPeer;

namespace {

// The number appears in the sender and subject only; it does not set the position in a mailbox.
// Bodies should end in CRLF, because POP3 transfers whole lines and the tests compare the result
// byte for byte.
QByteArray message(int i, const QByteArray &body)
{
    return "From: sender" + QByteArray::number(i) + "@example.org\r\nTo: desk@example.com\r\nSubject: message "
        + QByteArray::number(i) + "\r\n\r\n" + body;
}

// The second message has lines that must be dot-stuffed on the way; its lone dot would end the
// transfer early if it were sent as it is. The third has 6000 lines of 43 bytes plus the digits of
// the line number, 280,890 bytes of body, so that reading has to go on over many blocks.
QList<QByteArray> sampleMessages()
{
    QByteArray big;
    for (int i = 0; i < 6000; ++i)
        big += "line " + QByteArray::number(i) + " of a long message body that goes on\r\n";
    return {message(1, "first body\r\n"),
            message(2, ".leading dot\r\n..two dots\r\n.\r\nafter a lone dot\r\n"),
            message(3, big)};
}

// A macro and not a function, because ASSERT_TRUE returns from the function it stands in: from a
// helper it would leave only the helper and the test would go on without a server. For the same
// reason it fits only functions that return void.
#define START_PEER(peer)                                                                                   \
    do {                                                                                                   \
        auto started = (peer).start();                                                                     \
        ASSERT_TRUE(started.ok()) << started.error().toStdString();                                        \
    } while (0)

// The address is put together from the port the peer has at this moment, so the peer must have
// been started before. The TLS settings keep their defaults, which several tests rely on.
Pop3Settings settingsFor(const DovecotPeer &peer)
{
    Pop3Settings s;
    s.server = peer.server();
    s.timeoutMs = 10000;
    return s;
}

} // namespace

// STAT, LIST, UIDL, RETR and DELE on one mailbox; deleted messages are gone
// after QUIT and the others keep their unique ids.
TEST(Pop3Session, ListsRetrievesAndDeletes)
{
    DovecotPeer peer;
    ASSERT_TRUE(peer.addUser(QStringLiteral("desk"), QStringLiteral("s3cret")).ok());
    const QList<QByteArray> messages = sampleMessages();
    for (const QByteArray &m : messages)
        ASSERT_TRUE(peer.addMessage(QStringLiteral("desk"), m).ok());
    START_PEER(peer);

    Pop3Session session(settingsFor(peer));
    auto login = session.login(QStringLiteral("desk"), QStringLiteral("s3cret"), Pop3Auth::UserPass);
    ASSERT_TRUE(login.ok()) << login.error().toStdString() << peer.log().toStdString();

    auto stat = session.stat();
    ASSERT_TRUE(stat.ok()) << stat.error().toStdString();
    EXPECT_EQ(stat->count, 3);
    // The messages are stored with CRLF line ends, so the size from STAT must be the plain sum of
    // their lengths.
    qint64 total = 0;
    for (const QByteArray &m : messages)
        total += m.size();
    EXPECT_EQ(stat->size, total);

    auto list = session.list();
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->size(), 3);
    for (int i = 0; i < 3; ++i) {
        // POP3 numbers messages from 1, so index i belongs to message i + 1.
        EXPECT_EQ((*list)[i].number, i + 1);
        EXPECT_EQ((*list)[i].size, messages[i].size());
    }

    auto uidl = session.uidl();
    ASSERT_TRUE(uidl.ok());
    ASSERT_EQ(uidl->size(), 3);
    // A set drops duplicates, so three entries prove that the three ids differ.
    QSet<QString> uids;
    for (const Pop3UidlEntry &e : *uidl)
        uids.insert(e.uid);
    EXPECT_EQ(uids.size(), 3);

    for (int i = 0; i < 3; ++i) {
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        auto got = session.retr(i + 1, out);
        ASSERT_TRUE(got.ok()) << got.error().toStdString();
        // Both the returned count and the bytes written must be those of the message itself,
        // without the dots added for the transfer and without the closing dot line.
        EXPECT_EQ(*got, messages[i].size());
        EXPECT_EQ(bytes, messages[i]) << "message " << i + 1;
    }
    EXPECT_TRUE(session.lastReply().startsWith(QLatin1String("+OK")));

    // There is no message 9. The refusal must reach the caller with the server's own words and
    // replace the +OK that lastReply() held until now.
    auto missing = session.retr(9);
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().contains(QLatin1String("-ERR"))) << missing.error().toStdString();
    EXPECT_TRUE(session.lastReply().startsWith(QLatin1String("-ERR")));

    ASSERT_TRUE(session.dele(2).ok());
    // The second DELE is refused by the server; the NOOP after it shows that a refused command
    // does not end the session.
    EXPECT_FALSE(session.dele(2).ok()) << "a message is deleted once";
    ASSERT_TRUE(session.noop().ok());
    ASSERT_TRUE(session.quit().ok());
    EXPECT_FALSE(session.isConnected());
    // Counted after QUIT, because DELE only marks a message until then: 3 messages less 1 leaves
    // 2.
    EXPECT_EQ(peer.messageCount(QStringLiteral("desk")), 2);

    Pop3Session again(settingsFor(peer));
    ASSERT_TRUE(again.login(QStringLiteral("desk"), QStringLiteral("s3cret"), Pop3Auth::UserPass).ok());
    auto uidl2 = again.uidl();
    ASSERT_TRUE(uidl2.ok());
    ASSERT_EQ(uidl2->size(), 2);
    // Numbers are given out anew in each session: the former message 3 is now number 2, so its id
    // moves from index 2 to index 1. That is why the comparison goes by unique id.
    EXPECT_EQ((*uidl2)[0].uid, (*uidl)[0].uid);
    EXPECT_EQ((*uidl2)[1].uid, (*uidl)[2].uid);
    // RSET undoes a DELE of this session.
    ASSERT_TRUE(again.dele(1).ok());
    // RSET has to come before QUIT, which would make the deletion final. The count therefore stays
    // at 2.
    ASSERT_TRUE(again.rset().ok());
    ASSERT_TRUE(again.quit().ok());
    EXPECT_EQ(peer.messageCount(QStringLiteral("desk")), 2);
}

// An empty mailbox is a success with nothing in it: STAT gives 0 and 0, and UIDL gives an empty
// list instead of an error.
TEST(Pop3Session, EmptyMailbox)
{
    DovecotPeer peer;
    ASSERT_TRUE(peer.addUser(QStringLiteral("empty"), QStringLiteral("pw")).ok());
    START_PEER(peer);
    Pop3Session session(settingsFor(peer));
    ASSERT_TRUE(session.login(QStringLiteral("empty"), QStringLiteral("pw")).ok());
    auto stat = session.stat();
    ASSERT_TRUE(stat.ok());
    EXPECT_EQ(stat->count, 0);
    EXPECT_EQ(stat->size, 0);
    auto uidl = session.uidl();
    ASSERT_TRUE(uidl.ok());
    EXPECT_TRUE(uidl->isEmpty());
    EXPECT_TRUE(session.quit().ok());
}

// The log-in methods against servers with and without APOP; a wrong password
// carries the server's answer and never the password.
TEST(Pop3Session, LoginMethods)
{
    // An empty traceHas skips the trace check. errorHas matters only in rows where the log-in is
    // expected to fail.
    const struct {
        const char *name;
        bool serverApop;
        Pop3Auth method;
        const char *password;
        bool ok;
        const char *traceHas;  // a line the trace must hold
        const char *errorHas;
    } cases[] = {
        {"auto uses APOP", true, Pop3Auth::Auto, "pw-ok", true, "C: APOP desk ********", ""},
        {"apop", true, Pop3Auth::Apop, "pw-ok", true, "C: APOP desk ********", ""},
        {"user/pass", true, Pop3Auth::UserPass, "pw-ok", true, "C: PASS ********", ""},
        {"auto without time stamp", false, Pop3Auth::Auto, "pw-ok", true, "C: USER desk", ""},
        {"apop without time stamp", false, Pop3Auth::Apop, "pw-ok", false, "", "time stamp"},
        {"auto falls back after a refused APOP", true, Pop3Auth::Auto, "wrong-pw", false,
         "-- APOP refused; trying USER and PASS on a new connection", "-ERR"},
        {"wrong password", false, Pop3Auth::UserPass, "wrong-pw", false, "C: PASS ********", "-ERR"},
    };
    // The options are given by position, tls first and then apop. Both servers run through the
    // whole table, and each row picks one by serverApop.
    DovecotPeer withApop(DovecotPeer::Options{false, true});
    DovecotPeer withoutApop(DovecotPeer::Options{false, false});
    for (DovecotPeer *peer : {&withApop, &withoutApop}) {
        ASSERT_TRUE(peer->addUser(QStringLiteral("desk"), QStringLiteral("pw-ok")).ok());
        START_PEER(*peer);
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog trace;
        Pop3Session session(settingsFor(c.serverApop ? withApop : withoutApop));
        session.setTrace(trace.function());
        auto login = session.login(QStringLiteral("desk"), QString::fromUtf8(c.password), c.method);
        EXPECT_EQ(login.ok(), c.ok) << (login.ok() ? std::string() : login.error().toStdString()) << "\n"
                                    << trace.text().toStdString();
        // The time stamp comes with the greeting, so whether it is there depends on the server and
        // not on the outcome of the log-in. This holds for the refused rows too.
        EXPECT_EQ(session.timestamp().isEmpty(), !c.serverApop);
        if (*c.traceHas)
            EXPECT_TRUE(trace.lines.contains(QString::fromUtf8(c.traceHas))) << trace.text().toStdString();
        if (!login.ok()) {
            EXPECT_TRUE(login.error().contains(QString::fromUtf8(c.errorHas))) << login.error().toStdString();
            EXPECT_FALSE(login.error().contains(QString::fromUtf8(c.password)));
        }
        // Checked after successful and failed log-ins alike, since PASS is traced in both cases
        // and must show asterisks there.
        EXPECT_FALSE(trace.text().contains(QString::fromUtf8(c.password))) << "the password is never traced";
        // A successful log-in must leave a usable session, so STAT and QUIT follow.
        if (login.ok()) {
            EXPECT_TRUE(session.stat().ok());
            EXPECT_TRUE(session.quit().ok());
        }
    }
}

// STLS when offered: the certificate is checked against the trusted roots and
// the host name; an untrusted certificate ends the session instead of
// falling back to plain text.
TEST(Pop3Session, StlsWithCheckedCertificate)
{
    // TLS is on and APOP off.
    DovecotPeer peer(DovecotPeer::Options{true, false});
    ASSERT_TRUE(peer.addUser(QStringLiteral("desk"), QStringLiteral("pw")).ok());
    ASSERT_TRUE(peer.addMessage(QStringLiteral("desk"), message(1, "over TLS\r\n")).ok());
    START_PEER(peer);

    {
        Pop3Settings s = settingsFor(peer);
        // The certificate is self-signed, so no system root vouches for it; it has to be added as
        // a trusted root itself.
        s.tls.extraCaCertificates = {peer.certificate()};
        // With Required, the session may not go on in plain text if the change to TLS does not
        // take place.
        s.tls.policy = TlsPolicy::Required;
        Pop3Session session(s);
        auto c = session.connectToServer();
        ASSERT_TRUE(c.ok()) << c.error().toStdString();
        EXPECT_TRUE(session.stlsOffered());
        EXPECT_TRUE(session.isEncrypted());
        ASSERT_TRUE(session.login(QStringLiteral("desk"), QStringLiteral("pw")).ok());
        auto m = session.retr(1);
        ASSERT_TRUE(m.ok());
        EXPECT_EQ(*m, message(1, "over TLS\r\n"));
        EXPECT_TRUE(session.quit().ok());
    }
    {
        // The same server without the extra root. The policy is the default one here, and even so
        // the failed check must close the connection.
        Pop3Session untrusted(settingsFor(peer));
        auto c = untrusted.connectToServer();
        ASSERT_FALSE(c.ok());
        EXPECT_TRUE(c.error().contains(QLatin1String("TLS"))) << c.error().toStdString();
        EXPECT_FALSE(untrusted.isConnected());
    }
    {
        Pop3Settings s = settingsFor(peer);
        s.tls.extraCaCertificates = {peer.certificate()};
        s.tls.peerVerifyName = QStringLiteral("mail.example.com");
        Pop3Session wrongName(s);
        auto c = wrongName.connectToServer();
        ASSERT_FALSE(c.ok()) << "the certificate does not name this host";
    }
    {
        Pop3Settings s = settingsFor(peer);
        // With Off the offer of STLS is left unused and the log-in goes through unencrypted.
        s.tls.policy = TlsPolicy::Off;
        Pop3Session plain(s);
        ASSERT_TRUE(plain.connectToServer().ok());
        EXPECT_FALSE(plain.isEncrypted());
        EXPECT_TRUE(plain.login(QStringLiteral("desk"), QStringLiteral("pw")).ok());
    }
}

// Against a server without TLS, Required must fail with an error that names STLS and leave no open
// connection. The default policy connects to the same server in plain text.
TEST(Pop3Session, TlsRequiredButNotOffered)
{
    DovecotPeer peer;
    ASSERT_TRUE(peer.addUser(QStringLiteral("desk"), QStringLiteral("pw")).ok());
    START_PEER(peer);
    Pop3Settings s = settingsFor(peer);
    s.tls.policy = TlsPolicy::Required;
    Pop3Session session(s);
    auto c = session.connectToServer();
    ASSERT_FALSE(c.ok());
    EXPECT_TRUE(c.error().contains(QLatin1String("STLS")));
    EXPECT_FALSE(session.isConnected());

    Pop3Session opportunistic(settingsFor(peer));
    ASSERT_TRUE(opportunistic.connectToServer().ok());
    EXPECT_FALSE(opportunistic.stlsOffered());
    EXPECT_FALSE(opportunistic.isEncrypted());
}

// A server (or someone in between) that sends more after accepting STLS: what
// came before the handshake is never read as a TLS-protected reply; the
// session ends instead.
TEST(Pop3Session, DataBeforeTheTlsHandshakeEndsTheSession)
{
    // A small scripted server on plain sockets, because this test needs a reply that breaks the
    // protocol at an exact point.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    // The port in the address was 0, so bind() let the system choose one. getsockname() writes the
    // real port back into address, where the client settings below read it.
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
    // The socket listens before the thread starts, so a client that connects before accept() is
    // called waits in the queue and is not refused.
    std::thread server([listener] {
        const int peer = ::accept(listener, nullptr, nullptr);
        if (peer < 0)
            return;
        auto send = [peer](const char *text) { (void)!::write(peer, text, std::strlen(text)); };
        auto readCommand = [peer] {
            std::string line;
            char c = 0;
            // Reading byte by byte stops right at the line end and takes nothing of a later
            // command. The loop also ends when the connection closes, so the thread cannot hang on
            // a client that has gone.
            while (::read(peer, &c, 1) == 1 && c != '\n')
                line += c;
            return line;
        };
        send("+OK ready\r\n");
        if (readCommand().rfind("CAPA", 0) == 0)
            send("+OK\r\nSTLS\r\nUSER\r\n.\r\n");
        // One write carries the answer and the extra line together, so the extra bytes are sent
        // before the client can have begun its handshake.
        if (readCommand().rfind("STLS", 0) == 0)
            send("+OK Begin TLS\r\n+OK injected before the handshake\r\n");
        char rest[256];
        // Keeps the connection open until the client closes it, so that the end of the session is
        // the client's own decision and not a reaction to a lost server.
        while (::read(peer, rest, sizeof rest) > 0) {
        }
        ::close(peer);
    });
    Pop3Settings s;
    s.server = QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port));
    s.timeoutMs = 5000;
    Pop3Session session(s);
    auto c = session.connectToServer();
    ASSERT_FALSE(c.ok());
    EXPECT_TRUE(c.error().contains(QLatin1String("before the TLS handshake"))) << c.error().toStdString();
    EXPECT_FALSE(session.isConnected());
    EXPECT_FALSE(session.isEncrypted());
    // The thread leaves its read loop once the client's side is closed, so this comes before
    // join(), which would otherwise wait for it.
    session.disconnect();
    server.join();
    ::close(listener);
}

// A server that accepts the connection but never greets, and a port nobody
// listens on: both fail within the time-out.
TEST(Pop3Session, SilentOrMissingServerFailsInTime)
{
    // The system completes the TCP connection for a listening socket even though nobody accepts it
    // here. The client therefore connects and then waits for a greeting that does not come.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    Pop3Settings s;
    s.server = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
    s.timeoutMs = 700;
    QElapsedTimer clock;
    clock.start();
    Pop3Session session(s);
    auto c = session.connectToServer();
    ASSERT_FALSE(c.ok());
    EXPECT_TRUE(c.error().contains(QLatin1String("No answer"))) << c.error().toStdString();
    // Far above the 700 ms time-out to allow for a slow machine, yet low enough to show a wait
    // without a limit.
    EXPECT_LT(clock.elapsed(), 5000);

    // Read before close(), because serverPort() returns 0 once the server no longer listens.
    const quint16 closedPort = silent.serverPort();
    silent.close();
    s.server = QStringLiteral("127.0.0.1:%1").arg(closedPort);
    Pop3Session nobody(s);
    auto refused = nobody.connectToServer();
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().contains(QLatin1String("Cannot connect"))) << refused.error().toStdString();

    // The port is not a number, so this fails on the address itself, with no server involved.
    s.server = QStringLiteral("host:notaport");
    EXPECT_FALSE(Pop3Session(s).connectToServer().ok());
}

// A carriage return inside a line is part of the message text: only the line
// end is taken off when a message is read.
TEST(Pop3Session, KeepsCarriageReturnsInsideLines)
{
    DovecotPeer peer;
    ASSERT_TRUE(peer.addUser(QStringLiteral("desk"), QStringLiteral("pw")).ok());
    // The first line ends in CR CR LF: the first CR is text, the other two bytes are the line end.
    // A reader that strips all trailing CRs would return one byte less and fail the comparison.
    const QByteArray m = message(1, "ends in a stray return\r\r\nnext line\r\n");
    ASSERT_TRUE(peer.addMessage(QStringLiteral("desk"), m).ok());
    START_PEER(peer);
    Pop3Session session(settingsFor(peer));
    ASSERT_TRUE(session.login(QStringLiteral("desk"), QStringLiteral("pw"), Pop3Auth::UserPass).ok());
    auto got = session.retr(1);
    ASSERT_TRUE(got.ok()) << got.error().toStdString();
    EXPECT_EQ(*got, m);
    EXPECT_TRUE(session.quit().ok());
}

// After the server went away the session reports it instead of waiting.
TEST(Pop3Session, ServerStoppedDuringSession)
{
    DovecotPeer peer;
    ASSERT_TRUE(peer.addUser(QStringLiteral("desk"), QStringLiteral("pw")).ok());
    ASSERT_TRUE(peer.addMessage(QStringLiteral("desk"), message(1, "x\r\n")).ok());
    START_PEER(peer);
    Pop3Session session(settingsFor(peer));
    ASSERT_TRUE(session.login(QStringLiteral("desk"), QStringLiteral("pw")).ok());
    // The server goes while the session is logged in and idle, so the client learns of it at its
    // next command.
    peer.stop();
    QElapsedTimer clock;
    clock.start();
    auto r = session.retr(1);
    EXPECT_FALSE(r.ok());
    // Waiting for leftover data on a dead connection must return as well, and a further command
    // must fail again.
    session.drainPending(500);
    EXPECT_FALSE(session.noop().ok());
    // The limit for all three calls together is below the session's own time-out of 10000 ms, so a
    // session that waits that out even once fails here.
    EXPECT_LT(clock.elapsed(), 8000);
}

// A value with a line break is refused before anything is sent, so it cannot
// add a command of its own.
TEST(Pop3Session, LineBreaksInValuesAreRefused)
{
    DovecotPeer peer;
    ASSERT_TRUE(peer.addUser(QStringLiteral("desk"), QStringLiteral("pw")).ok());
    ASSERT_TRUE(peer.addMessage(QStringLiteral("desk"), message(1, "keep me\r\n")).ok());
    START_PEER(peer);
    TraceLog trace;
    Pop3Session session(settingsFor(peer));
    session.setTrace(trace.function());
    // Sent as it stands, this name would become two lines, "USER desk" and "DELE 1". The trace
    // shows below that no DELE went out.
    auto login = session.login(QStringLiteral("desk\r\nDELE 1"), QStringLiteral("pw"), Pop3Auth::UserPass);
    ASSERT_FALSE(login.ok());
    EXPECT_TRUE(login.error().contains(QLatin1String("line break")));
    // A lone LF is refused like CR LF. The error may say what is wrong but must not repeat the
    // password.
    auto withBadPassword = session.login(QStringLiteral("desk"), QStringLiteral("pw\nDELE 1"), Pop3Auth::UserPass);
    ASSERT_FALSE(withBadPassword.ok());
    EXPECT_FALSE(withBadPassword.error().contains(QLatin1String("pw"))) << withBadPassword.error().toStdString();
    EXPECT_FALSE(trace.text().contains(QLatin1String("DELE")));
    session.disconnect();
    // The mailbox itself confirms it: the one message is still there.
    EXPECT_EQ(peer.messageCount(QStringLiteral("desk")), 1);
}

// POP3 over TLS from the first byte (POP3S) with the certificate checked.
TEST(Pop3Session, ImplicitTls)
{
    DovecotPeer peer(DovecotPeer::Options{true, false});
    ASSERT_TRUE(peer.addUser(QStringLiteral("desk"), QStringLiteral("pw")).ok());
    ASSERT_TRUE(peer.addMessage(QStringLiteral("desk"), message(1, "secret content\r\n")).ok());
    START_PEER(peer);
    // Built by hand, because settingsFor() would give the plain port, while Implicit needs the one
    // where the TLS handshake comes first and STLS plays no part.
    Pop3Settings s;
    s.server = QStringLiteral("127.0.0.1:%1").arg(peer.tlsPort());
    s.tls.policy = TlsPolicy::Implicit;
    s.tls.extraCaCertificates = {peer.certificate()};
    Pop3Session session(s);
    auto c = session.connectToServer();
    ASSERT_TRUE(c.ok()) << c.error().toStdString();
    EXPECT_TRUE(session.isEncrypted());
    ASSERT_TRUE(session.login(QStringLiteral("desk"), QStringLiteral("pw")).ok());
    EXPECT_EQ(*session.retr(1), message(1, "secret content\r\n"));
    EXPECT_TRUE(session.quit().ok());

    // The same server and policy, now without the trusted root: the connection must fail, which
    // shows that the certificate is checked in this mode too.
    s.tls.extraCaCertificates.clear();
    Pop3Session untrusted(s);
    EXPECT_FALSE(untrusted.connectToServer().ok());
}
