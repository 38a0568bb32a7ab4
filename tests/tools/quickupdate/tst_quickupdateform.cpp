// The wizard on the offscreen platform: welcome, the list, the update, the
// summary, and Finish.
#include "updatefixture.h"

#include <quickupdate/quickupdateform.h>

#include <prompter/scriptedprompter.h>
#include <toolsfixture.h>

#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

using namespace kvtest::update;

namespace {
// Adds nothing to the base fixture; the name of its own gives these tests a separate suite.
class QuickUpdateForm : public QuickUpdateTest {};
} // namespace

TEST_F(QuickUpdateForm, WelcomeNextUpdatesAndFinishes)
{
    // January is older than the listed date of 1 February, so the reports are planned.
    writeServerFile(QStringLiteral("KvReports.dat"), "old", QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
    publish({{QStringLiteral("reports"), QStringLiteral("SERVERDIR"), QStringLiteral("filedate"), QStringLiteral("KvReports.dat"),
              "new", {}, dayText(QDateTime(QDate(2026, 2, 1), QTime(9, 0))), {}, QStringLiteral("<b>Reports</b> corrected")}},
            QString(), &publisher());
    auto update = makeUpdate();
    kv::prompt::ScriptedPrompter prompter;
    // Declared after update and prompter, so the form is destroyed before the objects it was
    // given.
    kv::quickupdate::TForm1 form(*update, *downloader, prompter, launcher, {});
    form.setStartDelay(0);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quenlix Kelvaro 5.0 - Quick Update"));
    EXPECT_EQ(form.currentPage(), QStringLiteral("tsWelcome"));
    kvtest::writeGallery(&form, QStringLiteral("KvQuickUpdate"), QStringLiteral("TForm1"));
    QTest::mouseClick(form.nextButton(), Qt::LeftButton);
    // The wizard works through the event loop, which qWait() keeps running. The wait lasts about
    // 200 times 25 ms, or 5 seconds, and ends early at a prompt, since that means something
    // failed.
    for (int i = 0; i < 200 && form.currentPage() != QLatin1String("tsUpdateComplete") && prompter.prompts().isEmpty(); ++i)
        QTest::qWait(25);
    // Checked before the page, so that a failure shows the wizard's own message.
    ASSERT_TRUE(prompter.prompts().isEmpty()) << kvtest::lastText(prompter).toStdString();
    ASSERT_EQ(form.currentPage(), QStringLiteral("tsUpdateComplete"));
    EXPECT_EQ(readServerFile(QStringLiteral("KvReports.dat")), "new");
    EXPECT_FALSE(form.nextButton()->isVisible());
    EXPECT_EQ(form.cancelButton()->text(), QStringLiteral("Finish"));
    // The plain text has lost the bold tags of the description, which shows that the page rendered
    // them as markup.
    EXPECT_TRUE(form.summaryView()->toPlainText().contains(QStringLiteral("Reports corrected")));
    QTest::mouseClick(form.cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("/KvClient.INI")));
}

TEST_F(QuickUpdateForm, AnUpToDateFolderNeedsNoUpdate)
{
    // An empty list is still signed, so it is accepted and simply has nothing to offer.
    publish({}, QString(), &publisher());
    auto update = makeUpdate();
    kv::prompt::ScriptedPrompter prompter;
    kv::quickupdate::TForm1 form(*update, *downloader, prompter, launcher, {});
    form.setStartDelay(0);
    form.show();
    form.btnNextClick();
    // Prompts are not watched here; an error would use up the 5 seconds and then fail the page
    // check.
    for (int i = 0; i < 200 && form.currentPage() != QLatin1String("tsNoUpdateNeeded"); ++i)
        QTest::qWait(25);
    EXPECT_EQ(form.currentPage(), QStringLiteral("tsNoUpdateNeeded"));
    EXPECT_EQ(form.cancelButton()->text(), QStringLiteral("Finish"));
}

TEST_F(QuickUpdateForm, ARefusedUpdateIsToldAndWaitsForCancel)
{
    // The null key publishes the list unsigned, so the wizard fails at its first download.
    publish({}, QString(), nullptr);
    auto update = makeUpdate();
    kv::prompt::ScriptedPrompter prompter;
    kv::quickupdate::TForm1 form(*update, *downloader, prompter, launcher, {});
    form.setStartDelay(0);
    form.show();
    form.btnNextClick();
    for (int i = 0; i < 200 && prompter.prompts().isEmpty(); ++i)
        QTest::qWait(25);
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_TRUE(kvtest::lastText(prompter).contains(QStringLiteral("not signed"))) << kvtest::lastText(prompter).toStdString();
    // After the message the wizard stays on the page where it failed and remains open, neither
    // moving on to the update nor closing by itself.
    EXPECT_EQ(form.currentPage(), QStringLiteral("tsGetControl"));
    EXPECT_TRUE(form.isVisible());
}
