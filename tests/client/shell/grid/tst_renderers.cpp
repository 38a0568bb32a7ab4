// The cell-renderer registry and the renderers' display rules, with a fixed
// clock and pictures recorded instead of drawn.

#include "gridtestutil.h"

#include <grid/viewcellimages.h>
#include <grid/viewcellrender.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace kv::grid;
using enum kv::data::TFieldType;

namespace {

// The expected texts and pictures below are worked out from this moment. A schedule of 10:50 the
// same day is 3 hours 30 minutes overdue, and any time on 3/11 is still ahead.
const QDateTime kNow(QDate(2026, 3, 10), QTime(14, 20, 0));

// Only Draw is replaced, so a renderer runs its own choice of list, index and position, and the
// test sees that choice as data instead of comparing pixels.
class RecordingImages : public TdmViewCellImages {
public:
    void Draw(QPainter &, TCellImageList list, int index, QPoint at) const override
    {
        drawn.push_back({list, index, at});
    }
    struct Call {
        TCellImageList list;
        int index;
        QPoint at;
        bool operator==(const Call &o) const { return list == o.list && index == o.index && at == o.at; }
    };
    // Mutable because Draw is const in the base class. Entries stay in drawing order, which
    // matters when one cell gets several pictures.
    mutable std::vector<Call> drawn;
};

class Renderers : public ::testing::Test {
protected:
    // The registry is shared by the whole process and refuses a name that is already taken, so it
    // is emptied before the standard renderers are registered. The context points at this
    // fixture's recorder, and TearDown empties the registry again before that recorder is
    // destroyed.
    void SetUp() override
    {
        ClearCellRenderRegistry();
        auto c = std::make_shared<TCellRenderContext>();
        c->now = [] { return kNow; };
        c->format = kv::FormatSettings::us();
        c->locale = QLocale(QLocale::English, QLocale::UnitedStates);
        c->images = &images;
        context = c;
        RegisterStandardCellRenders(context);
    }
    void TearDown() override { ClearCellRenderRegistry(); }

    kv::data::TPDField field(const QVariant &v)
    {
        kv::data::TPDField f;
        f.InitValue(v, true);
        return f;
    }
    // Paints one value through the renderer registered under the name and returns only the
    // pictures of this call. The image is there because QPainter needs a device to be active on;
    // its pixels are not looked at. An unknown name, or a renderer that cannot paint, fails the
    // expectation and returns an empty list.
    std::vector<RecordingImages::Call> paint(const char *name, const QVariant &v, QRect cell = QRect(0, 0, 40, 16),
                                             kv::data::IInterfacePtr row = nullptr)
    {
        images.drawn.clear();
        QImage img(100, 20, QImage::Format_ARGB32);
        QPainter p(&img);
        auto r = std::dynamic_pointer_cast<ICellPaintRender>(FindCellRender(QString::fromLatin1(name)));
        EXPECT_TRUE(r) << name;
        if (r)
            r->Paint(field(v), row, p, cell);
        return images.drawn;
    }
    QString text(const char *name, const QVariant &v, kv::data::IInterfacePtr row = nullptr)
    {
        auto r = std::dynamic_pointer_cast<ICellTextRender>(FindCellRender(QString::fromLatin1(name)));
        EXPECT_TRUE(r) << name;
        // A marker no renderer would produce. It tells a renderer that set an empty text from one
        // that left its output untouched.
        QString out = QStringLiteral("unset");
        if (r)
            r->GetText(field(v), row, out);
        return out;
    }

    RecordingImages images;
    TCellRenderContextPtr context;
};

} // namespace

TEST_F(Renderers, RegistryNamesAndLookups)
{
    // The order of the list is part of the check, not just the set of names.
    EXPECT_EQ(RegisteredCellRenders(),
              (QStringList{"String", "LongString", "Date", "InquirySysFlag", "DateDetails", "InquiryWhen", "DateTime",
                           "UserFlag", "BooleanCheckRender", "InquiryRequired", "BugTypeFlag", "EMailAttachments"}));
    // Lookup ignores case and hands back the same shared object, while two names that both show
    // text still have separate renderers.
    EXPECT_EQ(FindCellRender(QStringLiteral("string")), FindCellRender(QStringLiteral("String")));
    EXPECT_NE(FindCellRender(QStringLiteral("String")), FindCellRender(QStringLiteral("LongString")));
    // Only the full name matches: "BooleanCheckRender" is registered, but its beginning alone
    // finds nothing.
    EXPECT_FALSE(FindCellRender(QStringLiteral("BooleanCheck")));
    EXPECT_FALSE(FindCellRender(QStringLiteral("DueDate")));
    try {
        // The duplicate check ignores case as the lookup does, and the message repeats the name as
        // this caller spelled it, not as it was first registered.
        RegisterCellRender(QStringLiteral("STRING"), std::make_shared<TStringRender>(context));
        FAIL();
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The \"STRING\" view cell render is already registered"));
    }
    // Widths are registered by name in the same way: case is ignored, a second width for a name
    // throws, and a name without a width answers 0. The 24 equals the width of the pictures in the
    // InquiryWhen list.
    EXPECT_EQ(CellBitmapWidth(QStringLiteral("inquirywhen")), 24);
    EXPECT_EQ(CellBitmapWidth(QStringLiteral("String")), 0);
    EXPECT_THROW(RegisterCellBitmapWidth(QStringLiteral("INQUIRYWHEN"), 5), kv::Exception);
}

TEST_F(Renderers, TextRenderers)
{
    const QDateTime dt(QDate(2012, 12, 3), QTime(3, 39, 36));
    // Covers a typed null and a variant with no type at all; both must give an empty text. A
    // date-time at midnight loses its time part, so 12/3/2012 0:00 shows as the date alone, while
    // 3:39:36 keeps its seconds in DateTime but not in DateDetails.
    struct Case {
        const char *name;
        const char *render;
        QVariant value;
        QString text;
    } cases[] = {
        {"string", "String", QStringLiteral("abc"), QStringLiteral("abc")},
        {"string null", "String", QVariant(QMetaType(QMetaType::QString)), QString()},
        {"string unassigned", "LongString", QVariant(), QString()},
        {"date", "Date", dt, QStringLiteral("12/3/2012")},
        {"date time", "DateTime", dt, QStringLiteral("12/3/2012 3:39:36 AM")},
        {"date time at midnight", "DateTime", QDateTime(QDate(2012, 12, 3), QTime(0, 0)), QStringLiteral("12/3/2012")},
        {"date details", "DateDetails", dt, QStringLiteral("12/3/2012 - 3:39 AM")},
        {"date details null", "DateDetails", QVariant(QMetaType(QMetaType::QDateTime)), QString()},
        // The plain renderer shows any value as every grid does: in the user's formats.
        {"string of a date-time", "String", dt, QStringLiteral("12/3/2012 3:39:36 AM")},
        {"string of a decimal", "String", 2.5, QStringLiteral("2.5")},
        {"string of a yes/no", "String", true, QStringLiteral("True")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(c.render, c.value), c.text);
    }
    auto hint = std::dynamic_pointer_cast<ICellHintRender>(FindCellRender(QStringLiteral("DateDetails")));
    QString h;
    hint->GetHint(field(dt), nullptr, h);
    // Only the ending is compared: 3 December 2012 was a Monday, and the weekday stands on its own
    // line after a CR LF.
    EXPECT_TRUE(h.endsWith(QStringLiteral("\r\nMonday"))) << h.toStdString();
    // The string still holds the previous hint, so an empty result proves that GetHint clears its
    // output when there is no value.
    hint->GetHint(field(QVariant()), nullptr, h);
    EXPECT_TRUE(h.isEmpty());
}

TEST_F(Renderers, TextRenderersUnderAGermanLocale)
{
    // SetUp has already registered the US set, and registering the same names again would throw,
    // so the registry is emptied first.
    ClearCellRenderRegistry();
    auto c = std::make_shared<TCellRenderContext>();
    c->format = kv::FormatSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));
    c->locale = QLocale(QLocale::German, QLocale::Germany);
    c->images = &images;
    RegisterStandardCellRenders(c);
    const QDateTime dt(QDate(2012, 12, 3), QTime(3, 39, 36));
    EXPECT_EQ(text("String", dt), QStringLiteral("03.12.12 03:39:36"));
    EXPECT_EQ(text("String", 2.5), QStringLiteral("2,5"));
    // Dates and decimals follow the locale, but a yes/no value keeps its English word.
    EXPECT_EQ(text("String", false), QStringLiteral("False"));
    EXPECT_EQ(text("Date", dt), QStringLiteral("03.12.12"));
    EXPECT_EQ(text("DateTime", dt), QStringLiteral("03.12.12 03:39:36"));
}

TEST_F(Renderers, InquiryWhenTextAndPicture)
{
    // The renderer decides from neighbouring fields of the record as well as from its own value,
    // so each case builds a whole row with lock, locker, state and schedule.
    auto row = [](QVariant locked, QString who, QString state, QVariant sched) {
        return gridtest::record({{QStringLiteral("STATE"), ftWideString, state},
                                 {QStringLiteral("UserLocked"), ftInteger, locked},
                                 {QStringLiteral("UserLockedOperId"), ftWideString, who},
                                 {QStringLiteral("WhenSched"), ftDateTime, sched}});
    };
    // Cast to the concrete class because PictureOf is called directly here, without painting.
    auto when = std::dynamic_pointer_cast<TInquiryWhen>(FindCellRender(QStringLiteral("InquiryWhen")));
    // A lock wins over state and schedule: the first row has state S, yet shows the locker's id
    // and picture 4. For S, a time ahead gives the date and time with picture 0, and a past one
    // the overdue text with picture 1; the lower-case "s" must behave the same. For W, the date
    // alone is shown and the picture tells past (3) from future (2). A picture of -1 means there
    // is none.
    struct Case {
        const char *name;
        kv::data::IInterfacePtr row;
        QString state;
        QString text;
        int picture;
    } cases[] = {
        {"locked", row(5, QStringLiteral("JS"), QStringLiteral("S"), kNow), QStringLiteral("S"), QStringLiteral("JS"), 4},
        {"scheduled tomorrow", row(0, {}, QStringLiteral("S"), QDateTime(kNow.date().addDays(1), QTime(9, 0))),
         QStringLiteral("S"), QStringLiteral("3/11/2026 9:00 AM"), 0},
        {"overdue", row(0, {}, QStringLiteral("s"), QDateTime(kNow.date(), QTime(10, 50))), QStringLiteral("s"),
         QStringLiteral("OverDue: 3 Hours 30 Minutes"), 1},
        {"waiting since yesterday", row(0, {}, QStringLiteral("W"), kNow.addDays(-1)), QStringLiteral("W"),
         QStringLiteral("3/9/2026"), 3},
        {"waiting until tomorrow", row(0, {}, QStringLiteral("W"), kNow.addDays(1)), QStringLiteral("W"),
         QStringLiteral("3/11/2026"), 2},
        {"V state", row(0, {}, QStringLiteral("V"), kNow), QStringLiteral("V"), QStringLiteral("3/10/2026"), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString t;
        when->GetText(field(c.state), c.row, t);
        EXPECT_EQ(t, c.text);
        EXPECT_EQ(when->PictureOf(field(c.state), c.row), c.picture);
    }
    // A month counts as an average 30.4375 days, not a calendar month. From 40 days, one month
    // leaves 9.5625 days, which is 9 days and 13.5 hours, hence 13 hours 30 minutes. The unit
    // names stay plural even for 1.
    EXPECT_EQ(overdueText(kNow.addDays(-40), kNow), QStringLiteral("OverDue: 1 Months 9 Days 13 Hours 30 Minutes"));
}

TEST_F(Renderers, PaintRenderers)
{
    using L = TCellImageList;
    using C = RecordingImages::Call;
    const QPoint mid(12, 0); // (40 - 16) / 2
    // 0xA000 is 0x8000 plus 0x2000, so two flags are set and two pictures are drawn at the same
    // point, picture 1 first and picture 0 over it. The bit between them, 0x4000, has no picture,
    // and a text that is not a number draws nothing.
    EXPECT_EQ(paint("InquirySysFlag", 0xA000), (std::vector<C>{{L::SysFlags, 1, mid}, {L::SysFlags, 0, mid}}));
    EXPECT_TRUE(paint("InquirySysFlag", 0x4000).empty());
    EXPECT_TRUE(paint("InquirySysFlag", QStringLiteral("x")).empty());
    // The value is the index into the list. UserFlags holds 7 pictures, 0 to 6, so 9 is out of
    // range and must draw nothing.
    EXPECT_TRUE(paint("UserFlag", 9).empty());
    EXPECT_EQ(paint("UserFlag", 3), (std::vector<C>{{L::UserFlags, 3, mid}}));
    // The number 1 does not count as true here; only a real boolean gets the picture.
    EXPECT_TRUE(paint("EMailAttachments", 1).empty());
    EXPECT_EQ(paint("EMailAttachments", true), (std::vector<C>{{L::Misc, 1, mid}}));
    EXPECT_EQ(paint("BooleanCheckRender", true), (std::vector<C>{{L::Misc, 0, mid}}));
    EXPECT_TRUE(paint("BooleanCheckRender", false).empty());
    // A value of 0 means no picture, although the Misc list does have a picture 0, the one
    // BooleanCheckRender uses.
    EXPECT_EQ(paint("InquiryRequired", 2), (std::vector<C>{{L::Misc, 2, mid}}));
    EXPECT_TRUE(paint("InquiryRequired", 0).empty());
    EXPECT_EQ(paint("BugTypeFlag", 4), (std::vector<C>{{L::Bugs, 4, mid}}));
    // A cell no wider than 16 pixels draws at its left edge.
    EXPECT_EQ(paint("UserFlag", 1, QRect(30, 2, 12, 16)), (std::vector<C>{{L::UserFlags, 1, QPoint(30, 2)}}));
}

TEST(ViewCellImages, ListsHaveTheirPictures)
{
    // This is the application's own picture set, not the recorder. The counts must cover the
    // indexes the renderers can ask for, such as 0 to 4 for InquiryWhen.
    const TdmViewCellImages &images = dmViewCellImages();
    EXPECT_EQ(images.Count(TCellImageList::UserFlags), 7);
    EXPECT_EQ(images.Count(TCellImageList::SysFlags), 2);
    EXPECT_EQ(images.Count(TCellImageList::Bugs), 6);
    EXPECT_EQ(images.Count(TCellImageList::InquiryWhen), 5);
    EXPECT_EQ(images.Count(TCellImageList::Misc), 3);
    EXPECT_EQ(images.Image(TCellImageList::InquiryWhen, 0).width(), 24);
    // Index 3 is one past the last Misc picture; it must give a null image.
    EXPECT_TRUE(images.Image(TCellImageList::Misc, 3).isNull());
}

int main(int argc, char **argv)
{
    // Test discovery runs the binary without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The constructor picks the platform plugin, so the variable has to be set before this line.
    QGuiApplication app(argc, argv); // the pictures draw text
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
