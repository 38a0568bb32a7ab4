// The patcher's window offscreen: the welcome page, a run through Execute to
// "Patch Completed", and the automatic run that closes the window.
#include <dbpatch/patchform.h>

#include <newdb/newdatabase.h>

#include <dbfixture.h>
#include <testsupport.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::dbpatch;

namespace {

// Gives each test a fresh SQLite database with the full schema less one view, so the patcher has
// exactly one repair to find. The tests hand the patcher just the data link file and the
// definition, and drive it in three ways: through the form's buttons, by calling the controller,
// and as a separate process. The outcome is read from the controller's page, marks and signals, or
// by querying the repaired view.
class PatchFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto made = kvtest::TestDatabase::create(kvtest::Engine::SQLite);
        ASSERT_TRUE(made);
        testDb = std::move(*made);
        auto c = testDb->connect();
        ASSERT_TRUE(c);
        newdb::NewDatabaseOptions options;
        options.supervisorPassword = QStringLiteral("first-Pass");
        ASSERT_TRUE(newdb::createSchema(**c, options));
        // This drop is what later shows up as the single patch line "Add view VIEWBUGS".
        ASSERT_TRUE((*c)->execute(QStringLiteral("DROP VIEW VIEWBUGS")));
        udl = testDb->writeUdl();
    }

    void grab(QWidget &w, const QString &file)
    {
        // Pictures go beside the test binary, not into the current folder. mkpath also succeeds
        // when the folder is already there.
        const QString dir = kvtest::binaryDir() + QStringLiteral("/gallery");
        QDir().mkpath(dir);
        EXPECT_TRUE(w.grab().save(dir + QLatin1Char('/') + file));
    }

    std::unique_ptr<kvtest::TestDatabase> testDb;
    QString udl;
};

// Matches the exact label and skips hidden buttons, so a page that is not showing cannot supply
// the hit. Returns null when nothing matches, so callers assert before they click.
QPushButton *button(QWidget &w, const QString &text)
{
    for (QPushButton *b : w.findChildren<QPushButton *>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

} // namespace

TEST_F(PatchFormTest, ExecuteRunsToPatchCompleted)
{
    PatchController controller({}, udl, QStringLiteral(KV_SHIPPED_DEFINITION));
    TForm1 form(controller);
    form.resize(560, 400);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Database Update"));
    grab(form, QStringLiteral("KvDbPatch.TForm1.png"));
    QPushButton *execute = button(form, QStringLiteral("Execute"));
    ASSERT_NE(execute, nullptr);
    QTest::mouseClick(execute, Qt::LeftButton);
    // The click handler does the whole patch before mouseClick returns, so the result is read at
    // once without waiting on the event loop.
    EXPECT_EQ(controller.page(), PatchController::Page::Patching) << controller.lastError().toStdString();
    EXPECT_EQ(controller.header(), PatchController::completedText());
    EXPECT_EQ(controller.patchLines(), QStringList{QStringLiteral("Add view VIEWBUGS")});
    EXPECT_EQ(controller.patchMarks(), QList<bool>{true});
    EXPECT_EQ(controller.stepMarks(), QList<bool>(5, true));
    QPushButton *finish = button(form, QStringLiteral("Finish"));
    ASSERT_NE(finish, nullptr);
    EXPECT_TRUE(finish->isEnabled());
    grab(form, QStringLiteral("KvDbPatch.TForm1.patched.png"));
}

// The three blocks share one database and their order matters: the first run repairs the view,
// which is why the second finds nothing to do.
TEST_F(PatchFormTest, AutoRunClosesAfterTheCheckAndStaysOpenOnAFailure)
{
    PatchOptions automatic;
    automatic.autoRun = true;
    {
        PatchController controller(automatic, udl, QStringLiteral(KV_SHIPPED_DEFINITION));
        // The signal is emitted inside examineAndPatch(), so the spy has to be attached before the
        // call.
        QSignalSpy closed(&controller, &PatchController::closeRequested);
        ASSERT_TRUE(controller.examineAndPatch());
        EXPECT_EQ(closed.count(), 1);
    }
    {
        // Now nothing is needed: the not-needed page, and still closed.
        PatchController controller(automatic, udl, QStringLiteral(KV_SHIPPED_DEFINITION));
        QSignalSpy closed(&controller, &PatchController::closeRequested);
        ASSERT_TRUE(controller.examineAndPatch());
        EXPECT_EQ(controller.page(), PatchController::Page::NotNeeded);
        EXPECT_EQ(closed.count(), 1);
    }
    {
        // The definition path names a file that does not exist. The run must fail once and ask for
        // no close, which leaves the window up with the error.
        PatchController controller(automatic, udl, testDb->folder() + QStringLiteral("/missing.xml"));
        QSignalSpy closed(&controller, &PatchController::closeRequested);
        QSignalSpy failed(&controller, &PatchController::failed);
        EXPECT_FALSE(controller.examineAndPatch());
        EXPECT_EQ(closed.count(), 0);
        EXPECT_EQ(failed.count(), 1);
        EXPECT_FALSE(controller.finishEnabled());
    }
}

TEST_F(PatchFormTest, TheProgramPatchesUnattendedAndCloses)
{
    QProcess program;
    program.start(QStringLiteral(KVDBPATCH_EXE),
                  {QStringLiteral("/AUTO"), QStringLiteral("/udl=") + udl,
                   QStringLiteral("/definition=") + QStringLiteral(KV_SHIPPED_DEFINITION)});
    // waitForFinished also returns false when the program never started, so a bad path fails here
    // and not at the exit code.
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    auto c = testDb->connect();
    ASSERT_TRUE(c);
    // Any count will do, even 0: the query succeeds only if the other process really created the
    // view.
    EXPECT_TRUE((*c)->scalar(QStringLiteral("SELECT COUNT(*) FROM VIEWBUGS")).ok());
}

int main(int argc, char **argv)
{
    // Test discovery runs the binary without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while this object is built, so the variable must be set before
    // it. Widgets in the tests need the object to exist already.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
