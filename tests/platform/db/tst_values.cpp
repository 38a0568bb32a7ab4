// Date text is read in one pass, the way both engines write it.
#include <db/values.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace kv::db;

namespace {

TEST(DateTimeText, ParsesTheEnginesForms)
{
    const struct {
        const char *text;
        QDateTime expected; // invalid: not a date-time
    } cases[] = {
        {"2024-03-05 14:07:09", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))},
        {"2024-03-05T14:07:09", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))},
        {"1999-12-31 23:59:58.120", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 120))},
        {"1999-12-31 23:59:58.12", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 120))},
        {"1999-12-31 23:59:58.123456", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 123))},
        {"2024-03-05", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"2024-3-5 7:05", QDateTime(QDate(2024, 3, 5), QTime(7, 5))},
        {" 2024-03-05 14:07:09 ", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))},
        // timestamp with time zone: the wall-clock part counts
        {"2024-03-05 14:07:09+01", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))},
        {"2024-03-05 14:07:09.5-05:30", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 500))},
        {"2024-03-05T14:07:09Z", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))},
        {"", QDateTime()},
        {"soon", QDateTime()},
        {"2024-02-30 10:00:00", QDateTime()},
        {"2024-03-05 25:00:00", QDateTime()},
        {"2024-03-05 14:07:09 trailing", QDateTime()},
        {"2024-03-05 14:07:09.", QDateTime()},
        {"2024-03-05 14", QDateTime()},
        {"20240305", QDateTime()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QDateTime fromBytes = parseDateTimeText(c.text, qsizetype(std::strlen(c.text)));
        const QDateTime fromText = parseDateTimeText(QString::fromLatin1(c.text));
        EXPECT_EQ(fromBytes.isValid(), c.expected.isValid());
        EXPECT_EQ(fromText.isValid(), c.expected.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(fromBytes, c.expected);
            EXPECT_EQ(fromText, c.expected);
            EXPECT_EQ(toDateTime(QVariant(QString::fromLatin1(c.text))), c.expected);
        }
    }
}

// A reader may keep the parts and make the QDateTime later: the parts must
// say yes and no exactly where the text reader does, and give its value.
TEST(DateTimeText, PartsGiveWhatTheTextReaderGives)
{
    const char *texts[] = {"2024-03-05 14:07:09", "2024-03-05T14:07:09.5-05:30", "1999-12-31 23:59:58.123456",
                           "2024-03-05", "0001-01-01 00:00:00", "9999-12-31 23:59:59.999", " 2024-3-5 7:05 ",
                           "2024-02-29", "2023-02-29", "0000-01-01", "2024-03-05 24:00:00", "soon", "",
                           "infinity", "2024-03-05 14:07:09 trailing"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        const qsizetype size = qsizetype(std::strlen(text));
        const QDateTime expected = parseDateTimeText(text, size);
        DateTimeParts parts;
        ASSERT_EQ(parseDateTimeParts(text, size, parts), expected.isValid());
        if (!expected.isValid())
            continue;
        EXPECT_EQ(toDateTime(parts), expected);
        EXPECT_EQ(toDateTime(DateTimeParts::unpacked(parts.packed())), expected);
    }
}

TEST(DateTimeText, StorageTextRoundTrips)
{
    const QDateTime values[] = {QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)),
                                QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 120)),
                                QDateTime(QDate(1, 1, 1), QTime(0, 0))};
    for (const QDateTime &v : values)
        EXPECT_EQ(parseDateTimeText(dateTimeToStorageText(v)), v) << dateTimeToStorageText(v).toStdString();
    EXPECT_EQ(dateTimeToStorageText(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 5))), QStringLiteral("2024-03-05 14:07:09.005"));
    EXPECT_TRUE(dateTimeToStorageText(QDateTime()).isEmpty());
}

// With TZ unset the zone is pinned once to the system's own zone file, so
// local times keep their meaning and conversions stop looking at the file.
TEST(DateTimeText, LocalZoneIsSettledOnce)
{
    settleLocalTimeZone();
    settleLocalTimeZone();
    const QDateTime local(QDate(2024, 7, 1), QTime(12, 0));
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(local.toMSecsSinceEpoch()), local);
    EXPECT_NE(std::getenv("TZ"), nullptr);
}

} // namespace
