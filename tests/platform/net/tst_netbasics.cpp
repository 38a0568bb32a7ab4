// Server settings, dot-stuffing and reply texts.

#include "nettestutil.h"

#include <net/dotstuffing.h>
#include <net/serveraddress.h>
#include <net/smtpsession.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace kv::net;

namespace {
// The TLS backend and QProcess expect an application object, as in the
// programs that use these sessions.
class ApplicationEnvironment : public ::testing::Environment {
public:
    // The application is made when the test run begins, not during static initialisation, and
    // TearDown() destroys it before main() returns.
    void SetUp() override { m_app = std::make_unique<QCoreApplication>(m_argc, m_argv); }
    void TearDown() override { m_app.reset(); }

private:
    // QCoreApplication keeps references to argc and argv, so they are members that live as long as
    // the application does.
    int m_argc = 1;
    char m_name[32] = "tst_platform_net";
    char *m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QCoreApplication> m_app;
};
// Initialising this variable registers the environment before main() runs. GoogleTest takes
// ownership of the object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment *const applicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
} // namespace

// An address without a port gets the default passed in, here 110. "fe80::1" has several colons and
// no brackets, so its last group is not read as a port; 70000 is refused as above 65535.
TEST(ServerAddress, ReadsHostAndPort)
{
    const struct {
        const char *text;
        const char *host;
        int port;  // 0: refused
    } cases[] = {
        {"mail.example.com", "mail.example.com", 110},
        {" mail.example.com:2110 ", "mail.example.com", 2110},
        {"127.0.0.1:995", "127.0.0.1", 995},
        {"[::1]:2525", "::1", 2525},
        {"[::1]", "::1", 110},
        {"fe80::1", "fe80::1", 110},
        {"host:0", "", 0},
        {"host:70000", "", 0},
        {"host:abc", "", 0},
        {"", "", 0},
        {":25", "", 0},
        {"[::1", "", 0},
        {"two words:25", "", 0},
    };
    for (const auto &c : cases) {
        auto a = parseServerAddress(QString::fromUtf8(c.text), 110);
        // A refused address has no value to look at, so the loop goes on before the result is
        // dereferenced.
        if (c.port == 0) {
            EXPECT_FALSE(a.ok()) << c.text;
            continue;
        }
        ASSERT_TRUE(a.ok()) << c.text << ": " << a.error().toStdString();
        EXPECT_EQ(a->host, QString::fromUtf8(c.host)) << c.text;
        EXPECT_EQ(a->port, c.port) << c.text;
    }
}

// A bare LF or CR also ends a line, and a missing last line end is added. In "x\n.y\n..z\n" the
// second line becomes "..y" and the third "...z", one dot more each.
TEST(DotStuffing, DoublesLeadingDotsAndMakesCrLf)
{
    const struct {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"a\r\nb", "a\r\nb\r\n"},
        {".\r\n", "..\r\n"},
        {"x\n.y\n..z\n", "x\r\n..y\r\n...z\r\n"},
        {"bare\rcr", "bare\r\ncr\r\n"},
        {"mid.dot.\r\n", "mid.dot.\r\n"},
        {"", "\r\n"},
        {".", "..\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dotStuff(c.in), c.out) << c.in.toStdString();
    // Unstuffing takes one leading dot away, not all of them.
    EXPECT_EQ(dotUnstuffLine(".."), QByteArray("."));
    EXPECT_EQ(dotUnstuffLine("..x"), QByteArray(".x"));
    EXPECT_EQ(dotUnstuffLine("x."), QByteArray("x."));
}

// A hyphen follows the code on each line but the last, which has a space, as SMTP marks the end of
// a reply.
TEST(SmtpReplyText, ShowsEveryLineWithItsCode)
{
    SmtpReply r{250, {QStringLiteral("peer.test"), QStringLiteral("SIZE 100"), QStringLiteral("HELP")}};
    EXPECT_EQ(r.text(), QStringLiteral("250-peer.test\n250-SIZE 100\n250 HELP"));
    EXPECT_EQ(r.lastLine(), QStringLiteral("250 HELP"));
    EXPECT_TRUE(r.positive());
    SmtpReply refused{550, {QStringLiteral("5.1.1 no")}};
    EXPECT_FALSE(refused.positive());
    EXPECT_EQ(refused.text(), QStringLiteral("550 5.1.1 no"));
    EXPECT_EQ(SmtpReply{}.text(), QString());
}
