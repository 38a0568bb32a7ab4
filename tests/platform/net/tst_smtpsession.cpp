// The SMTP session against a real aiosmtpd server on 127.0.0.1.

#include "nettestutil.h"

#include <peers/smtppeer.h>

#include <mime/mimebuilder.h>
#include <net/smtpsession.h>

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace kv::net;
using kvtest::peers::SmtpPeer;

namespace {

// A macro, because a failed ASSERT_TRUE returns from the function it stands in. Written in place
// it ends the test itself; inside a helper it would end just the helper, and the test would go on
// against a peer that did not start. For the same reason it fits only in functions that return
// void. The do/while makes it one statement, so it needs a semicolon after it like a call.
#define START_PEER(peer)                                                                                   \
    do {                                                                                                   \
        auto started = (peer).start();                                                                     \
        ASSERT_TRUE(started.ok()) << started.error().toStdString();                                        \
    } while (0)

// Call it after START_PEER, as each test here does. The settings come back by value, so a test can
// change one of them, such as the policy or a time-out, without touching another session's.
SmtpSettings settingsFor(const SmtpPeer &peer)
{
    SmtpSettings s;
    s.server = peer.server();
    s.timeoutMs = 10000;
    s.dataTimeoutMs = 10000;
    // A peer without TLS has no certificate to add. With one, the list makes the session accept
    // this peer, and the tests that expect a refusal clear the list again.
    if (!peer.certificate().isNull())
        s.tls.extraCaCertificates = {peer.certificate()};
    return s;
}

// The body holds a line with a single dot and a line that starts with one. A lone dot ends the
// data in SMTP, so without dot-stuffing the server would take "Hello," as the whole message.
kv::mime::MimeMessage sampleMessage(const QString &subject)
{
    kv::mime::MessageDraft d;
    d.from = {QStringLiteral("Help Desk"), QStringLiteral("desk@example.com")};
    d.to = {{QStringLiteral("Anna"), QStringLiteral("anna@example.org")}, {QString(), QStringLiteral("bob@example.org")}};
    d.cc = {{QString(), QStringLiteral("carl@example.org")}};
    d.bcc = {{QString(), QStringLiteral("hidden@example.org")}};
    d.subject = subject;
    d.plainText = QStringLiteral("Hello,\n.\n.a line with a leading dot\nbye");
    return std::move(buildMessage(d)).value();
}

// Lists the envelope in the order To, Cc, then the given blind copies. For the sample message that
// is anna, bob, carl and then whatever is passed in. The order matters, because tests compare this
// list with what the peer recorded. Blind copies are passed by hand, as the message's own data
// must not show them.
QStringList recipientsOf(const kv::mime::MimeMessage &m, const QStringList &bcc)
{
    QStringList out;
    for (const auto &a : m.to())
        out.append(a.address);
    for (const auto &a : m.cc())
        out.append(a.address);
    return out + bcc;
}

} // namespace

// To, Cc and blind copies all reach the envelope; the blind copy never shows in
// the data; SIZE is given; dot-stuffing is undone by the server.
TEST(SmtpSession, SendsToEveryRecipient)
{
    SmtpPeer peer;
    START_PEER(peer);
    const kv::mime::MimeMessage m = sampleMessage(QStringLiteral("Ticket 1"));
    // Made once, so that the size announced in MAIL FROM and the bytes sent later are the same;
    // the SIZE check further down compares against this very length.
    const QByteArray bytes = m.toBytes();

    SmtpSession session(settingsFor(peer));
    auto c = session.connectToServer();
    ASSERT_TRUE(c.ok()) << c.error().toStdString();
    EXPECT_TRUE(session.supportsSize());
    ASSERT_TRUE(session.rset().ok());
    ASSERT_TRUE(session.mailFrom(kv::mime::bareAddress(m.from().first().toString()), bytes.size()).ok());
    auto smuggled = session.rcptTo(QStringLiteral("x@example.org>\r\nRCPT TO:<other@example.org"));
    ASSERT_FALSE(smuggled.ok()) << "a line break never reaches the server";
    EXPECT_TRUE(smuggled.error().contains(QLatin1String("line break")));
    const QStringList recipients = recipientsOf(m, {QStringLiteral("hidden@example.org")});
    for (const QString &r : recipients) {
        auto reply = session.rcptTo(r);
        ASSERT_TRUE(reply.ok()) << reply.error().toStdString();
        EXPECT_EQ(reply->code, 250);
    }
    auto sent = session.data(bytes);
    ASSERT_TRUE(sent.ok()) << sent.error().toStdString();
    EXPECT_TRUE(sent->lastLine().contains(QLatin1String("queued"))) << sent->text().toStdString();
    EXPECT_TRUE(session.quit().ok());

    // Wait for the peer to record the message before reading its list; the size check then also
    // catches a message recorded twice.
    ASSERT_TRUE(peer.waitForReceived(1, 5000));
    const auto got = peer.received();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].mailFrom, QStringLiteral("desk@example.com"));
    EXPECT_EQ(got[0].recipients, recipients);
    EXPECT_TRUE(got[0].mailOptions.contains(QStringLiteral("SIZE=%1").arg(bytes.size()))) << got[0].mailOptions.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(got[0].data.contains("hidden@example.org"));
    // Parsing the received bytes and comparing the body shows that both dot lines arrived
    // unchanged, neither doubled nor cut.
    auto back = kv::mime::MimeMessage::parse(got[0].data);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->subject(), QStringLiteral("Ticket 1"));
    // SMTP data always ends with a line end.
    EXPECT_EQ(back->plainBody().trimmed(), m.plainBody());
}

// A refused recipient is reported with the server's reply and loses only
// itself; a refused message is reported and the connection goes on with the
// next one after RSET.
TEST(SmtpSession, RefusedRecipientAndRefusedMessage)
{
    SmtpPeer::Options o;
    // Two refusals at different stages: bob is turned down at RCPT TO, while the text is looked
    // for in the message data, where the second message carries it in its subject.
    o.refuseRecipients = {QStringLiteral("bob@example.org")};
    o.refuseDataContaining = QStringLiteral("REFUSE-THIS");
    SmtpPeer peer(o);
    START_PEER(peer);

    SmtpSession session(settingsFor(peer));
    ASSERT_TRUE(session.connectToServer().ok());

    const kv::mime::MimeMessage first = sampleMessage(QStringLiteral("first"));
    ASSERT_TRUE(session.mailFrom(QStringLiteral("desk@example.com")).ok());
    QStringList accepted;
    // The recipients are anna, bob and carl. Bob's refusal must leave the transaction open, so
    // accepted ends as anna and carl, and the first recorded message must have exactly these two.
    for (const QString &r : recipientsOf(first, {})) {
        auto reply = session.rcptTo(r);
        if (r == QLatin1String("bob@example.org")) {
            ASSERT_FALSE(reply.ok());
            // A refusal makes the result an error, which has no reply to read, so the code is
            // taken from the session's last reply.
            EXPECT_EQ(session.lastReply().code, 550);
            EXPECT_TRUE(reply.error().contains(QLatin1String("550"))) << reply.error().toStdString();
            EXPECT_TRUE(session.lastReply().lastLine().contains(QLatin1String("Recipient address rejected")));
            EXPECT_TRUE(session.isConnected());
        } else {
            ASSERT_TRUE(reply.ok());
            accepted.append(r);
        }
    }
    ASSERT_TRUE(session.data(first.toBytes()).ok());

    const kv::mime::MimeMessage refused = sampleMessage(QStringLiteral("REFUSE-THIS please"));
    // RSET comes before each further message on this connection, after an accepted one here and
    // after a refused one below, so each MAIL FROM starts a new transaction.
    ASSERT_TRUE(session.rset().ok());
    ASSERT_TRUE(session.mailFrom(QStringLiteral("desk@example.com")).ok());
    ASSERT_TRUE(session.rcptTo(QStringLiteral("anna@example.org")).ok());
    auto no = session.data(refused.toBytes());
    ASSERT_FALSE(no.ok());
    EXPECT_EQ(session.lastReply().code, 554);
    EXPECT_TRUE(no.error().contains(QLatin1String("554 5.6.0 Message refused")));

    const kv::mime::MimeMessage third = sampleMessage(QStringLiteral("third"));
    ASSERT_TRUE(session.rset().ok());
    ASSERT_TRUE(session.mailFrom(QStringLiteral("desk@example.com")).ok());
    ASSERT_TRUE(session.rcptTo(QStringLiteral("carl@example.org")).ok());
    ASSERT_TRUE(session.data(third.toBytes()).ok());
    session.quit();

    // Three messages were offered and two are recorded. The refused one leaves no entry, so index
    // 1 is the third message.
    ASSERT_TRUE(peer.waitForReceived(2, 5000));
    const auto got = peer.received();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].recipients, accepted);
    EXPECT_EQ(kv::mime::MimeMessage::parse(got[1].data)->subject(), QStringLiteral("third"));
    EXPECT_EQ(got[1].recipients, QStringList{QStringLiteral("carl@example.org")});
}

// AUTH over STARTTLS with PLAIN and with LOGIN; a wrong password is refused
// with the server's reply and appears nowhere; without AUTH the server refuses
// the sender.
TEST(SmtpSession, AuthenticatesOverStartTls)
{
    // Each row pairs what the server offers with a password. With loginOnly the server leaves out
    // PLAIN, so the session has to fall back to LOGIN; ok is the expected outcome of the login.
    const struct {
        const char *name;
        bool loginOnly;
        const char *password;
        bool ok;
    } cases[] = {
        {"plain", false, "right-pw", true},
        {"login", true, "right-pw", true},
        {"plain, wrong password", false, "wrong-pw", false},
        {"login, wrong password", true, "wrong-pw", false},
    };
    for (const auto &c : cases) {
        // Names the row in every failure message of this pass, since the checks below do not name
        // it themselves.
        SCOPED_TRACE(c.name);
        SmtpPeer::Options o;
        o.tls = true;
        o.authUser = QStringLiteral("desk");
        o.authPassword = QStringLiteral("right-pw");
        o.authLoginOnly = c.loginOnly;
        SmtpPeer peer(o);
        START_PEER(peer);

        TraceLog trace;
        SmtpSettings s = settingsFor(peer);
        // With Required, a connection that could not be encrypted would fail at connectToServer,
        // before a password is sent.
        s.tls.policy = TlsPolicy::Required;
        SmtpSession session(s);
        // Set before connecting, so the log covers the session from its start and the search for
        // the password leaves nothing out.
        session.setTrace(trace.function());
        auto connected = session.connectToServer();
        ASSERT_TRUE(connected.ok()) << connected.error().toStdString();
        EXPECT_TRUE(session.isEncrypted());
        EXPECT_EQ(session.authMechanisms().contains(QLatin1String("PLAIN")), !c.loginOnly);
        EXPECT_TRUE(session.authMechanisms().contains(QLatin1String("LOGIN")));

        auto auth = session.authenticate(QStringLiteral("desk"), QString::fromUtf8(c.password));
        EXPECT_EQ(auth.ok(), c.ok) << (auth.ok() ? std::string() : auth.error().toStdString());
        EXPECT_FALSE(trace.text().contains(QString::fromUtf8(c.password)));
        // LOGIN sends the password as base64 on a line of its own, so the log is searched for that
        // form as well as for the plain one.
        const QByteArray encoded = QByteArray(c.password).toBase64();
        EXPECT_FALSE(trace.text().contains(QString::fromLatin1(encoded)));
        if (!c.ok) {
            EXPECT_EQ(session.lastReply().code, 535);
            EXPECT_FALSE(auth.error().contains(QString::fromUtf8(c.password)));
            // The connection outlives the refused login, but the server wants a login before a
            // sender: 535 answers the password, then 530 answers MAIL FROM. The rest of the loop
            // body needs a login, so these rows stop here.
            auto from = session.mailFrom(QStringLiteral("desk@example.com"));
            EXPECT_FALSE(from.ok());
            EXPECT_EQ(session.lastReply().code, 530);
            continue;
        }
        EXPECT_EQ(session.lastReply().code, 235);
        ASSERT_TRUE(session.mailFrom(QStringLiteral("desk@example.com")).ok());
        ASSERT_TRUE(session.rcptTo(QStringLiteral("anna@example.org")).ok());
        ASSERT_TRUE(session.data(sampleMessage(QStringLiteral("authenticated")).toBytes()).ok());
        session.quit();
        ASSERT_TRUE(peer.waitForReceived(1, 5000));
        EXPECT_EQ(peer.received().first().authLogin, QStringLiteral("desk"));
        EXPECT_TRUE(peer.received().first().tls);
    }
}

// The certificate is checked: not trusted, the session ends; TLS required of a
// server that does not offer it, the session ends.
TEST(SmtpSession, StartTlsChecksAndRequirements)
{
    SmtpPeer::Options o;
    o.tls = true;
    SmtpPeer tlsPeer(o);
    START_PEER(tlsPeer);
    SmtpSettings untrusted = settingsFor(tlsPeer);
    // Without the peer's certificate in the list nothing vouches for it. The policy is left at its
    // default, so this also shows that the default does not fall back to plain text when the check
    // fails.
    untrusted.tls.extraCaCertificates.clear();
    SmtpSession a(untrusted);
    auto ca = a.connectToServer();
    ASSERT_FALSE(ca.ok());
    EXPECT_TRUE(ca.error().contains(QLatin1String("TLS"))) << ca.error().toStdString();
    EXPECT_FALSE(a.isConnected());

    SmtpSettings off = settingsFor(tlsPeer);
    // Off ignores the offer: the session still notes that STARTTLS was offered but stays
    // unencrypted, and so the certificate plays no part.
    off.tls.policy = TlsPolicy::Off;
    SmtpSession b(off);
    ASSERT_TRUE(b.connectToServer().ok());
    EXPECT_TRUE(b.startTlsOffered());
    EXPECT_FALSE(b.isEncrypted());

    SmtpPeer plainPeer;
    START_PEER(plainPeer);
    SmtpSettings required = settingsFor(plainPeer);
    required.tls.policy = TlsPolicy::Required;
    SmtpSession c(required);
    auto cc = c.connectToServer();
    ASSERT_FALSE(cc.ok());
    EXPECT_TRUE(cc.error().contains(QLatin1String("STARTTLS")));
    // The same server under the default policy: TLS is used where it is offered, and a server
    // without it is still accepted, unencrypted.
    SmtpSession d(settingsFor(plainPeer));
    ASSERT_TRUE(d.connectToServer().ok());
    EXPECT_FALSE(d.isEncrypted());
    auto auth = d.authenticate(QStringLiteral("u"), QStringLiteral("p"));
    EXPECT_FALSE(auth.ok()) << "the plain server offers no AUTH";
}

// SMTP over TLS from the first byte, the certificate checked.
TEST(SmtpSession, ImplicitTls)
{
    SmtpPeer::Options o;
    o.tls = true;
    o.implicitTls = true;
    SmtpPeer peer(o);
    START_PEER(peer);
    SmtpSettings s = settingsFor(peer);
    s.tls.policy = TlsPolicy::Implicit;
    SmtpSession session(s);
    auto c = session.connectToServer();
    ASSERT_TRUE(c.ok()) << c.error().toStdString();
    EXPECT_TRUE(session.isEncrypted());
    // TLS is already running when the server lists its extensions, so STARTTLS is not among them.
    EXPECT_FALSE(session.startTlsOffered());
    ASSERT_TRUE(session.mailFrom(QStringLiteral("desk@example.com")).ok());
    ASSERT_TRUE(session.rcptTo(QStringLiteral("anna@example.org")).ok());
    ASSERT_TRUE(session.data(sampleMessage(QStringLiteral("tls")).toBytes()).ok());
    session.quit();
    ASSERT_TRUE(peer.waitForReceived(1, 5000));
    EXPECT_TRUE(peer.received().first().tls);

    // The same running peer and the same policy, with just the certificate taken away, so the
    // refusal can come from nothing else.
    s.tls.extraCaCertificates.clear();
    SmtpSession untrusted(s);
    EXPECT_FALSE(untrusted.connectToServer().ok());
}

// A server that holds back its answer to the data is given up after the data
// time-out; a server killed in the middle of a transaction is reported at once.
TEST(SmtpSession, StalledAndKilledServer)
{
    SmtpPeer::Options o;
    o.stallDataSeconds = 60;
    SmtpPeer stalled(o);
    START_PEER(stalled);
    SmtpSettings s = settingsFor(stalled);
    // The numbers are set apart on purpose: the peer stalls for 60 s, the general time-out is
    // 10000 ms and the data time-out 800 ms. Ending below 5000 ms therefore proves that data()
    // went by the data time-out.
    s.dataTimeoutMs = 800;
    SmtpSession session(s);
    ASSERT_TRUE(session.connectToServer().ok());
    ASSERT_TRUE(session.mailFrom(QStringLiteral("desk@example.com")).ok());
    ASSERT_TRUE(session.rcptTo(QStringLiteral("anna@example.org")).ok());
    QElapsedTimer clock;
    clock.start();
    auto r = session.data(sampleMessage(QStringLiteral("slow")).toBytes());
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QLatin1String("No answer"))) << r.error().toStdString();
    EXPECT_LT(clock.elapsed(), 5000);
    // No answer came, so the code must be 0 and not one left over from an earlier command.
    EXPECT_EQ(session.lastReply().code, 0);

    SmtpPeer peer;
    START_PEER(peer);
    SmtpSession cut(settingsFor(peer));
    ASSERT_TRUE(cut.connectToServer().ok());
    ASSERT_TRUE(cut.mailFrom(QStringLiteral("desk@example.com")).ok());
    ASSERT_TRUE(cut.rcptTo(QStringLiteral("anna@example.org")).ok());
    // Killed after the recipient was accepted, so the loss first shows in data(). Both time-outs
    // are 10000 ms here, so returning within 5000 ms means that the broken connection itself was
    // noticed.
    peer.kill();
    clock.restart();
    auto lost = cut.data(sampleMessage(QStringLiteral("lost")).toBytes());
    ASSERT_FALSE(lost.ok());
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(peer.received().isEmpty());
    // A new session to the same address fails as well, which shows that the server is really gone
    // and not just the one connection.
    SmtpSession again(settingsFor(peer));
    EXPECT_FALSE(again.connectToServer().ok());
}
