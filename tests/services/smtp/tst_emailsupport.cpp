// Preparing one outgoing message: recipients, blind copies and the stamped header.

#include "mailoutfixture.h"

#include <smtp/emailsupport.h>

#include <mime/mimemessage.h>

#include <QFile>

#include <gtest/gtest.h>

using namespace kv::services;
using namespace kvtest::mailout;

namespace {

// Looks only above the first blank line, so a body line of the same form is not counted. Folded
// headers are not joined: a header that runs over several lines gives its first line.
QStringList headerLinesNamed(const QByteArray &text, const QString &name)
{
    QStringList found;
    const QString head = QString::fromUtf8(text.left(text.indexOf("\r\n\r\n")));
    for (const QString &line : head.split(QStringLiteral("\r\n")))
        if (line.startsWith(name + QLatin1Char(':'), Qt::CaseInsensitive))
            found << line;
    return found;
}

} // namespace

TEST(EmailSupport, XMailerIsSetUnlessItNamesTheSystem)
{
    // An empty header means that the message is written without the line. A present value survives
    // only if it holds the system's name in its exact letter case; the lower-case spelling and
    // other mailers are replaced by KvXMailer.
    struct Row { const char *name; QString header; QString expected; };
    const Row rows[] = {
        {"absent", QString(), KvXMailer},
        {"our own", QStringLiteral("X-Mailer: Quenlix Kelvaro Post Office 3.2"), KvXMailer},
        {"any value with Quenlix", QStringLiteral("X-Mailer: Quenlix Desk 9"), QStringLiteral("Quenlix Desk 9")},
        {"quenlix in lower case only", QStringLiteral("X-Mailer: quenlix desk"), KvXMailer},
        {"another mailer", QStringLiteral("X-Mailer: Outlook Express"), KvXMailer},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        ServerFolder server;
        MessageSpec spec{.baseName = QStringLiteral("0000000000000001"), .to = {QStringLiteral("a@example.test")}};
        if (!r.header.isEmpty())
            spec.extraHeaders << r.header;
        server.writeOutgoing(spec);
        auto m = TEmailSupport::Create(server.out() + spec.baseName + QStringLiteral(".out"));
        ASSERT_TRUE(m.ok()) << m.error().toStdString();
        EXPECT_EQ(m->Msg().header(QStringLiteral("X-Mailer")), r.expected);
        // The value must be replaced in its line; adding a second X-Mailer line would pass the
        // check above but fail here.
        EXPECT_EQ(headerLinesNamed(m->text(), QStringLiteral("X-Mailer")).size(), 1);
    }
}

TEST(EmailSupport, CarriesExactlyOneMessageIdOfItsOwnName)
{
    ServerFolder server;
    MessageSpec spec{.baseName = QStringLiteral("ABCDEF0123456789"), .to = {QStringLiteral("a@example.test")}};
    // Both old ids must go, whatever their values, and the one that remains is taken from the file
    // name. X-Library is dropped as well, while the unrelated X-Keep passes through.
    spec.extraHeaders << QStringLiteral("X-KVMSGID: 0123456789ABCDEF") << QStringLiteral("X-KVMSGID: OLDER")
                      << QStringLiteral("X-Library: Indy 9.0.11") << QStringLiteral("X-Keep: yes");
    server.writeOutgoing(spec);
    auto m = TEmailSupport::Create(server.out() + spec.baseName + QStringLiteral(".out"));
    ASSERT_TRUE(m.ok()) << m.error().toStdString();
    EXPECT_EQ(m->Name(), spec.baseName);
    EXPECT_EQ(headerLinesNamed(m->text(), QStringLiteral("X-KVMSGID")),
              QStringList{QStringLiteral("X-KVMSGID: ABCDEF0123456789")});
    EXPECT_TRUE(headerLinesNamed(m->text(), QStringLiteral("X-Library")).isEmpty());
    EXPECT_EQ(headerLinesNamed(m->text(), QStringLiteral("X-Keep")).size(), 1);
}

// Blind copies come from the companion file and from a Bcc header; neither
// ever shows in the text that is sent.
TEST(EmailSupport, BlindCopiesTravelOnlyOutsideTheText)
{
    ServerFolder server;
    MessageSpec spec{.baseName = QStringLiteral("00000000000000B1"),
                     .to = {QStringLiteral("\"Anna Field\" <anna@example.test>")},
                     .cc = {QStringLiteral("carl@example.test"), QStringLiteral("Dora <dora@example.test>")},
                     .bcc = {QStringLiteral("hidden@example.test"), QStringLiteral("Boss <boss@example.test>")}};
    spec.extraHeaders << QStringLiteral("Bcc: header-bcc@example.test");
    server.writeOutgoing(spec);
    auto m = TEmailSupport::Create(server.out() + spec.baseName + QStringLiteral(".out"));
    ASSERT_TRUE(m.ok()) << m.error().toStdString();
    // Asserted, not just expected, because the next line indexes the list.
    ASSERT_EQ(m->TOList().size(), 1);
    EXPECT_EQ(m->TOList()[0].address, QStringLiteral("anna@example.test"));
    ASSERT_EQ(m->CCList().size(), 2);
    QStringList bcc;
    for (const auto &a : m->BCCList())
        bcc << a.address;
    EXPECT_EQ(bcc, (QStringList{QStringLiteral("hidden@example.test"), QStringLiteral("boss@example.test"),
                                QStringLiteral("header-bcc@example.test")}));
    EXPECT_FALSE(m->text().contains("hidden@example.test"));
    EXPECT_FALSE(m->text().contains("header-bcc"));
    EXPECT_TRUE(headerLinesNamed(m->text(), QStringLiteral("Bcc")).isEmpty());
    EXPECT_EQ(m->sender(), QStringLiteral("desk@example.test"));
}

// The companion is ANSI text: a display name in Windows-1252 reads right.
TEST(EmailSupport, BlindCopyFileInWindows1252)
{
    ServerFolder server;
    // Written without blind copies, so that the companion can be made by hand below with exact
    // bytes.
    server.writeOutgoing({.baseName = QStringLiteral("00000000000000B2"), .to = {QStringLiteral("a@example.test")}});
    QFile bcc(server.out() + QStringLiteral("00000000000000B2.BCC"));
    ASSERT_TRUE(bcc.open(QIODevice::WriteOnly));
    // Byte FC is ü in Windows-1252 and is not valid UTF-8 on its own, so reading the file as UTF-8
    // would spoil the name. Each escape ends where it should because r and l are no hex digits.
    // The empty line between the two addresses must not count as a recipient.
    bcc.write("J\xfcrgen M\xfcller <juergen@example.test>\r\n\r\nplain@example.test\r\n");
    // Closing flushes the bytes to disk before Create reads the file.
    bcc.close();
    auto m = TEmailSupport::Create(server.out() + QStringLiteral("00000000000000B2.out"));
    ASSERT_TRUE(m.ok()) << m.error().toStdString();
    ASSERT_EQ(m->BCCList().size(), 2);
    EXPECT_EQ(m->BCCList()[0].name, QString::fromUtf8("J\u00fcrgen M\u00fcller"));
    EXPECT_EQ(m->BCCList()[0].address, QStringLiteral("juergen@example.test"));
    EXPECT_EQ(m->BCCList()[1].address, QStringLiteral("plain@example.test"));
}
