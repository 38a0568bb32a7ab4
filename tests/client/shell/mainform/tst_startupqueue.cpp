// The client's start-up reads the current queue once: the page's creation
// reads it, and the start-up's closing page change shows that reading
// instead of running the statement again. Counted by the engine itself
// (SQLite's table of prepared statements with their runs, PostgreSQL's
// statement log sent to the session), on both engines, with the real program.

#include <clientprogramfixture.h>
#include <testsupport.h>

#include <mainform/loginform.h>
#include <mainform/mainform.h>
#include <queueswidgets/currentqueueform.h>

#include <db/connection.h>
#include <db/recordset.h>
#include <maindata/globaldata.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <program/programcontext.h>

#include <gtest/gtest.h>

using namespace kv::client;

namespace kvtest {
namespace {

// Only the current queue's statement has a days-open column.
const QLatin1String kQueueMark("DAYS_OPEN");

int sqliteQueueRuns(kv::db::Connection &c)
{
    auto rs = c.query(QStringLiteral("SELECT sql, run FROM sqlite_stmt"));
    EXPECT_TRUE(rs.ok()) << (rs.ok() ? std::string() : rs.error().toStdString());
    int runs = 0;
    if (rs) {
        for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
            if ((*rs)->value(0).toString().contains(kQueueMark))
                runs += (*rs)->value(1).toInt();
        }
    }
    return runs;
}

class StartupQueueTest : public ::testing::TestWithParam<Engine> {};

TEST_P(StartupQueueTest, TheStartUpReadsTheQueueOnce)
{
    widgetApplication();
    const bool pg = GetParam() == Engine::PostgreSQL;
    if (pg)
        KV_REQUIRE_PG();
    auto server = DemoServer::create(GetParam());
    ASSERT_NE(server, nullptr);

    kv::prompt::ScriptedPrompter prompter;
    kv::launch::RecordingLauncher launcher;
    kv::registry::IniRegistry registry;
    kv::program::ProgramContext context(QStringLiteral("KvClient"), prompter, registry, launcher);
    std::unique_ptr<ClientProgram> program;
    ClientProgramOptions options;
    options.programFolder = server->programFolder();
    options.arguments = {QStringLiteral("TBAKER")};
    options.context = &context;
    options.localDataFolder = server->dataFolder() + QStringLiteral("/QNKV4");
    qsizetype logStart = -1;
    options.loginShown = [&](TLoginFrm &dialog) {
        // The connection is open and nothing of the queue has run yet: from
        // here PostgreSQL sends every statement's log line to the session.
        if (pg) {
            kv::db::Connection &c = *program->mainData()->Connection();
            EXPECT_TRUE(c.execute(QStringLiteral("SET log_statement = 'all'")).ok());
            EXPECT_TRUE(c.execute(QStringLiteral("SET client_min_messages = 'log'")).ok());
            logStart = c.serverMessages().size();
        }
        dialog.edt_Password->setText(server->password());
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    };
    program = std::make_unique<ClientProgram>(options);
    ASSERT_TRUE(program->start()) << prompter.texts().join(QLatin1Char('|')).toStdString();

    TMainForm *form = program->mainForm();
    ASSERT_NE(form, nullptr);
    // The queue is the page shown, so the start-up's page change was its own.
    ASSERT_EQ(form->pgMain->currentIndex(), form->tabIndex(Page::Current));
    auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
    ASSERT_NE(queue, nullptr);
    EXPECT_GT(queue->page().grid().RecordCount(), 0);

    kv::db::Connection &c = *program->mainData()->Connection();
    if (pg) {
        ASSERT_GE(logStart, 0);
        const QStringList logged = c.serverMessages().mid(logStart);
        ASSERT_LT(c.serverMessages().size(), 100) << "the session keeps only the last hundred log lines";
        EXPECT_EQ(logged.filter(kQueueMark).size(), 1) << logged.filter(kQueueMark).join(QLatin1Char('\n')).toStdString();
    } else {
        EXPECT_EQ(sqliteQueueRuns(c), 1);
    }

    // Later activations of the page read it again, as before.
    form->pgMain->setCurrentIndex(form->tabIndex(Page::History));
    const qsizetype before = c.serverMessages().size();
    form->pgMain->setCurrentIndex(form->tabIndex(Page::Current));
    if (pg)
        EXPECT_EQ(c.serverMessages().mid(before).filter(kQueueMark).size(), 1);
    else
        EXPECT_EQ(sqliteQueueRuns(c), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, StartupQueueTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
