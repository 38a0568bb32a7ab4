// Gallery pictures of the configuration utility's settings pages, each in
// the window over a demo server with a few priorities, categories, holidays
// and sender accounts.

#include "gallery.h"

#include <clientprogramfixture.h>
#include <configfixture.h>

#include <config/core/pagenames.h>
#include <ini/inifile.h>
#include <settingspages/schedulerpages.h>
#include <settingspages/settingsnames.h>
#include <settingspageswidgets/settingsviews.h>
#include <config/widgets/mainform.h>

#include <QFile>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

using namespace kv::config;

// Opens the configuration window over a demo server and saves a picture of one settings page after
// another, at this common size. One test does it in a single run: it first fills the tables, the
// settings groups and an ini file, then shows the pages through a small helper. The last pages
// need a session value, another settings group or the ini file gone, so those changes are made
// just before the page concerned. Moving such a step earlier would change the pictures taken
// before it.
const QSize kWindow(538, 428);

} // namespace

TEST(GallerySettings, EverySettingsPage)
{
    widgetApplication();
    config::ConfigFolders folders(Engine::SQLite);
    ASSERT_TRUE(folders.valid()) << folders.error().toStdString();
    auto &data = folders.data();
    (void)data.ValidLogin(QStringLiteral("ADMIN"), config::ConfigFolders::adminPassword());
    // The department comes first because its id goes into the user added next.
    const qint64 help = folders.addDepartment(QStringLiteral("HELP"), QStringLiteral("Help desk"));
    folders.addUser(QStringLiteral("ANN"), QStringLiteral("Ann Archer"), help, true);
    (void)folders.database()->execute(QStringLiteral("UPDATE USERS SET OPEMAIL = 'ann@example.org' WHERE OPERID = 'ANN'"));
    (void)folders.database()->execute(QStringLiteral("DELETE FROM PRIORITY"));
    // The demo's own priorities were deleted above, so the pages list just these two.
    const qint64 low = folders.addPriority(QStringLiteral("Low"), QString(), QString());
    // Both priorities must exist before the updates below, since Low gets the id of High as its
    // ESCCODE. The user code given here is the user added above.
    const qint64 high = folders.addPriority(QStringLiteral("High"), QStringLiteral("ANN"), QStringLiteral("#CURRENT\r\nboss@example.org\r\n"));
    (void)folders.database()->execute(QStringLiteral("UPDATE PRIORITY SET IMPORTANCE = 1, ESCAFTER = '4 Hours', ESCCODE = :h, NORMALBACK = 13434828, "
                                                     "NORMALTEXT = 0 WHERE PRIORITY_ID = :l"),
                                      {{QStringLiteral(":h"), high}, {QStringLiteral(":l"), low}});
    (void)folders.database()->execute(QStringLiteral("UPDATE PRIORITY SET IMPORTANCE = 2, ESCAFTER = 'Never', NORMALBACK = 13421823, NORMALTEXT = 128 "
                                                     "WHERE PRIORITY_ID = :h"),
                                      {{QStringLiteral(":h"), high}});
    (void)folders.database()->execute(QStringLiteral("INSERT INTO CATEGORY (CATNAME) VALUES ('Hardware')"));
    (void)folders.database()->execute(QStringLiteral("INSERT INTO PROD (CATEGORY_ID, PRODCODE, PRODDESC) SELECT CATEGORY_ID, 'PRN', 'Printers' "
                                                     "FROM CATEGORY WHERE CATNAME = 'Hardware'"));
    // A holiday is written as a number, a semicolon and a name. HolidayCount has to agree with the
    // numbered entries, here two.
    folders.setGroup(QStringLiteral("SCHEDULER"),
                     QStringLiteral("Holiday1=46381;Christmas Day\r\nHoliday2=46023;New Year\r\nHolidayCount=2\r\n"
                                    "AdvSchSat=NNNNNNNNNNNNNNNNNNNNNNNN\r\nAdvSchSun=NNNNNNNNNNNNNNNNNNNNNNNN\r\nAdvSchMon=NNNNNNEEYYYYYYYYYYXXNNNN\r\n"
                                    "IspSchMon=NNNNNNNNNYNNNNNNNNNNNNNN\r\nScheduleAdvanced=-1\r\nScheduleHolidays=-1\r\n"));
    folders.setGroup(QStringLiteral("CONTRACKING"), QStringLiteral("ContractType=D\r\n"));
    {
        // The file is there while the ordinary pages are shown and is removed again for the last
        // picture. The block ends the object's life before the window is built.
        kv::ini::IniFile ini(folders.serverDir() + QStringLiteral("KvScheduler.ini"));
        (void)ini.writeString(QStringLiteral("installed"), QStringLiteral("compname"), QStringLiteral("SERVER1"));
    }
    TfrmMainForm window(folders.host(), folders.serverDir(), nullptr);
    // The views must be known to the window before the first page is shown.
    registerSettingsPageViews(window);
    // Goes back to the hub before opening the page, so that a page is never opened straight from
    // the one shown before it.
    auto show = [&folders](const QString &page) {
        folders.host().ShowPage(pages::hub(), false);
        folders.host().ShowPage(page, true);
    };

    // These pages need nothing beyond the data prepared above; the ones that depend on a selection
    // follow after the loop.
    const QStringList plain = {pages::servicesMenu(), pages::escalation(),   pages::inbound(),      pages::outbound(),
                               pages::scheduleMain(), pages::scheduleAdvanced(), pages::scheduleHolidays(), pages::priorities(),
                               pages::categories(),   pages::optionalFeatures(), pages::ctChooseMode(), pages::ctMappings(),
                               pages::ctWarnings(),   pages::advanced()};
    for (const QString &page : plain) {
        show(page);
        // The page's name serves as the picture's name too.
        save(window, page, kWindow);
    }
    // The details page learns from the session which priority to show, so the value is set before
    // the page opens.
    data.SetSession(QStringLiteral("SELECTEDPRIORITY"), QString::number(high));
    show(pages::priorityDetails());
    save(window, pages::priorityDetails(), kWindow);
    // The value is -1, a bar and the product's id; a PROD_ID of 7 would give -1|7. The id is
    // looked up because the database assigned it.
    data.SetSession(QStringLiteral("CATEGORYPRODUCTID"), QStringLiteral("-1|") +
                                                             folders.scalar(QStringLiteral("SELECT PROD_ID FROM PROD WHERE PRODCODE = 'PRN'")).toString());
    show(pages::productDetails());
    save(window, pages::productDetails(), kWindow);
    // Stored only now, after the loop has taken its picture of the outbound page, so that picture
    // does not show these accounts.
    folders.setGroup(QStringLiteral("POSTOFFICE"),
                     QStringLiteral("SENDMETHOD=POSTOFFICE\r\nMultipleSmtp=-1\r\nSmtpAccounts={\"help@example_org\":{\"ManagedEmailAddress\":\"help@example.org\","
                                    "\"SmtpDefault\":true},\"sales@example_org\":{\"ManagedEmailAddress\":\"sales@example.org\"}}\r\n"));
    show(pages::outboundAccounts());
    save(window, pages::outboundAccounts(), kWindow);
    (void)QFile::remove(folders.serverDir() + QStringLiteral("KvScheduler.ini"));
    // Shown after the ini file written at the start has been removed.
    show(pages::servicesNotInstalled());
    save(window, pages::servicesNotInstalled(), kWindow);
}

} // namespace kvtest
