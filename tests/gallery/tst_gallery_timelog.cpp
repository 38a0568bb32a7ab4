// Gallery pictures of the time-log windows over the demo help desk: the
// inquiry's time-log tab with work entries and a system event, the audit
// reason dialog, the time-log browser over a list and over a queue's query,
// and the read-only billing dialog its Properties opens.

#include "gallery.h"

#include <clientprogramfixture.h>
#include <rmafixture.h>

#include <timelogwidgets/billingtabpage.h>
#include <timelogwidgets/timelogbrowserform.h>
#include <timelogwidgets/timelogtabpage.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <picklist/widgets/orvlistedit.h>
#include <dialogswidgets/billinginfo.h>

#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// Fills time-log entries in memory and takes pictures of the windows that show them. The first
// test uses the entries unsaved for the tab and the audit dialog, then stores them on the demo
// inquiry so that the browser can read them from the database. The second makes entries with rates
// for the billing tab and the units dialog and leaves them unsaved. Both pass a services record
// that points into the RmaDemo, so the demo must outlive the windows.
TEST(GalleryTimeLog, TheTimeLogWindows)
{
    widgetApplication();
    RmaDemo demo(Engine::SQLite);
    ASSERT_TRUE(demo.ready());
    kv::timelog::TimeLogServices services;
    // Plain pointers into demo, which keeps ownership; demo is declared first and so destroyed
    // after services and the windows.
    services.dialog.mainData = demo.mainData.get();
    services.dialog.prompter = &demo.prompter;
    services.dialog.rules = demo.rules.get();
    services.dialog.clock = demo.services.clock;
    services.dialog.formatSettings = kv::FormatSettings::us();

    auto logs = std::make_shared<kv::data::IInterfaceList>();
    // The fixed start of the day, to which the rows add minutes; no time in the entries depends on
    // the clock.
    const QDateTime day(QDate(2026, 12, 16), QTime(9, 12, 4));
    const struct {
        const char *oper, *action;
        int type;
        int minutesIn, logged, billed;
        bool billable;
    } rows[] = {{"TBAKER", "Diagnosed paper feed", 0, 0, 12, 15, true},
                {"TBAKER", "Escalated to second line", 1, 20, 0, 0, false},
                {"JSMITH", "Replaced pickup roller on site", 0, 95, 48, 60, true},
                {"JSMITH", "Follow-up call", 0, 210, 4, 0, false}};
    for (const auto &r : rows) {
        auto log = demo.rules->NewTimeLog();
        log->OPERID().SetAsString(QLatin1String(r.oper));
        log->LOGACTION().SetAsString(QLatin1String(r.action));
        // LOGTYPE is left as NewTimeLog made it for type 0; just the second row, the system event,
        // sets it.
        if (r.type)
            log->LOGTYPE().SetAsInteger(r.type);
        // The third row starts 95 minutes in, at 10:47:04, and its 48 logged minutes end it at
        // 11:35:04.
        const QDateTime start = day.addSecs(60 * r.minutesIn);
        log->SDATE().SetAsDateTime(kv::data::toTDateTime(start));
        log->EDATE().SetAsDateTime(kv::data::toTDateTime(start.addSecs(60 * r.logged)));
        log->LOGMINS().SetAsInteger(r.logged);
        log->BILLMINS().SetAsInteger(r.billed);
        log->BILLABLE().SetAsBoolean(r.billable);
        logs->push_back(log);
    }
    {
        kv::timelog::TInqTab_Timelogs page(services);
        page.SetInquiry(demo.inquiry);
        // An empty list of deleted entries is set before the entries themselves.
        page.SetDeletedTimeLogs(std::make_shared<kv::data::IInterfaceList>());
        page.SetTimeLogs(logs);
        save(page, QStringLiteral("TInqTab_Timelogs"), QSize(760, 260));
    }
    {
        // The audit belongs to the first entry, so logs must not be empty; front() has no check of
        // its own.
        auto audit = demo.rules->NewTimeLogAudit(kv::data::As<kv::data::ITIMELOG>(logs->front()), 1, demo.inquiry);
        kv::timelog::AuditReasonModel model(services.dialog, audit, QStringLiteral("Edit time log entry"));
        kv::timelog::TfrmTimeLogAuditReason dialog(model);
        dialog.reasonEdit()->setText(QStringLiteral("Customer call ran longer"));
        save(dialog, QStringLiteral("TfrmTimeLogAuditReason"), QSize(380, 120));
    }
    {
        // The browser over the inquiry with these entries stored.
        for (const auto &item : *logs) {
            auto log = kv::data::As<kv::data::ITIMELOG>(item);
            // The entries were not tied to an inquiry until now. Without this id the browser could
            // not find them under the demo inquiry.
            log->INQUIRY_ID().SetValue(demo.inquiry->INQUIRY_ID().Value());
            kv::data::SaveObject(QStringLiteral("TimeLog"), log);
        }
        auto list = std::make_shared<kv::data::IInterfaceList>(kv::data::SelectObjects(
            QStringLiteral("Inquiry"), QStringLiteral("CATEGORY_ID IS NOT NULL AND PROD_ID IS NOT NULL"), QStringLiteral("INQUIRY_ID"), 3));
        // The demo inquiry goes to the front of the selected ones; the query alone does not
        // guarantee that it is among them.
        list->insert(list->begin(), demo.inquiry);
        kv::timelog::TTimeLogFrm window(services);
        window.model().SetInquiryList(list);
        // The list must be set before an inquiry in it can be chosen, and refresh() then brings
        // the window up to date with the model.
        window.model().GotoInquiry(demo.inquiry->INQUIRY_ID().AsInteger());
        window.refresh();
        save(window, QStringLiteral("TTimeLogFrm"), QSize(720, 520));

        // Properties on an entry: the billing dialog, read-only, as the
        // client's browser opens it.
        kv::timelog::TTimeLogFrm browser(kv::timelog::clientTimeLogServices(services.dialog, nullptr));
        browser.model().SetInquiryList(list);
        browser.model().GotoInquiry(demo.inquiry->INQUIRY_ID().AsInteger());
        browser.refresh();
        browser.show();
        // The properties act on the current entry, so a row is chosen first; the assertion after
        // it makes sure the button can be clicked.
        browser.grid()->setCurrentIndex(browser.grid()->model()->index(0, 0));
        ASSERT_TRUE(browser.propertiesButton()->isEnabled());
        // Must be set up before the click, because the click does not return while the modal
        // dialog is open. The callback takes the picture and then rejects the dialog, which lets
        // the click return.
        auto shown = whenModal<kv::inquiry::Tfrm_BillingInfo>([](kv::inquiry::Tfrm_BillingInfo &dialog) {
            save(dialog, QStringLiteral("TTimeLogFrm_Properties"), QSize(480, 520));
            dialog.reject();
        });
        QTest::mouseClick(browser.propertiesButton(), Qt::LeftButton);
        // Catches the case where no dialog appeared; the click alone would pass without a picture.
        EXPECT_TRUE(*shown);
    }
    {
        // Query mode, as the current queue's Time Log opens it: the rows of
        // the queue's own query, on the queue's inquiry.
        kv::timelog::TTimeLogFrm window(services);
        // The left joins keep inquiries that lack a priority, a category or a product. The second
        // argument names the inquiry to stand on, so no GotoInquiry is needed.
        window.model().OpenQuery(QStringLiteral("SELECT Inquiry.*, Priority.ESCDESC, Category.CATNAME, Prod.PRODCODE FROM ((Inquiry "
                                                "LEFT JOIN Priority ON Inquiry.Priority_ID = Priority.Priority_ID) LEFT JOIN Category ON "
                                                "Category.Category_ID = Inquiry.Category_ID) LEFT JOIN Prod ON Prod.Prod_ID = Inquiry.Prod_ID "
                                                "WHERE Inquiry.FINISHED = 0 ORDER BY Inquiry.INQUIRY_ID"),
                                 demo.inquiry->INQUIRY_ID().AsInteger());
        window.refresh();
        save(window, QStringLiteral("TTimeLogFrm_Query"), QSize(720, 520));
    }
}

TEST(GalleryTimeLog, TheBillingWindows)
{
    widgetApplication();
    RmaDemo demo(Engine::SQLite);
    ASSERT_TRUE(demo.ready());
    kv::timelog::TimeLogServices services;
    services.dialog.mainData = demo.mainData.get();
    services.dialog.prompter = &demo.prompter;
    services.dialog.rules = demo.rules.get();
    services.dialog.clock = demo.services.clock;
    services.dialog.formatSettings = kv::FormatSettings::us();
    // The rights below are set on the user object in memory, before the billing page is built with
    // it.
    auto user = demo.mainData->CurrentUser();
    // The loop runs over pointers to the accessor methods, so that the same call switches on six
    // rights.
    for (auto field : {&kv::data::IUSERS::SEC_ADD_TMBILL, &kv::data::IUSERS::SEC_EDIT_TMBILL, &kv::data::IUSERS::SEC_DEL_TMBILL,
                       &kv::data::IUSERS::SEC_TMBILL_RATESELECT, &kv::data::IUSERS::SEC_TMBILL_RATEVALUE,
                       &kv::data::IUSERS::SEC_TMBILL_BILLABLE})
        ((*user).*field)().SetAsBoolean(true);
    // Returns the new rate's id, or -1 when the insert fails. The ids go into the entries, so the
    // rates are made before the rows.
    auto rate = [&](const char *name, const char *type, const char *value) {
        return demo.db
            ->insert(QStringLiteral("RATES"), QStringLiteral("RATES_ID"),
                     {{QStringLiteral("RATENAME"), QLatin1String(name)},
                      {QStringLiteral("RATETYPE"), QLatin1String(type)},
                      {QStringLiteral("RATEVALUE"), QLatin1String(value)}})
            .valueOr(-1);
    };
    const qint64 remote = rate("Remote support hour", "TIME", "90");
    const qint64 toner = rate("Toner cartridge", "UNIT", "12.5");
    const qint64 roller = rate("Pickup roller", "UNIT", "38");
    auto logs = std::make_shared<kv::data::IInterfaceList>();
    const QDateTime day(QDate(2026, 12, 16), QTime(9, 12, 4));
    // Quantity and rate are given as text. The first row bills 50 minutes, which is 0.83 of an
    // hour at the rate of 90.
    const struct {
        const char *action, *quantity, *rateText;
        qint64 rateId;
        int billed;
        bool billable;
    } rows[] = {{"Diagnosed paper feed", "0.83", "90", remote, 50, true},
                {"Replaced cartridge", "1", "12.50", toner, 0, true},
                {"Spare roller (warranty)", "2", "38", roller, 0, false}};
    int minutes = 0;
    for (const auto &r : rows) {
        auto log = demo.rules->NewTimeLog();
        log->LOGACTION().SetAsString(QLatin1String(r.action));
        log->BILLAMNT().SetAsString(QLatin1String(r.quantity));
        log->BILLRATE().SetAsString(QLatin1String(r.rateText));
        log->RATES_ID().SetValue(r.rateId);
        // The two rows for goods have no billed minutes, and their BILLMINS is left unset and not
        // written as 0.
        if (r.billed)
            log->BILLMINS().SetAsInteger(r.billed);
        log->BILLABLE().SetAsBoolean(r.billable);
        // The counter grows inside the expression, once per row, so the entries start at 9:52:04,
        // 10:32:04 and 11:12:04.
        log->SDATE().SetAsDateTime(kv::data::toTDateTime(day.addSecs(60 * (minutes += 40))));
        logs->push_back(log);
    }
    {
        kv::timelog::TInqTab_Billing page(services);
        page.SetInquiry(demo.inquiry);
        page.SetDeletedTimeLogs(std::make_shared<kv::data::IInterfaceList>());
        page.SetTimeLogs(logs);
        save(page, QStringLiteral("TInqTab_Billing"), QSize(760, 260));
    }
    {
        kv::timelog::MaterialEntryModel model(services.dialog);
        // The second entry is the cartridge, which has a UNIT rate; the first one is billed by
        // time and would not suit a dialog for units.
        model.SetTimeLog(kv::data::As<kv::data::ITIMELOG>(logs->at(1)));
        kv::timelog::TBillingUnitsDlg dialog(model);
        save(dialog, QStringLiteral("TBillingUnitsDlg"), QSize(440, 420));
    }
}

} // namespace
} // namespace kvtest
