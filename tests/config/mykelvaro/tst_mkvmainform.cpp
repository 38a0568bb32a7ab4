// The "My Kelvaro" configuration page on both engines: a new installation
// shows every panel on, every count at 5 and both graphs, and saving stores
// exactly that; an unknown count shows and saves as 5; switches are written
// "-1"/"0"; UseMyKelvaro is kept; reached from another page, Save returns
// there.

#include <configfixture.h>

#include <config/core/pagenames.h>
#include <config/mykelvaro/mkvmainform.h>

#include <QRegularExpression>

using namespace kv::config;
using kvtest::config::ConfigTest;

namespace {

// Opens the page and reads the saved group straight from the database, so the checks do not rely
// on what the page or the settings hold in memory.
class MyKelvaroPage : public ConfigTest {
protected:
    // The hub is shown first so that Save has a page to return to. The cast yields null if another
    // page is current, which is why callers assert the result.
    TMyKelvaroMainForm *open()
    {
        f->host().ShowPage(pages::hub(), false);
        f->host().ShowPage(pages::myKelvaro(), true);
        return qobject_cast<TMyKelvaroMainForm *>(f->host().currentPage());
    }
    QString stored()
    {
        return f->scalar(QStringLiteral("SELECT DATA FROM GlobalSettings WHERE UPPER(DATAKEY) = 'MYKELVARO'")).toString();
    }
    // Finds a key in the stored lines, ignoring case. Only the first "=" separates key and value,
    // so a value may contain more of them. The marker "<absent>" keeps a missing key apart from an
    // empty value.
    QString value(const QString &key)
    {
        for (const QString &line : stored().split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
            if (line.section(QLatin1Char('='), 0, 0).compare(key, Qt::CaseInsensitive) == 0)
                return line.section(QLatin1Char('='), 1);
        return QStringLiteral("<absent>");
    }
};

TEST_P(MyKelvaroPage, ANewInstallationShowsEverythingOnAndSavesIt)
{
    // Only the feature switch is stored, so all that the page shows below is a default.
    f->setGroup(QStringLiteral("MYKELVARO"), QStringLiteral("UseMyKelvaro=True"));
    auto *page = open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("  My Kelvaro Settings"));
    // Walks the page's own field list, so a check box added later is tested as well.
    for (const FormField &field : page->fields())
        if (field.type == FieldType::Check)
            EXPECT_TRUE(page->checked(field.name)) << field.name.toStdString();
    // Count boxes are compared by position: index 0 is the choice 5, as the saved HotTipsCount
    // shows.
    for (const auto &[name, key] : TMyKelvaroMainForm::countFields())
        EXPECT_EQ(page->index(name), 0) << name.toStdString();
    EXPECT_EQ(page->index(QStringLiteral("rgRightGraphs")), 0);
    f->host().btnNextClick();
    EXPECT_EQ(value(QStringLiteral("InqDeptCount")), QStringLiteral("-1"));
    EXPECT_EQ(value(QStringLiteral("ShowReminders")), QStringLiteral("-1"));
    EXPECT_EQ(value(QStringLiteral("HotTipsCount")), QStringLiteral("5"));
    EXPECT_EQ(value(QStringLiteral("RightGraphs")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("UseMyKelvaro")), QStringLiteral("True")) << "the feature switch is kept";
    EXPECT_EQ(f->host().currentClassName(), pages::hub()) << "Save returns to the page it came from";
}

TEST_P(MyKelvaroPage, StoredValuesShowAndChangesAreWritten)
{
    // Mixes a switch that is off, a count that is not a choice, one that is (30, at index 4) and a
    // graph choice; ViewLinks is left out and must show as on.
    f->setGroup(QStringLiteral("MYKELVARO"),
                QStringLiteral("UseMyKelvaro=False\r\nBBSList=0\r\nHotTipsCount=25\r\nInqLastStartedCount=30\r\nRightGraphs=2\r\n"));
    auto *page = open();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->checked(QStringLiteral("ckBBSList")));
    EXPECT_TRUE(page->checked(QStringLiteral("ckViewLinks")));
    EXPECT_EQ(page->index(QStringLiteral("cbHotTipsCount")), 0) << "25 is not a choice: shown as 5";
    EXPECT_EQ(page->index(QStringLiteral("cbInqLastStartedCount")), 4);
    EXPECT_EQ(page->index(QStringLiteral("rgRightGraphs")), 2);
    page->setChecked(QStringLiteral("ckShowReminders"), false);
    page->setChecked(QStringLiteral("ckBBSList"), true);
    // Takes the position in the list, not the count: index 5 is saved as 50.
    page->setValue(QStringLiteral("cbInqLastFinishedCount"), 5);
    page->setValue(QStringLiteral("rgRightGraphs"), 1);
    f->host().btnNextClick();
    EXPECT_EQ(value(QStringLiteral("ShowReminders")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("BBSList")), QStringLiteral("-1"));
    // This box was not touched, yet the stored 25 is replaced, because Save writes what the page
    // shows.
    EXPECT_EQ(value(QStringLiteral("HotTipsCount")), QStringLiteral("5"));
    EXPECT_EQ(value(QStringLiteral("InqLastStartedCount")), QStringLiteral("30"));
    EXPECT_EQ(value(QStringLiteral("InqLastFinishedCount")), QStringLiteral("50"));
    EXPECT_EQ(value(QStringLiteral("RightGraphs")), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("UseMyKelvaro")), QStringLiteral("False"));
}

// The stored "-1" differs from the "0" that Save would write for the cleared box, so an unwanted
// write would be noticed.
TEST_P(MyKelvaroPage, CancelWritesNothing)
{
    f->setGroup(QStringLiteral("MYKELVARO"), QStringLiteral("UseMyKelvaro=True\r\nHotTips=-1"));
    auto *page = open();
    ASSERT_NE(page, nullptr);
    page->setChecked(QStringLiteral("ckHotTips"), false);
    f->host().btnPrevClick();
    EXPECT_EQ(value(QStringLiteral("HotTips")), QStringLiteral("-1"));
}

INSTANTIATE_TEST_SUITE_P(Engines, MyKelvaroPage, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

} // namespace
