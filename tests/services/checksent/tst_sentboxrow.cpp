// The EMAILSENTBOX values of a sent message.

#include "mailoutfixture.h"

#include <checksent/sentboxrow.h>

#include <mime/mimemessage.h>

#include <gtest/gtest.h>

using namespace kv::services;
using namespace kvtest::mailout;

namespace {

kv::mime::MimeMessage parsed(const MessageSpec &spec)
{
    auto m = kv::mime::MimeMessage::parse(messageText(spec));
    EXPECT_TRUE(m.ok());
    return std::move(m).value();
}

} // namespace

TEST(SentBoxRow, RecipientsColumn)
{
    struct Row { const char *name; QStringList to, cc; QString expected; };
    const Row rows[] = {
        {"one To", {QStringLiteral("anna@example.test")}, {}, QStringLiteral("anna@example.test")},
        {"one To with a name", {QStringLiteral("Anna Field <anna@example.test>")}, {QStringLiteral("c@example.test")},
         QStringLiteral("Anna Field <anna@example.test>")},
        {"three To", {QStringLiteral("a@example.test"), QStringLiteral("b@example.test"), QStringLiteral("c@example.test")}, {},
         QStringLiteral("a@example.test (+2 others) ")},
        {"only Cc", {}, {QStringLiteral("c@example.test"), QStringLiteral("d@example.test")},
         QStringLiteral("c@example.test (+1 others) ")},
        {"blind copies only", {}, {}, QString()},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const auto m = parsed({.baseName = QStringLiteral("X"), .to = r.to, .cc = r.cc});
        EXPECT_EQ(sentBoxRow(QStringLiteral("X.KVE"), m, QDateTime::currentDateTime()).to, r.expected);
    }
}

// Values longer than their columns are cut to fit: a long subject to its
// first 50 characters, recipients and file name to the column widths.
TEST(SentBoxRow, ValuesAreCutToTheirColumns)
{
    const QString subject = QString(60, QLatin1Char('s'));
    const QString longAddress = QString(90, QLatin1Char('a')) + QStringLiteral("@example.test");
    const auto m = parsed({.baseName = QStringLiteral("X"), .to = {longAddress, QStringLiteral("b@example.test")},
                           .subject = subject});
    const SentBoxRow row = sentBoxRow(QString(70, QLatin1Char('F')) + QStringLiteral(".KVE"), m, QDateTime::currentDateTime());
    EXPECT_EQ(row.subject, subject.left(50));
    EXPECT_EQ(row.to.size(), sentbox::ToWidth);
    EXPECT_TRUE(longAddress.startsWith(row.to));
    EXPECT_EQ(row.fileName.size(), sentbox::FileNameWidth);
}

// A cut never splits a character that takes two UTF-16 units: the subject
// keeps its first 49 units rather than half of the emoji at the 50th.
TEST(SentBoxRow, CutKeepsWholeCharacters)
{
    const QString subject = QString(49, QLatin1Char('s')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("tail");
    const auto m = parsed({.baseName = QStringLiteral("X"), .to = {QStringLiteral("a@example.test")}, .subject = subject});
    ASSERT_EQ(m.subject(), subject);
    const SentBoxRow row = sentBoxRow(QStringLiteral("X.KVE"), m, QDateTime::currentDateTime());
    EXPECT_EQ(row.subject, subject.left(49));
}
