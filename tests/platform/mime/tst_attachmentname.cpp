// Names from mail become safe file names, and addresses read as expected.

#include <mime/attachmentname.h>
#include <mime/mailaddress.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::mime;

TEST(AttachmentName, CleansNamesFromMail)
{
    // Only the part after the last slash or backslash counts, so "dir/" leaves nothing and falls
    // back to "Attachment", as do names made of dots. Control characters are removed, while
    // characters that file systems forbid become underscores one for one: the seven in the "what"
    // row give seven. Blanks and dots at the ends go, so "name." becomes "name".
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../etc/passwd", "passwd"},
        {"C:\\Windows\\system32\\evil.exe", "evil.exe"},
        {"..", "Attachment"},
        {"...", "Attachment"},
        {"", "Attachment"},
        {"  .hidden  ", "hidden"},
        {"a\tb\r\nc.txt", "abc.txt"},
        {"what?<>|*:\".txt", "what_______.txt"},
        {"dir/", "Attachment"},
        {"Grüße.doc", "Grüße.doc"},
        {"name.", "name"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cleanAttachmentName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // The name has 304 characters and is cut to 200 by shortening the stem: ".pdf" keeps its 4,
    // which leaves 196 for the rest.
    const QString longName = QString(300, QLatin1Char('x')) + QStringLiteral(".pdf");
    const QString cut = cleanAttachmentName(longName);
    EXPECT_EQ(cut.size(), 200);
    EXPECT_TRUE(cut.endsWith(QStringLiteral(".pdf")));
}

TEST(AttachmentName, UniqueInFolderWithoutRegardToCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(uniqueFileName(dir.path(), QStringLiteral("a.txt")), QStringLiteral("a.txt"));
    // A.TXT blocks a.txt because case is ignored, and "a (2).txt" takes the first substitute, so
    // the next free name is "a (3).txt".
    for (const char *existing : {"A.TXT", "a (2).txt"}) {
        QFile f(dir.filePath(QString::fromUtf8(existing)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(uniqueFileName(dir.path(), QStringLiteral("a.txt")), QStringLiteral("a (3).txt"));
    // The folder part is dropped before the search for a free name, so the answer is the same as
    // for "a.txt".
    EXPECT_EQ(uniqueFileName(dir.path(), QStringLiteral("../a.txt")), QStringLiteral("a (3).txt"));
    EXPECT_EQ(uniqueFileName(dir.path(), QStringLiteral("noext")), QStringLiteral("noext"));
}

TEST(MailAddresses, ParseAndShow)
{
    // The comma inside quotes does not split, the encoded word is decoded, and the group "team"
    // gives its two members without an entry of its own: 3 + 2 = 5.
    const auto list = parseAddressList(
        QStringLiteral("\"Doe, John\" <john@x.org>, plain@y.org, =?UTF-8?Q?J=C3=BCrgen?= <j@z.de>, team: a@t.org, b@t.org;"));
    ASSERT_EQ(list.size(), 5);
    EXPECT_EQ(list[0].name, QStringLiteral("Doe, John"));
    EXPECT_EQ(list[0].toString(), QStringLiteral("\"Doe, John\" <john@x.org>"));
    EXPECT_EQ(list[1].toString(), QStringLiteral("plain@y.org"));
    EXPECT_EQ(list[2].toString(), QStringLiteral("Jürgen <j@z.de>"));
    EXPECT_EQ(list[4].address, QStringLiteral("b@t.org"));
    EXPECT_TRUE(parseAddressList(QStringLiteral("   ")).isEmpty());
    EXPECT_EQ(joinAddresses(list.mid(0, 2)), QStringLiteral("\"Doe, John\" <john@x.org>, plain@y.org"));
}

TEST(MailAddresses, BareAddress)
{
    EXPECT_EQ(bareAddress(QStringLiteral("Anna <anna@x.org>")), QStringLiteral("anna@x.org"));
    EXPECT_EQ(bareAddress(QStringLiteral("  anna@x.org ")), QStringLiteral("anna@x.org"));
    EXPECT_EQ(bareAddress(QStringLiteral("<  a@x.org >")), QStringLiteral("a@x.org"));
    // Without a closing bracket there is no address to cut out, so the text comes back as it was.
    EXPECT_EQ(bareAddress(QStringLiteral("broken <a@x.org")), QStringLiteral("broken <a@x.org"));
}
