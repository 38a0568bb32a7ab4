// Gallery pictures of KvConfig's time record keeping pages over the demo
// settings: the main page with a billable-status function, and the advanced
// page; the billing rates: the list, its report, a rate on each of its tabs,
// a mapped rate with its codes, and the sub-rate dialog.

#include "gallery.h"

#include <clientprogramfixture.h>
#include <configfixture.h>

#include <config/core/pagenames.h>
#include <timetracking/billingrates.h>
#include <timetracking/timetracking.h>
#include <timetrackingwidgets/ratesubratedialog.h>
#include <timetrackingwidgets/timetrackingview.h>
#include <config/widgets/mainform.h>

#include <QTabWidget>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// Both pages are pictured in one window that goes from page to page. The pages are registered with
// the registry and their views with the window, both before ShowPage names one of them, and the
// settings are stored before the login and before the first page is shown.
TEST(GalleryTimeTracking, TheTimeRecordKeepingPages)
{
    widgetApplication();
    config::ConfigFolders folders(Engine::SQLite);
    ASSERT_TRUE(folders.valid()) << folders.error().toStdString();
    kv::config::registerTimeTrackingPages(folders.registry());
    folders.setGroup(QStringLiteral("TIMEFILE"), QStringLiteral("TimeTracking=-1\r\nTimeAction=0\r\nMinimumTimeBilled=15\r\n"
                                                                "TimeBilledIncrement=15\r\nDefaultActionPrompt=Phone support\r\n"
                                                                "BillNewInq=-1\r\nBillUseEval=-1\r\n"));
    ASSERT_TRUE(folders.data().ValidLogin(QStringLiteral("ADMIN"), config::ConfigFolders::adminPassword()));
    kv::config::TfrmMainForm window(folders.host(), folders.serverDir(), nullptr);
    kv::config::registerTimeTrackingViews(window);
    folders.host().ShowPage(kv::config::pages::hub(), false);
    folders.host().ShowPage(QStringLiteral("TTimeTracking"), true);
    // The function is put into the page before the picture is taken. If the current page is of
    // another class the cast gives null, the script is left out and the picture is still saved
    // without failing the test.
    if (auto *page = qobject_cast<kv::config::TTimeTracking *>(folders.host().currentPage()))
        page->SetScriptCode(QStringLiteral("function billnewinquiry(contact) {\n  return contact.Company != \"\";\n}"));
    save(window, QStringLiteral("TTimeTracking"), QSize(538, 428));
    folders.host().ShowPage(kv::config::pages::timeTrackingAdvanced(), true);
    save(window, QStringLiteral("TTimeTrackingAdvanced"), QSize(538, 428));
}

// Seeds two users and four rates, then walks from the list through its report to the details of
// two of the rates. The ids kept while inserting choose which rate the details page opens.
TEST(GalleryTimeTracking, TheBillingRatePages)
{
    widgetApplication();
    config::ConfigFolders folders(Engine::SQLite);
    ASSERT_TRUE(folders.valid()) << folders.error().toStdString();
    kv::config::registerTimeTrackingPages(folders.registry());
    // The department comes first because both users are added with its id.
    const qint64 dept = folders.addDepartment(QStringLiteral("FIELD"), QStringLiteral("Field Service"));
    folders.addUser(QStringLiteral("TBAKER"), QStringLiteral("Tom Baker"), dept);
    folders.addUser(QStringLiteral("JSMITH"), QStringLiteral("Jane Smith"), dept);
    // A null value marks a mapped rate. Contract level is the one such row: it gets no RATEVALUE
    // but a field and a code table, while the other three get a value and leave those two columns
    // null.
    const struct {
        const char *name, *type, *value, *code;
    } rates[] = {{"Remote support hour", "TIME", "95", "4200"},
                 {"Onsite hour", "TIME", "140", "4210"},
                 {"Replacement roller", "UNIT", "12.5", "5100"},
                 {"Contract level", "VARTIME", nullptr, "4300"}};
    qint64 first = 0, mapped = 0;
    const QString codes = kv::config::RateCodeTableXml({{QStringLiteral("BRONZE"), QStringLiteral("65.00"), false},
                                                         {QStringLiteral("GOLD"), QStringLiteral("99.50"), false},
                                                         {QStringLiteral("SILVER"), QStringLiteral("80.00"), true}});
    for (const auto &r : rates) {
        const bool isMapped = !r.value;
        auto id = folders.database()->insert(QStringLiteral("RATES"), QStringLiteral("RATES_ID"),
                                             {{QStringLiteral("RATENAME"), QLatin1String(r.name)},
                                              {QStringLiteral("RATETYPE"), QLatin1String(r.type)},
                                              {QStringLiteral("RATEVALUE"), r.value ? QVariant(QLatin1String(r.value)) : QVariant()},
                                              {QStringLiteral("RATEMAPPING"), isMapped ? QVariant(QStringLiteral("Inquiry.USERFLD_TEXT01")) : QVariant()},
                                              {QStringLiteral("RATELOOKUP"), isMapped ? QVariant(codes) : QVariant()},
                                              {QStringLiteral("ACCTCODE"), QLatin1String(r.code)}});
        ASSERT_TRUE(id.ok()) << id.error().toStdString();
        // Holds for the first row alone, so first stays the id of Remote support hour; mapped
        // takes the id of Contract level.
        if (!first)
            first = *id;
        if (isMapped)
            mapped = *id;
    }
    ASSERT_TRUE(folders.data().ValidLogin(QStringLiteral("ADMIN"), config::ConfigFolders::adminPassword()));
    kv::config::TfrmMainForm window(folders.host(), folders.serverDir(), nullptr);
    kv::config::registerTimeTrackingViews(window);
    folders.host().ShowPage(kv::config::pages::hub(), false);
    folders.host().ShowPage(QStringLiteral("TBillingRatesList"), true);
    save(window, QStringLiteral("TBillingRatesList"), QSize(538, 428));
    if (auto *list = qobject_cast<kv::config::TBillingRatesList *>(folders.host().currentPage())) {
        // The report is opened through its button's name and then looked for as a child of the
        // main window. When none appears the failure prints what the prompter was told, since a
        // message there may give the reason.
        list->trigger(QStringLiteral("BtnPrintPreview"));
        auto *preview = window.findChild<QWidget *>(QStringLiteral("RatesPreview"));
        ASSERT_NE(preview, nullptr) << folders.prompter().texts().join(u'|').toStdString();
        save(*preview, QStringLiteral("TBillingRatesList-Print"), QSize(700, 600));
        preview->close();
    }
    // The details page is told its rate through the session, as the id in text form, so the value
    // is set before ShowPage.
    folders.data().SetSession(kv::config::TBillingRatesList::sessionName(), QString::number(first));
    folders.host().ShowPage(kv::config::pages::billingRateDetails(), true);
    save(window, QStringLiteral("TBillingRateDetails"), QSize(538, 428));
    auto *tabs = window.pageView()->findChild<QTabWidget *>(QStringLiteral("pcRate"));
    ASSERT_NE(tabs, nullptr);
    // The picture before this shows the tab the page opens on. Indexes 1, 2 and 3 then bring up
    // the tabs whose names end the picture names.
    tabs->setCurrentIndex(1);
    save(window, QStringLiteral("TBillingRateDetails-Rate"), QSize(538, 428));
    tabs->setCurrentIndex(2);
    save(window, QStringLiteral("TBillingRateDetails-Restrictions"), QSize(538, 428));
    tabs->setCurrentIndex(3);
    save(window, QStringLiteral("TBillingRateDetails-UserDefaults"), QSize(538, 428));

    // A mapped rate: the field and its table of codes.
    folders.host().BackToPage(QStringLiteral("TBillingRatesList"));
    folders.data().SetSession(kv::config::TBillingRatesList::sessionName(), QString::number(mapped));
    folders.host().ShowPage(kv::config::pages::billingRateDetails(), true);
    // Looked up again, as the earlier pointer belongs to the first visit to the details page and
    // may not outlive it.
    tabs = window.pageView()->findChild<QTabWidget *>(QStringLiteral("pcRate"));
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(1);
    save(window, QStringLiteral("TBillingRateDetails-MappedRate"), QSize(538, 428));

    kv::config::TRateSubRateDlg dialog;
    // Built without the page, so its entry is given by hand: the same GOLD row as in the code
    // table above, with 99.50 and the flag off.
    dialog.SetEntry({QStringLiteral("GOLD"), QStringLiteral("99.50"), false});
    save(dialog, QStringLiteral("TRateSubRateDlg"), QSize(260, 130));
}

} // namespace
} // namespace kvtest
