// The dialogs' text rules that need no database: go-to numbers, HTML pasted
// into a note, and the escalation periods of priorities.

#include <dialogs/dialogservices.h>
#include <dialogs/gotomodel.h>
#include <dialogs/notemodel.h>
#include <dialogs/refermodel.h>

#include <core/exception.h>

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Bare digits are split so that the last four follow the dash: "12345" gives "1-2345" and "123456"
// gives "12-3456". Four digits or fewer are padded with zeros and get the prefix 1. A typed dash
// is kept and its tail is not padded ("2-15"), with just a missing prefix filled in ("-15" gives
// "1-15").
TEST(GotoNumber, Normalised)
{
    const struct {
        const char *typed;
        const char *number;
    } cases[] = {
        {"12", "1-0012"},       {"7", "1-0007"},         {"12345", "1-2345"}, {"1234", "1-1234"},
        {"123456", "12-3456"},  {"2-15", "2-15"},        {"-15", "1-15"},     {"0012", "1-0012"},
        {"12345678", "1234-5678"}, {"  12 ", "1-0012"},
    };
    for (const auto &c : cases) {
        kv::inquiry::GotoModel model;
        // Each case has a fresh model, so no number is left over from the case before.
        ASSERT_TRUE(model.accept(QLatin1String(c.typed))) << c.typed;
        EXPECT_EQ(model.InquiryNumber(), QLatin1String(c.number)) << c.typed;
    }
}

// The pickers' display formats: a moment shown by a picker reads as the
// dialogs' text fields write it (the formatting settings' own writer).
TEST(PickerFormats, ShowAMomentAsTheTextFieldsWriteIt)
{
    // The day and the seconds have one digit and the hour is past noon, so padded and unpadded
    // forms, and 12-hour and 24-hour clocks, read differently.
    const QDateTime moment(QDate(2026, 12, 3), QTime(14, 5, 9));
    kv::FormatSettings german = kv::FormatSettings::us();
    german.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    // The slash in the pattern stands for the date separator, so this operator's date reads
    // 03.12.2026.
    german.dateSeparator = QLatin1Char('.');
    german.longTimeFormat = QStringLiteral("hh:nn:ss");
    const struct {
        const char *name;
        kv::FormatSettings fs;
        QString pattern;
    } cases[] = {
        {"US date", kv::FormatSettings::us(), kv::FormatSettings::us().shortDateFormat},
        {"US time", kv::FormatSettings::us(), kv::FormatSettings::us().longTimeFormat},
        {"24-hour time", german, german.longTimeFormat},
        {"day first, dots", german, german.shortDateFormat},
        {"month name", kv::FormatSettings::us(), QStringLiteral("d mmm yyyy")},
        {"minutes after the hour", kv::FormatSettings::us(), QStringLiteral("h:mm")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString qt = kv::inquiry::QtDisplayFormat(c.pattern, c.fs);
        // The C locale keeps the Qt side independent of the machine's language, which matters for
        // the month name. In "h:mm" the mm means minutes, while in "d mmm yyyy" the same letter
        // means the month.
        EXPECT_EQ(QLocale::c().toString(moment, qt), c.fs.formatDateTime(c.pattern, moment)) << qt.toStdString();
    }
}

// A refused text leaves the number empty. The buttons get the focus at once just when a number is
// already filled in.
TEST(GotoNumber, EmptyKeepsTheDialogOpen)
{
    kv::inquiry::GotoModel model;
    EXPECT_FALSE(model.accept(QString()));
    // Blanks alone are no number either (they would become 1-0000).
    EXPECT_FALSE(model.accept(QStringLiteral("   ")));
    EXPECT_TRUE(model.InquiryNumber().isEmpty());
    EXPECT_TRUE(kv::inquiry::GotoModel::focusButtonsOnShow(QStringLiteral("5")));
    EXPECT_FALSE(kv::inquiry::GotoModel::focusButtonsOnShow(QString()));
}

// Line breaks vanish without leaving a blank, so "one" and "two" on separate lines run together.
// Entities are decoded without a second round of tag removal, which is why an escaped tag survives
// as text.
TEST(NotePaste, PlainTextFromHtml)
{
    const struct {
        const char *name;
        const char *html;
        const char *plain;
    } cases[] = {
        {"tags and entities", "<b>Hello</b>&nbsp;&amp; world", "Hello & world"},
        {"two blanks become one", "a  b", "a b"},
        {"escaped tag stays as text", "&lt;b&gt;", "<b>"},
        {"line breaks dropped", "one\r\ntwo", "onetwo"},
        {"blank before a tag dropped", "word <br>next", "wordnext"},
        {"tab before a line break dropped", "x\t\ny", "xy"},
        {"quotes", "&quot;q&quot; &apos;a&apos; it&#8217;s", "\"q\" 'a' it's"},
        {"empty", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kv::inquiry::PlainTextFromHtml(QString::fromUtf8(c.html)), QString::fromUtf8(c.plain)) << c.name;
    // No text gives no value at all, which differs from a paste that comes out as an empty string.
    EXPECT_FALSE(kv::inquiry::notePasteText(QString()).has_value()) << "no text on the clipboard: nothing happens";
    EXPECT_EQ(kv::inquiry::notePasteText(QStringLiteral("<i>x</i>")), QStringLiteral("x"));
}

// A period is a count, a blank and a unit in either case: "4 Hours" from 10:00 gives 14:00 the
// same day. Without a blank it counts as never, and an unknown unit adds nothing.
TEST(Escalation, Periods)
{
    const QDateTime now(QDate(2026, 12, 17), QTime(10, 0));
    // "Never" is stored as a real date, 1 January 2200, not as a null date.
    const QDateTime never(QDate(2200, 1, 1), QTime(0, 0));
    const struct {
        const char *after;
        QDateTime expected;
    } cases[] = {
        {"Never", never},
        {"never ever", never},
        {"5", never}, // no blank
        {"4 Hours", now.addSecs(4 * 3600)},
        {"2 Weeks", now.addDays(14)},
        {"3 Days", now.addDays(3)},
        {"30 Minutes", now.addSecs(30 * 60)},
        {"1 Fortnight", now}, // unknown unit
        {"2 days", now.addDays(2)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kv::inquiry::EscalationDate(QLatin1String(c.after), now), c.expected) << c.after;
    // With a known unit the count must be a number, otherwise the call throws.
    EXPECT_THROW(kv::inquiry::EscalationDate(QStringLiteral("x Days"), now), kv::Exception);
    EXPECT_TRUE(kv::inquiry::EscalatesNever(QStringLiteral("NEVER")));
    EXPECT_FALSE(kv::inquiry::EscalatesNever(QStringLiteral("4 Hours")));
}

} // namespace
