// Gallery pictures of the inquiry dialogs, each over a demo server's database
// and one of its inquiries.

#include "gallery.h"

#include <clientprogramfixture.h>

#include <dialogswidgets/addnotefrm.h>
#include <dialogswidgets/billinginfo.h>
#include <dialogswidgets/billingprompt.h>
#include <dialogswidgets/timelogtimeedit.h>
#include <dialogswidgets/contractoverridefrm.h>
#include <dialogswidgets/finishinquiry.h>
#include <dialogswidgets/gotodlg.h>
#include <dialogswidgets/inquirylookup.h>
#include <dialogswidgets/inquiryschedule.h>
#include <dialogswidgets/referfrm.h>
#include <dialogswidgets/searchfrm.h>
#include <statswidgets/managerspanel.h>
#include <statswidgets/statsreport.h>
#include <reportpreview/reportpreviewwindow.h>
#include <dialogswidgets/selectpriority.h>
#include <maindata/globaldata.h>
#include <rules/frameworkevents.h>
#include <tables/kelvarodm.h>
#include <tables/kelvarodminterfaces.h>

#include <framework/framework.h>
#include <prompter/scriptedprompter.h>

#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// The demo server logged in as ADMIN, with the dialogs' services over it.
struct InquiryDialogsDemo {
    // Builds the services from the bottom up: server, connection, registered types, main data,
    // rules and finally the inquiry. GoogleTest's ASSERT macros cannot be used in a constructor,
    // so a failure just returns early. That leaves the inquiry null, which tests detect through
    // ready().
    InquiryDialogsDemo()
    {
        widgetApplication();
        server = DemoServer::create(Engine::SQLite);
        if (!server)
            return;
        auto c = server->connect();
        if (!c)
            return;
        // The type registries are global. Clearing them first drops whatever an earlier test
        // registered, so the types are registered afresh for this connection.
        kv::data::ClearRegistries();
        kv::data::RegisterKelvaroTypes(*c);
        kv::maindata::MainDataOptions options;
        options.localDataFolder = local.path() + QLatin1Char('/');
        // A fixed time keeps pictures that show the current date or time the same from run to run.
        // The dates used in the tests below are chosen around this moment.
        options.clock = [] { return QDateTime(QDate(2026, 12, 17), QTime(10, 0)); };
        mainData = std::make_unique<kv::maindata::TMainData>(*c, options);
        // Points the settings at the demo server's folder before anything else uses them.
        mainData->Settings().ForceServerPath(server->serverFolder());
        auto users = kv::data::TUSERSDM::Create(*c)->SelectWithParams(QStringLiteral("OPERID = :o"), {{QStringLiteral(":o"), QStringLiteral("ADMIN")}});
        if (!users.empty())
            mainData->SetCurrentUser(kv::data::As<kv::data::IUSERS>(users.front()));
        kv::inquiry::FrameworkEventsServices rs;
        rs.mainData = mainData.get();
        rs.prompter = &prompter;
        // The rules receive plain pointers to the main data and the prompter, so both must exist
        // first and live longer.
        rules = std::make_unique<kv::inquiry::TdmFrameworkEvents>(rs);
        services.mainData = mainData.get();
        services.prompter = &prompter;
        services.rules = rules.get();
        // The dialogs get the same fixed clock as the main data, so both agree on the present
        // time.
        services.clock = options.clock;
        // Fixed US formats keep dates and numbers in the pictures independent of the machine's
        // locale.
        services.formatSettings = kv::FormatSettings::us();
        // Sorting by inquiry number makes the choice repeatable: the first unfinished inquiry in
        // that order is used.
        auto open = kv::data::SelectObjects(QStringLiteral("Inquiry"), QStringLiteral("FINISHED = 0"), QStringLiteral("INQNO"), 1);
        if (!open.empty())
            inquiry = kv::data::As<kv::data::IINQUIRY>(open.front());
    }
    // The rules go before the main data they point to. The registries are cleared in the body,
    // while the server still exists, because members are destroyed only after the body has run.
    ~InquiryDialogsDemo()
    {
        rules.reset();
        mainData.reset();
        kv::data::ClearRegistries();
    }
    // Each test asserts this before touching the other members, since an early return in the
    // constructor can leave some of them null.
    bool ready() const { return inquiry != nullptr; }

    // Members are destroyed in reverse order, so the temporary folder is removed last and the
    // server outlives the main data, the rules and the inquiry.
    QTemporaryDir local;
    std::unique_ptr<DemoServer> server;
    std::unique_ptr<kv::maindata::TMainData> mainData;
    std::unique_ptr<kv::inquiry::TdmFrameworkEvents> rules;
    kv::prompt::ScriptedPrompter prompter;
    kv::inquiry::DialogServices services;
    std::shared_ptr<kv::data::IINQUIRY> inquiry;
};

// This dialog takes no services, so the application object is enough and no demo server is
// started.
TEST(Gallery, TfrmGoto)
{
    widgetApplication();
    kv::inquiry::TfrmGoto dialog;
    dialog.edtInqNum()->setText(QStringLiteral("12"));
    save(dialog, QStringLiteral("TfrmGoto"), QSize(300, 110));
}

TEST(Gallery, TAddNoteFrm)
{
    widgetApplication();
    kv::inquiry::NoteRequest request;
    request.caption = QStringLiteral("Refer Inquiry Notes");
    request.showInstructions = true;
    request.instructions = QStringLiteral("Please enter any notes relating to this inquiry that you want to include in the e-mail notification.");
    // In Qt button texts the ampersand marks the shortcut letter, here Alt+S.
    request.updateCaption = QStringLiteral("&Send");
    request.text = QStringLiteral("The customer will be on site until 5 pm.");
    kv::inquiry::TAddNoteFrm dialog(request);
    dialog.ShowAppendOption();
    save(dialog, QStringLiteral("TAddNoteFrm"), QSize(420, 300));
}

TEST(Gallery, TfrmSelectPriority)
{
    InquiryDialogsDemo demo;
    ASSERT_TRUE(demo.ready());
    kv::inquiry::TfrmSelectPriority dialog(demo.services);
    dialog.SetInquiry(demo.inquiry);
    save(dialog, QStringLiteral("TfrmSelectPriority"), QSize(300, 100));
}

TEST(Gallery, TfrmInquirySchedule)
{
    InquiryDialogsDemo demo;
    ASSERT_TRUE(demo.ready());
    // State and date are set on the object in memory before the dialog receives it, so the dialog
    // starts from a scheduled inquiry. The time is 14:30 on the day after the demo clock's date.
    demo.inquiry->STATE().SetAsString(QStringLiteral("S"));
    demo.inquiry->WHENSCHED().SetAsDateTime(kv::data::toTDateTime(QDateTime(QDate(2026, 12, 18), QTime(14, 30))));
    kv::inquiry::TfrmInquirySchedule dialog(demo.services, {});
    dialog.SetInquiry(demo.inquiry);
    save(dialog, QStringLiteral("TfrmInquirySchedule"), QSize(560, 420));
}

TEST(Gallery, Tfrm_FinishInquiry)
{
    InquiryDialogsDemo demo;
    ASSERT_TRUE(demo.ready());
    kv::inquiry::Tfrm_FinishInquiry dialog(demo.services);
    dialog.SetInquiry(demo.inquiry);
    save(dialog, QStringLiteral("Tfrm_FinishInquiry"), QSize(380, 320));
}

TEST(Gallery, TReferFrm)
{
    InquiryDialogsDemo demo;
    ASSERT_TRUE(demo.ready());
    // The model is a separate local declared before the dialog, which works on it and so must be
    // destroyed first.
    kv::inquiry::ReferModel model(demo.services);
    model.setCaption(QStringLiteral("Refer %1 to").arg(demo.inquiry->INQNO().AsString()));
    kv::inquiry::TReferFrm dialog(model);
    dialog.focusNode({0, 0});
    save(dialog, QStringLiteral("TReferFrm"), QSize(320, 420));
}

TEST(Gallery, TFrmSearch)
{
    InquiryDialogsDemo demo;
    ASSERT_TRUE(demo.ready());
    // A word of a demo inquiry's description, found in the notes and tips too.
    const QString word = demo.inquiry->DESCR().AsString().section(QLatin1Char(' '), 0, 0);
    // The word is the text before the first space, so a description like "Printer jams daily"
    // would give "Printer". An empty description would give no word to search for.
    ASSERT_FALSE(word.isEmpty());
    kv::inquiry::TFrmSearch dialog(demo.services, true);
    dialog.edtSearch()->setText(word);
    dialog.BtnSearchClick();
    // The search finishes in the background, and qWait keeps the event loop running so that its
    // results can arrive. The loop ends as soon as the search does, or after 500 waits of 10 ms,
    // about 5 seconds. Running out of time is not itself a failure; the row count below decides.
    for (int i = 0; i < 500 && dialog.model().searching(); ++i)
        QTest::qWait(10);
    EXPECT_GT(dialog.model().rowCount(), 0);
    save(dialog, QStringLiteral("TFrmSearch"), QSize(760, 500));
}

TEST(Gallery, TfrmManagersPanel2)
{
    InquiryDialogsDemo demo;
    ASSERT_TRUE(demo.ready());
    kv::stats::TfrmManagersPanel2 window(demo.mainData->Connection(), demo.prompter, demo.services.clock, kv::FormatSettings::us());
    window.model().setDates(QDate(2026, 9, 1), QDate(2026, 12, 17));
    // The dates were given to the model directly, so the edit field is set to the same start date
    // to make the picture agree with the figures.
    window.edFromDate()->setDate(QDate(2026, 9, 1));
    window.reload();
    EXPECT_GT(window.model().rowCount(), 0);
    save(window, QStringLiteral("TfrmManagersPanel2"), QSize(760, 520));
    // The report is prepared from the window's model, so it has to come after the reload that
    // fills it.
    auto pages = kv::stats::PrepareStatsReport(window.model());
    ASSERT_TRUE(pages.ok()) << pages.error().toStdString();
    kv::report::ReportPreviewWindow preview(demo.prompter);
    // The pages are moved into the preview, and the result must not be read after this.
    preview.setReport(std::move(*pages));
    save(preview, QStringLiteral("InquiryStatisticsReport"), QSize(800, 900));
}

TEST(Gallery, Tfrm_InquiryLookup)
{
    InquiryDialogsDemo demo;
    ASSERT_TRUE(demo.ready());
    kv::inquiry::Tfrm_InquiryLookup dialog(demo.services);
    // With no limit on dates, the search does not depend on how old the demo inquiries are.
    dialog.model().chooseDates(kv::inquiry::InquiryLookupModel::DateRange::AllTime);
    dialog.btnSearchClick();
    save(dialog, QStringLiteral("Tfrm_InquiryLookup"), QSize(800, 480));
}

TEST(Gallery, TfrmContractOverride)
{
    InquiryDialogsDemo demo;
    ASSERT_TRUE(demo.ready());
    kv::inquiry::TContractOverride model(*demo.mainData->Connection(), demo.prompter, false);
    kv::inquiry::TfrmContractOverride dialog(model);
    // The fields are filled only for the picture. Nothing is submitted, so these values are not
    // checked against a user.
    dialog.rzedtUserName()->setText(QStringLiteral("ADMIN"));
    dialog.rzedtPassword()->setText(QStringLiteral("secret"));
    save(dialog, QStringLiteral("TfrmContractOverride"), QSize(360, 200));
}

TEST(Gallery, Tfrm_BillingPrompt)
{
    InquiryDialogsDemo demo;
    ASSERT_TRUE(demo.ready());
    // The rules create the time log, and the test then fills in just what the dialog is to show.
    auto log = demo.rules->NewTimeLog();
    log->LOGACTION().SetAsString(QStringLiteral("Phone support"));
    kv::inquiry::Tfrm_BillingPrompt dialog(demo.services);
    dialog.SetTimeLog(log);
    save(dialog, QStringLiteral("Tfrm_BillingPrompt"), QSize(380, 110));
}

TEST(Gallery, Tfrm_BillingInfo)
{
    InquiryDialogsDemo demo;
    ASSERT_TRUE(demo.ready());
    auto log = demo.rules->NewTimeLog();
    const QDateTime start(QDate(2026, 12, 17), QTime(9, 12, 5));
    log->SDATE().SetAsDateTime(kv::data::toTDateTime(start));
    // 17 * 60 + 40 is 1060 seconds, so the log runs from 09:12:05 to 09:29:45. The minutes below
    // are entered by hand to fit this: 17 minutes 40 seconds counted as 18, and 20 billed.
    log->EDATE().SetAsDateTime(kv::data::toTDateTime(start.addSecs(17 * 60 + 40)));
    log->RAWMINS().SetAsInteger(18);
    log->LOGMINS().SetAsInteger(18);
    log->BILLMINS().SetAsInteger(20);
    log->BILLABLE().SetAsBoolean(true);
    log->LOGACTION().SetAsString(QStringLiteral("Phone support"));
    log->BILLNOTES().SetAsString(QStringLiteral("Walked through the driver update."));
    kv::inquiry::Tfrm_BillingInfo dialog(demo.services);
    dialog.SetInquiry(demo.inquiry);
    // Null stands for an inquiry without a contract. Inquiry and contract are both set before the
    // time log.
    dialog.SetContract(nullptr);
    dialog.SetTimeLog(log);
    save(dialog, QStringLiteral("Tfrm_BillingInfo"), QSize(480, 520));
}

TEST(Gallery, TfrmTimeLogTimeEdit)
{
    InquiryDialogsDemo demo;
    ASSERT_TRUE(demo.ready());
    const QDateTime start(QDate(2026, 12, 17), QTime(9, 12, 5));
    // Covers the same span as the billing test, 09:12:05 to 09:29:45, but passes the two times
    // directly and needs no time log.
    kv::inquiry::TfrmTimeLogTimeEdit dialog(demo.services, start, start.addSecs(17 * 60 + 40));
    save(dialog, QStringLiteral("TfrmTimeLogTimeEdit"), QSize(360, 130));
}

} // namespace
} // namespace kvtest
