/*
 * Puts together the configuration program's data module, pages and main window in the test process
 * and works them like an administrator. open() builds the parts in the order in which they depend
 * on each other, and the destructor takes window and host down in reverse. After that a test
 * either goes through the login page with logIn() or has only the password checked with signIn().
 */
#include "configworkstation.h"

#include <configprogram.h>
#include <config/core/pagenames.h>
#include <serverfolder/serverfolder.h>
#include <standalone/orvstandalonecmlink.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace kvtest {

// The data module is created first, as everything else needs it and it is the one step that can
// fail; no window exists yet if it does.
std::unique_ptr<ConfigWorkstation> ConfigWorkstation::open(const DemoServer &server, std::shared_ptr<kv::db::Connection> connection)
{
    const QString folder = server.serverFolder() + QLatin1Char('/');
    kv::config::TKelvaroData::Options options;
    options.serverFolder = kv::ServerFolder::fromStored(folder);
    // As the program does: the built-in contact manager is made directly.
    options.createStandAlone = [connection] { return std::make_shared<kv::cmlinks::TOrvStandAloneCMLink>(connection); };
    auto data = kv::config::TKelvaroData::create(options, connection);
    if (!data.ok()) {
        ADD_FAILURE() << data.error().toStdString();
        return nullptr;
    }
    std::unique_ptr<ConfigWorkstation> station(new ConfigWorkstation);
    station->m_data = std::move(*data);
    kv::config::registerConfigPages(station->m_pages);
    // The host is given the addresses of the station's own data module and prompter, so both have
    // to stay in place for as long as it lives. The pages are registered just before, so that it
    // starts with a filled registry.
    station->m_host = std::make_unique<kv::config::WizardHost>(station->m_pages,
                                                                kv::config::PageContext{station->m_data.get(), &station->m_prompter});
    station->m_window = std::make_unique<kv::config::TfrmMainForm>(*station->m_host, folder, nullptr);
    // Registered before show(), so that the views are known when the window first appears.
    kv::config::registerConfigViews(*station->m_window);
    station->m_window->show();
    return station;
}

ConfigWorkstation::~ConfigWorkstation()
{
    // The window goes before the host whose pages it shows.
    m_window.reset();
    m_host.reset();
}

void ConfigWorkstation::type(QLineEdit *edit, const QString &text)
{
    // Ends only this function; the caller goes on after the failure.
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    // With the old text selected, the first key typed replaces it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Fills in the login page and presses Next, then tells by the current page whether it worked. If
// the hub is not shown, the test fails with the messages the prompter received.
bool ConfigWorkstation::logIn(const QString &password)
{
    m_host->ShowPage(kv::config::pages::login(), false);
    type(QStringLiteral("edOperId"), QStringLiteral("admin"));
    type(QStringLiteral("edPassword"), password);
    QTest::mouseClick(m_window->nextButton(), Qt::LeftButton);
    QApplication::processEvents();
    const bool hub = m_host->currentClassName() == kv::config::pages::hub();
    EXPECT_TRUE(hub) << m_prompter.texts().join(u'|').toStdString();
    return hub;
}

// A check that ends in an error is a test failure, but a refused password just returns false, so
// the caller has to look at the result.
bool ConfigWorkstation::signIn(const QString &password)
{
    auto checked = m_data->ValidLogin(QStringLiteral("ADMIN"), password);
    EXPECT_TRUE(checked.ok()) << (checked.ok() ? std::string() : checked.error().toStdString());
    return checked.ok() && *checked == kv::config::LoginResult::Accepted;
}

} // namespace kvtest
