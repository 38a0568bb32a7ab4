// Cell factories: every render kind on dataset rows and on records, with a
// fixed clock.

#include "gridtestutil.h"

#include <foundation/dateconvert.h>
#include <grid/gridcellfactory.h>
#include <grid/gridcelltext.h>
#include <grid/gridlayout.h>
#include <grid/gridrowsource.h>

#include <gtest/gtest.h>

using namespace kv::grid;
using gridtest::makeDataset;
using enum kv::data::TFieldType;

namespace {

// The moment every context in these tests reports as now. Past, today and future are judged
// against it, so the expected images do not depend on the day the tests run.
const QDateTime kNow(QDate(2026, 3, 10), QTime(14, 20, 0));

// US formats and locale are set explicitly, so expected texts such as 3/11/2026 9:00:00 AM do not
// change with the settings of the machine.
TGridContextPtr fixedContext()
{
    auto c = std::make_shared<TGridContext>();
    c->now = [] { return kNow; };
    c->format = kv::FormatSettings::us();
    c->locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return c;
}

// Turns one layout line into a factory. In "V=A;20;sysalert[8];1" the column is V, its caption A,
// its width 20 and its render kind sysalert with the argument 8. Bad arguments can throw from
// here, before there is any row.
std::unique_ptr<tGridItemFactory> factory(const char *line, TFactoryKinds kinds = TFactoryKinds::All)
{
    return makeGridFactory(parseLayoutLine(QString::fromUtf8(line)), kinds, fixedContext());
}

// The cell a factory made; a failure fails the test and gives an empty cell.
TGridCell made(TGridCellResult result)
{
    // ASSERT_TRUE cannot be used in a function that returns a value, so this check is not fatal
    // and the caller goes on with the empty cell.
    EXPECT_TRUE(result.ok()) << qPrintable(result.ok() ? QString() : result.failure().message);
    return std::move(result).valueOr(TGridCell{});
}

// The result for one dataset value in column V.
TGridCellResult dsResult(const char *line, const QVariant &value)
{
    // CreateItem is given no row number, so the dataset has to stand on its row first: Prepare
    // sees the columns, first() moves to the only row, and CreateItem then reads the value there.
    auto f = factory(line);
    auto ds = makeDataset({QStringLiteral("V")}, {{value}});
    f->Prepare(TRecordSetRows(ds));
    ds.first();
    return f->CreateItem(TRecordSetRows(ds));
}

// For values that should give a cell. Tests that expect a failure call dsResult and inspect the
// result themselves.
TGridCell dsCell(const char *line, const QVariant &value)
{
    return made(dsResult(line, value));
}

// The record path needs neither Prepare nor a row position, because the record itself is handed
// over. The type is passed separately since a null value does not tell which column type is meant.
TGridCell recCell(const char *line, const QVariant &value, kv::data::TFieldType type)
{
    auto rec = gridtest::record({{QStringLiteral("V"), type, value}});
    return made(factory(line)->CreateFrameworkItem(*rec));
}

// One value and the image index that both the dataset path and the record path must give; -1
// stands for no image.
struct ImageCase {
    const char *name;
    const char *line;
    QVariant value;
    int image;
};

} // namespace

// sysalert adds an offset to its argument, and the offsets do not follow numeric order: with 8,
// the value 0x8000 gives 8 + 0, 0x2000 gives 8 + 1 and 0x4000 gives 8 + 2, while the combinations
// take 11 to 14. The whole value has to match, so 0x2001 gives -1 although it contains 0x2000.
TEST(GridFactories, ImageKindsTable)
{
    // imageint counts its arguments from 1: value 1 picks the first, value 7 the seventh, 8 has no
    // entry and falls back to 0, and zero or less gives -1. imageint0 adds the value to its first
    // argument, so 3 with 10 gives 13. imagebool lists the image for false before the one for
    // true. imagedate compares calendar days, not moments: today at 00:00 counts as today although
    // it lies before the fixed 14:20.
    const ImageCase cases[] = {
        {"sysalert 0x8000", "V=A;20;sysalert[8];1", 0x8000, 8},
        {"sysalert 0x2000", "V=A;20;sysalert[8];1", 0x2000, 9},
        {"sysalert 0x4000", "V=A;20;sysalert[8];1", 0x4000, 10},
        {"sysalert 0xA000", "V=A;20;sysalert[8];1", 0xA000, 11},
        {"sysalert 0xC000", "V=A;20;sysalert[8];1", 0xC000, 12},
        {"sysalert 0x6000", "V=A;20;sysalert[8];1", 0x6000, 13},
        {"sysalert 0xE000", "V=A;20;sysalert[8];1", 0xE000, 14},
        {"sysalert other", "V=A;20;sysalert[8];1", 0x2001, -1},
        {"imageint 7", "V=A;20;imageint[1,2,3,4,5,6,0];1", 7, 0},
        {"imageint 1", "V=A;20;imageint[1,2,3,4,5,6,0];1", 1, 1},
        {"imageint 0", "V=A;20;imageint[1,2,3,4,5,6,0];1", 0, -1},
        {"imageint negative", "V=A;20;imageint[1,2,3,4,5,6,0];1", -3, -1},
        {"imageint missing entry", "V=A;20;imageint[1,2,3,4,5,6,0];1", 8, 0},
        {"imagebool true", "V=A;20;imagebool[-1,9];1", true, 9},
        {"imagebool false", "V=A;20;imagebool[-1,9];1", false, -1},
        {"imageint0", "V=A;20;imageint0[0];1", 3, 3},
        {"imageint0 extra args ignored", "V=A;20;imageint0[10,11,12];1", 3, 13},
        {"imagenonzero 5", "V=A;20;imagenonzero[0];1", 5, 0},
        {"imagenonzero 0", "V=A;20;imagenonzero[0];1", 0, -1},
        {"imagenonzero without number", "V=A;20;imagenonzero[x];1", 5, -1},
        {"imagedate yesterday 23:59", "V=A;20;imagedate[20,21,22];1", QDateTime(kNow.date().addDays(-1), QTime(23, 59)), 20},
        {"imagedate today 00:00", "V=A;20;imagedate[20,21,22];1", QDateTime(kNow.date(), QTime(0, 0)), 21},
        {"imagedate tomorrow", "V=A;20;imagedate[20,21,22];1", QDateTime(kNow.date().addDays(1), QTime(8, 0)), 22},
    };
    for (const ImageCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TGridCell ds = dsCell(c.line, c.value);
        EXPECT_TRUE(ds.isImage);
        EXPECT_EQ(ds.imageIndex, c.image);
        // A record column needs a declared type, which is derived from the value here. Anything
        // but a bool or a date-time is declared ftInteger, so a case with another kind of value
        // needs its own branch.
        const kv::data::TFieldType type = c.value.typeId() == QMetaType::Bool ? ftBoolean
            : c.value.typeId() == QMetaType::QDateTime                         ? ftDateTime
                                                                               : ftInteger;
        const TGridCell rec = recCell(c.line, c.value, type);
        EXPECT_TRUE(rec.isImage);
        EXPECT_EQ(rec.imageIndex, c.image);
    }
}

TEST(GridFactories, ImageDateWithoutDateShowsNone)
{
    // A null date is not treated as past, today or future, so none of the three images is chosen
    // on either path.
    EXPECT_EQ(dsCell("V=A;20;imagedate[20,21,22];1", QVariant()).imageIndex, -1);
    EXPECT_EQ(recCell("V=A;20;imagedate[20,21,22];1", QVariant(), ftDateTime).imageIndex, -1);
}

TEST(GridFactories, ImageIntOnARecordWithoutTheField)
{
    // imageint treats a missing field as the value 0: no image, and "0" as the sort text. Other
    // kinds differ; imagebool reports a failure for a missing field.
    auto rec = gridtest::record({{QStringLiteral("OTHER"), ftInteger, 1}});
    const TGridCell c = made(factory("V=A;20;imageint[1,2];1")->CreateFrameworkItem(*rec));
    EXPECT_EQ(c.imageIndex, -1);
    EXPECT_EQ(c.sortValue, QStringLiteral("0"));
}

TEST(GridFactories, IntegerArgumentsMustBeIntegers)
{
    // The exception comes while the factory is being made, not with the first cell. An empty
    // argument list fails for sysalert just as a letter does for imagebool.
    EXPECT_THROW(factory("V=A;20;imagebool[a,1];1"), kv::EConvertError);
    EXPECT_THROW(factory("V=A;20;sysalert[];1"), kv::EConvertError);
    EXPECT_NO_THROW(factory("V=A;20;imageint[a,b];1")); // kept as text
}

TEST(GridFactories, WhoWhatWhen)
{
    // The arguments are the first image, the column for who and the column for when; the state
    // comes from the line's own column. A filled who column wins and gives image 14 with that
    // text. Otherwise state S gives 15 for a future moment and 16 for a past one, and W gives 17
    // or 18, with the moment as text. So S at 13:20, an hour before the fixed clock, gives 14 + 2
    // = 16. The state is matched without regard to case, and any other state or a missing moment
    // gives an empty cell with -1.
    auto f = factory("STATE=Who/What/When;110;whowhatwhen[14,USERLOCKEDOPERID,WhenSched];1;7");
    struct Case {
        const char *name;
        QString who, state;
        QVariant when;
        QString text;
        int image;
    } cases[] = {
        {"opened by a user", QStringLiteral("JS"), QStringLiteral("S"), QVariant(), QStringLiteral("JS"), 14},
        {"scheduled tomorrow", QString(), QStringLiteral("S"), QDateTime(QDate(2026, 3, 11), QTime(9, 0)),
         QStringLiteral("3/11/2026 9:00:00 AM"), 15},
        {"scheduled an hour ago", QString(), QStringLiteral("s"), kNow.addSecs(-3600), QStringLiteral("3/10/2026 1:20:00 PM"), 16},
        {"waiting, future", QString(), QStringLiteral("W"), QDateTime(QDate(2026, 3, 12), QTime(0, 0)), QStringLiteral("3/12/2026"), 17},
        {"waiting, past", QString(), QStringLiteral("W"), kNow.addDays(-2), QStringLiteral("3/8/2026 2:20:00 PM"), 18},
        {"other state", QString(), QStringLiteral("V"), kNow, QString(), -1},
        {"no due moment", QString(), QStringLiteral("S"), QVariant(), QString(), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto ds = makeDataset({QStringLiteral("STATE"), QStringLiteral("USERLOCKEDOPERID"), QStringLiteral("WhenSched")},
                              {{c.state, c.who, c.when}});
        // One factory serves all the cases, so it is prepared again for each new dataset.
        f->Prepare(TRecordSetRows(ds));
        ds.first();
        TGridCell cell = made(f->CreateItem(TRecordSetRows(ds)));
        EXPECT_EQ(cell.value, c.text);
        EXPECT_EQ(cell.imageIndex, c.image);

        // The same three values as a record, which must give the same text and image as the
        // dataset row.
        auto rec = gridtest::record({{QStringLiteral("STATE"), ftWideString, c.state},
                                     {QStringLiteral("USERLOCKEDOPERID"), ftWideString, c.who},
                                     {QStringLiteral("WhenSched"), ftDateTime, c.when}});
        cell = made(f->CreateFrameworkItem(*rec));
        EXPECT_EQ(cell.value, c.text);
        EXPECT_EQ(cell.imageIndex, c.image);
    }
}

TEST(GridFactories, PlainCells)
{
    // Dataset: dates get their 14-digit key, anything else is left to the grid.
    TGridCell c = dsCell("V=A;20;String;1", QDateTime(QDate(2012, 12, 3), QTime(3, 39, 36)));
    // Year, month, day, hour, minute and second at fixed widths, so comparing the keys as text
    // puts the moments in time order.
    EXPECT_EQ(c.sortValue, QStringLiteral("20121203033936"));
    EXPECT_FALSE(c.isImage);
    c = dsCell("V=A;20;String;1", 10);
    EXPECT_EQ(c.value, QStringLiteral("10"));
    EXPECT_EQ(c.sortValue, QString());
    // Record: the text is its own sort text (10 sorts before 9).
    c = recCell("V=A;20;String;1", 10, ftInteger);
    EXPECT_EQ(c.value, QStringLiteral("10"));
    EXPECT_EQ(c.sortValue, QStringLiteral("10"));
    // A record without the field gives an empty cell, no failure.
    auto rec = gridtest::record({{QStringLiteral("OTHER"), ftInteger, 1}});
    c = made(factory("V=A;20;String;1")->CreateFrameworkItem(*rec));
    EXPECT_TRUE(c.value.isEmpty());
}

TEST(GridFactories, MissingColumnsAndBadValuesComeBackAsFailuresOfTheirKind)
{
    auto f = factory("NOPE=A;20;imagebool[0,1];1");
    auto ds = makeDataset({QStringLiteral("V")}, {{1}});
    // Prepare accepts a dataset that lacks the column; the failure only arrives with the cell
    // result.
    f->Prepare(TRecordSetRows(ds));
    ds.first();
    const TGridCellResult noColumn = f->CreateItem(TRecordSetRows(ds));
    ASSERT_FALSE(noColumn.ok());
    EXPECT_EQ(noColumn.errorKind(), kv::ErrorKind::NotFound);
    EXPECT_EQ(noColumn.failure().message, QStringLiteral("Field 'NOPE' not found"));
    auto rec = gridtest::record({{QStringLiteral("V"), ftInteger, 1}});
    const TGridCellResult noField = f->CreateFrameworkItem(*rec);
    ASSERT_FALSE(noField.ok());
    EXPECT_EQ(noField.errorKind(), kv::ErrorKind::NotFound);
    // This is the text TestRecord throws for an unknown field. The factory catches the exception
    // and returns it as a NotFound failure.
    EXPECT_EQ(noField.error(), QStringLiteral("Unsupported field"));
    // A text that is not an integer in an integer kind.
    const TGridCellResult notInteger = dsResult("V=A;20;imageint0[0];1", QStringLiteral("abc"));
    ASSERT_FALSE(notInteger.ok());
    EXPECT_EQ(notInteger.errorKind(), kv::ErrorKind::InvalidInput);
    EXPECT_EQ(notInteger.failure().message, QStringLiteral("'abc' is not a valid integer value"));
    // whowhatwhen reads three columns: any one missing is a failure.
    auto who = factory("STATE=W;110;whowhatwhen[14,USERLOCKEDOPERID,WhenSched];1");
    // The who column is empty and the state is S, so the cell depends on the moment that the
    // dataset lacks.
    auto partial = makeDataset({QStringLiteral("STATE"), QStringLiteral("USERLOCKEDOPERID")}, {{QStringLiteral("S"), QString()}});
    who->Prepare(TRecordSetRows(partial));
    partial.first();
    const TGridCellResult noWhen = who->CreateItem(TRecordSetRows(partial));
    ASSERT_FALSE(noWhen.ok());
    EXPECT_EQ(noWhen.failure().message, QStringLiteral("Field 'WhenSched' not found"));
}

TEST(GridFactories, Currency)
{
    const TGridCell c = dsCell("V=Amount;60;currency[2];1", 1234.5);
    EXPECT_EQ(c.value, QStringLiteral("$1,234.50"));
    // The sort text is the amount padded on the left to 25 characters, here 16 blanks before the 9
    // characters of $1,234.50. Shorter amounts therefore sort first: $9.00 comes before $10.00,
    // which plain text order would reverse.
    EXPECT_EQ(c.sortValue, QString(25 - c.value.size(), QLatin1Char(' ')) + c.value);
    // A number held as text is converted too, and precision 0 leaves out the decimals.
    EXPECT_EQ(recCell("V=Amount;60;currency[0];1", QStringLiteral("12"), ftWideString).value, QStringLiteral("$12"));
    // Empty text is refused like any other text that is not a number, rather than shown as zero
    // money.
    for (const QString &bad : {QStringLiteral(""), QStringLiteral("abc")}) {
        const TGridCellResult r = dsResult("V=Amount;60;currency[2];1", bad);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.errorKind(), kv::ErrorKind::InvalidInput);
    }
    // Precision not a number: 2.
    EXPECT_EQ(dsCell("V=Amount;60;currency[x];1", 1.0).value, QStringLiteral("$1.00"));
}

TEST(GridFactories, ApplyingALayoutKnowsOnlyTheImageKinds)
{
    // With ImageKindsOnly the currency kind is not recognised, so the cell falls back to the plain
    // text 1234.5 without currency sign, grouping or fixed decimals.
    const TGridLayoutLine money = parseLayoutLine(QStringLiteral("V=Amount;60;currency[2];1"));
    auto later = makeGridFactory(money, TFactoryKinds::ImageKindsOnly, fixedContext());
    auto ds = makeDataset({QStringLiteral("V")}, {{1234.5}});
    later->Prepare(TRecordSetRows(ds));
    ds.first();
    EXPECT_EQ(made(later->CreateItem(TRecordSetRows(ds))).value, QStringLiteral("1234.5"));
    // imagenonzero is left out of ImageKindsOnly as well, in spite of its name, and gives a plain
    // cell. The dataset still stands on the row selected above, so first() is not called again.
    const TGridLayoutLine nonzero = parseLayoutLine(QStringLiteral("V=N;20;imagenonzero[3];1"));
    auto plain = makeGridFactory(nonzero, TFactoryKinds::ImageKindsOnly, fixedContext());
    plain->Prepare(TRecordSetRows(ds));
    EXPECT_FALSE(made(plain->CreateItem(TRecordSetRows(ds))).isImage);
}

TEST(GridFactories, DisplayTextsFollowTheUsersFormats)
{
    const kv::FormatSettings german = kv::FormatSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));
    const kv::FormatSettings us = kv::FormatSettings::us();
    const QDateTime moment(QDate(2012, 12, 3), QTime(3, 39, 36));
    // Only the date format and the decimal mark vary between the two columns. Numbers get no
    // thousands separator, True and False stay English, and a whole double loses its decimals. The
    // null case is typed as double, so it shows that a null gives empty text and not 0.
    struct Case {
        const char *name;
        QVariant value;
        const char *german;
        const char *us;
    } cases[] = {
        {"date-time", moment, "03.12.12 03:39:36", "12/3/2012 3:39:36 AM"},
        {"midnight shows the date only", QDateTime(QDate(2012, 12, 3), QTime(0, 0)), "03.12.12", "12/3/2012"},
        {"date", QDate(2012, 12, 3), "03.12.12", "12/3/2012"},
        {"decimal", 1234.5, "1234,5", "1234.5"},
        {"small decimal with exponent", 1.5e-7, "1,5E-7", "1.5E-7"},
        {"whole double", 3.0, "3", "3"},
        {"yes", true, "True", "True"},
        {"no", false, "False", "False"},
        {"integer", 42, "42", "42"},
        {"text", QStringLiteral("a.b"), "a.b", "a.b"},
        {"null", QVariant(QMetaType::fromType<double>()), "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(displayText(c.value, german), QString::fromUtf8(c.german));
        EXPECT_EQ(displayText(c.value, us), QString::fromUtf8(c.us));
    }
}

TEST(GridFactories, PlainCellsUnderAGermanLocale)
{
    // Built by hand because fixedContext fixes the US settings; the clock is the same.
    auto context = std::make_shared<TGridContext>();
    context->now = [] { return kNow; };
    context->format = kv::FormatSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));
    context->locale = QLocale(QLocale::German, QLocale::Germany);
    const auto plain = makeGridFactory(parseLayoutLine(QStringLiteral("V=A;20;String;1")), TFactoryKinds::All, context);
    const auto dated = makeGridFactory(parseLayoutLine(QStringLiteral("V=A;20;imagedate[1,2,3];1")), TFactoryKinds::All, context);
    const QDateTime moment(QDate(2012, 12, 3), QTime(3, 39, 36));
    struct Case {
        const char *name;
        // A reference to a factory owned by plain or dated above, which must outlive the table.
        const tGridItemFactory &factory;
        QVariant value;
        kv::data::TFieldType type;
        const char *text;
    } cases[] = {
        {"plain date-time", *plain, moment, ftDateTime, "03.12.12 03:39:36"},
        {"plain decimal", *plain, 2.25, ftFloat, "2,25"},
        {"plain yes/no", *plain, true, ftBoolean, "True"},
        {"imagedate text", *dated, moment, ftDateTime, "03.12.12 03:39:36"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto ds = makeDataset({QStringLiteral("V")}, {{c.value}});
        // Prepare is not const, while the table holds const references. The cast is valid because
        // the factories themselves were not created as const objects.
        const_cast<tGridItemFactory &>(c.factory).Prepare(TRecordSetRows(ds));
        ds.first();
        EXPECT_EQ(made(c.factory.CreateItem(TRecordSetRows(ds))).value, QString::fromUtf8(c.text)) << "dataset";
        auto rec = gridtest::record({{QStringLiteral("V"), c.type, c.value}});
        EXPECT_EQ(made(c.factory.CreateFrameworkItem(*rec)).value, QString::fromUtf8(c.text)) << "record";
    }
    // Money in the locale's currency format.
    const auto money = makeGridFactory(parseLayoutLine(QStringLiteral("V=A;60;currency[2];1")), TFactoryKinds::All, context);
    auto ds = makeDataset({QStringLiteral("V")}, {{1234.5}});
    money->Prepare(TRecordSetRows(ds));
    ds.first();
    // The expected text is computed by QLocale, so the place of the currency sign and the kind of
    // space before it need not be spelled out. The check after it fixes the digits: a point for
    // thousands, a comma for decimals.
    EXPECT_EQ(made(money->CreateItem(TRecordSetRows(ds))).value,
              QLocale(QLocale::German, QLocale::Germany).toCurrencyString(1234.5, QString(), 2));
    EXPECT_TRUE(made(money->CreateItem(TRecordSetRows(ds))).value.startsWith(QStringLiteral("1.234,50")));
}
