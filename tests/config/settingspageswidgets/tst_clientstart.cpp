// What the advanced settings page saves is what the desktop client uses at
// its next start: the refresh rate of the current-inquiry queue, and the
// default category and product given to new inquiries.

#include <clientprogramfixture.h>

#include <config/core/kelvarodata.h>
#include <config/core/pagenames.h>
#include <config/core/corepages.h>
#include <config/core/wizardhost.h>
#include <mainform/mainform.h>
#include <queueswidgets/currentqueueform.h>
#include <serverfolder/serverfolder.h>
#include <settingspages/settingsform.h>
#include <settingspages/settingspages.h>

#include <QDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kv::config;

namespace {

// Saves a refresh rate through the configuration pages, then starts a logged-in client on the same
// demo server and reads the timer of its current-queue form. The server's database and folder are
// what the two halves share, so the save has to be complete before the client starts.
class ClientStart : public ::testing::TestWithParam<kvtest::Engine> {};

} // namespace

TEST_P(ClientStart, TheClientsNextStartUsesTheSavedRefreshRate)
{
    // The client builds real widgets, and Qt needs its application object before the first of
    // them.
    kvtest::widgetApplication();
    // A PostgreSQL server that cannot be made is a skip only while KV_TEST_PG is unset. Once it is
    // set, a null server fails the assertion below.
    auto server = kvtest::DemoServer::create(GetParam());
    if (!server && GetParam() == kvtest::Engine::PostgreSQL && qEnvironmentVariableIsEmpty("KV_TEST_PG"))
        GTEST_SKIP() << "KV_TEST_PG is not set";
    ASSERT_NE(server, nullptr);
    {
        // The block destroys the host, its pages and the data module before the client starts, so
        // the client has to find the value in storage.
        TKelvaroData::Options options;
        options.serverFolder = kv::ServerFolder::fromStored(server->serverFolder() + QLatin1Char('/'));
        // KvConfig's own connection to the client's database.
        auto connection = server->connect();
        ASSERT_TRUE(connection) << connection.error().toStdString();
        auto data = TKelvaroData::create(options, connection.value());
        ASSERT_TRUE(data) << data.error().toStdString();
        kv::prompt::ScriptedPrompter prompter;
        PageRegistry registry;
        registerCorePages(registry);
        registerSettingsPages(registry);
        WizardHost host(registry, PageContext{data.value().get(), &prompter});
        host.ShowPage(pages::hub(), false);
        host.ShowPage(pages::advanced(), true);
        auto *page = qobject_cast<SettingsFormPage *>(host.currentPage());
        ASSERT_NE(page, nullptr);
        // The folders the page checks, as a server folder has them.
        for (const char *folder : {"Links", "PostOfficeBoxes/In", "PostOfficeBoxes/Out", "PostOfficeBoxes/Sent", "PostOfficeBoxes/Deleted"})
            QDir().mkpath(server->serverFolder() + QLatin1Char('/') + QString::fromLatin1(folder));
        // Typed in seconds, while a QTimer counts milliseconds: 45 has to become the interval
        // 45000 checked at the end.
        page->setText(QStringLiteral("edQueueRefresh"), QStringLiteral("45"));
        ASSERT_TRUE(page->nextEnabled()) << prompter.texts().join(QLatin1Char('|')).toStdString();
        host.btnNextClick();
        // Arriving at the hub is the sign that the page accepted the value and let go.
        ASSERT_EQ(host.currentClassName(), pages::hub());
    }
    kvtest::LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(QLatin1Char('|')).toStdString();
    auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(client.program->mainForm()->currentQueueForm());
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue->tmr_Refresh->interval(), 45000);
}

INSTANTIATE_TEST_SUITE_P(Engines, ClientStart, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());
