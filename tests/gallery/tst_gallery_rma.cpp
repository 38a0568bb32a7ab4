// Gallery pictures of the return windows over the demo help desk with a few
// returns: the RMA dialog, the inquiry's RMA tab, the RMA list, the listing's
// filter and its preview, and KvConfig's RMA settings page.

#include "gallery.h"

#include <clientprogramfixture.h>
#include <configfixture.h>
#include <rmafixture.h>

#include <config/core/pagenames.h>
#include <rmapage/rmasettings.h>
#include <rmapagewidgets/rmasettingsview.h>
#include <config/widgets/mainform.h>

#include <rma/rmaedit.h>
#include <rmawidgets/rmaeditform.h>
#include <rmawidgets/rmalistform.h>
#include <rmawidgets/rmalistingform.h>
#include <rmawidgets/rmatabpage.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <reportpreview/reportpreviewwindow.h>

#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// Takes pictures of the return windows over a demo database and of the settings page in the
// configuration window. RmaGalleryDemo adds settings, a status list and three returns on one
// inquiry to the base fixture; the first test builds its models over that. Those models are shared
// between pictures and changed in between, so the order of the steps decides what a picture shows.
// The second test has its own folders and database and uses nothing of the demo.
struct RmaGalleryDemo : RmaDemo {
    RmaGalleryDemo() : RmaDemo(Engine::SQLite)
    {
        // A constructor cannot report failure, so it stops before it touches the inquiry; the test
        // asserts ready() again before it goes on.
        if (!ready())
            return;
        // The numbers written below follow this mask but are not generated from it: RMA-2612-00041
        // has the year 26, the month 12 and five digits.
        setSetting(QStringLiteral("RMA_Mask"), QStringLiteral("RMA-<YER2><MTH2>-<RID5>"));
        setSetting(QStringLiteral("RMA_STRING1"), QStringLiteral("Courier"));
        setSetting(QStringLiteral("RMA_DATE1"), QStringLiteral("Promised by"));
        // The list contains the three statuses the rows use, and Repaired besides.
        makeList(QStringLiteral("STATUS"), {QStringLiteral("Awaiting goods"), QStringLiteral("Received"), QStringLiteral("Repaired"),
                                            QStringLiteral("Shipped")},
                 false, true);
        const int inquiryId = inquiry->INQUIRY_ID().AsInteger();
        // Only the columns that differ between the returns stand here; the loop gives the same
        // product, category, user, text and date to the three of them.
        const struct {
            const char *no, *company, *name, *status, *serial, *courier;
            bool complete;
        } rows[] = {{"RMA-2612-00041", "Northwind Traders", "Pat Doyle", "Shipped", "SN-88412", "Parcelforce", true},
                    {"RMA-2612-00042", "Contoso Pharmacy", "Ann Lee", "Received", "SN-10077", "DHL", false},
                    {"RMA-2612-00043", "O'Brien & Sons", "Sean O'Brien", "Awaiting goods", "SN-55120", "", false}};
        // The three returns hang on the fixture's inquiry, so the inquiry's RMA tab has something
        // to list. The last one has an empty courier.
        for (const auto &r : rows)
            insertRma({{QStringLiteral("RMANO"), QLatin1String(r.no)},
                       {QStringLiteral("CUSTCOM"), QLatin1String(r.company)},
                       {QStringLiteral("CUSTNAME"), QLatin1String(r.name)},
                       {QStringLiteral("STATUS"), QLatin1String(r.status)},
                       {QStringLiteral("SERIALNO"), QLatin1String(r.serial)},
                       {QStringLiteral("USERFLD01"), QLatin1String(r.courier)},
                       {QStringLiteral("PRODUCT"), productDesc},
                       {QStringLiteral("CATEGORY"), categoryName},
                       {QStringLiteral("RMATYPE"), QStringLiteral("Repair")},
                       {QStringLiteral("RMAUSER"), QStringLiteral("TBAKER")},
                       {QStringLiteral("DESCR"), QStringLiteral("Paper feed jams")},
                       {QStringLiteral("COMPLETE"), r.complete},
                       {QStringLiteral("RMADATE"), QDateTime(QDate(2026, 12, 14), QTime(9, 30))},
                       {QStringLiteral("INQUIRY_ID"), inquiryId}});
    }
};

} // namespace

TEST(GalleryRma, TheReturnWindows)
{
    // Widgets need the application object, so this comes before the first window.
    widgetApplication();
    RmaGalleryDemo demo;
    ASSERT_TRUE(demo.ready());

    // Sorted by RMANO, so front() is the return with the lowest number. front() needs a non-empty
    // list, which the inserted rows provide.
    auto first = kv::data::As<kv::data::IRMA>(
        kv::data::SelectObjects(QStringLiteral("RMA"), QString(), QStringLiteral("RMANO"), 1).front());
    {
        kv::rma::RmaEditModel model(demo.services);
        // The return, the inquiry and the two notes are put into the model before the dialog is
        // built on it, so the first picture shows them.
        model.SetRma(first);
        model.SetInquiry(demo.inquiry);
        model.Values().notepad = QStringLiteral("Customer reports the paper feed jams after 20 sheets.");
        model.Values().shipNote = QStringLiteral("Send back by courier, signature required.");
        kv::rma::TfrmRMAEdit dialog(model, demo.prompter, demo.mainData.get());
        save(dialog, QStringLiteral("TfrmRMAEdit"), QSize(640, 520));
        // The switch comes after the first picture. A second dialog is then built on the same
        // model, and so takes in the read-only state from the start.
        model.SetReadOnly(true);
        kv::rma::TfrmRMAEdit readOnly(model, demo.prompter, demo.mainData.get());
        save(readOnly, QStringLiteral("TfrmRMAEdit-ReadOnly"), QSize(640, 520));
        // The printout comes from the same model as the dialogs, so it is about the return and the
        // notes set above.
        auto report = model.PrintReport();
        ASSERT_TRUE(report.ok()) << report.error().toStdString();
        kv::report::ReportPreviewWindow preview(demo.prompter);
        preview.setReport(std::move(*report));
        save(preview, QStringLiteral("TfrmRMAEdit-Print"), QSize(700, 600));
    }
    {
        // Read again from the table, without a condition, so that the tab gets the stored returns
        // and not just the one edited above.
        auto list = std::make_shared<kv::data::IInterfaceList>(
            kv::data::SelectObjects(QStringLiteral("RMA"), QString(), QStringLiteral("RMANO"), 0));
        kv::rma::TInqTab_Rma page(demo.services);
        page.SetInquiry(demo.inquiry);
        // The page gets an empty list of deleted returns, of its own, before the list it shows.
        page.SetDeletedRmas(std::make_shared<kv::data::IInterfaceList>());
        page.SetRmas(list);
        save(page, QStringLiteral("TInqTab_Rma"), QSize(620, 260));
    }
    {
        kv::rma::TfrmRMAList window(demo.services);
        save(window, QStringLiteral("TfrmRMAList"), QSize(760, 360));
        kv::rma::RmaListingModel listing(demo.services);
        // Fills the filter in advance, so that the dialog's picture has a company in it. The
        // apostrophe matches the third return, O'Brien & Sons.
        listing.Preset(QStringLiteral("CUSTCOM"), QStringLiteral("O'Brien"), kv::rma::RmaType::All);
        kv::rma::TfrmRMAListingConfig dialog(listing, demo.prompter);
        save(dialog, QStringLiteral("TfrmRMAListingConfig"), QSize(380, 420));
        // Cleared after the dialog's picture and before the report is made; otherwise the preview
        // would still be narrowed to that one company.
        listing.Filter().text(kv::rma::ListingField::Company).clear();
        auto report = listing.Report();
        ASSERT_TRUE(report.ok()) << report.error().toStdString();
        kv::report::ReportPreviewWindow preview(demo.prompter);
        // The report is moved into the window and must not be used afterwards.
        preview.setReport(std::move(*report));
        save(preview, QStringLiteral("TfrmRMAListingConfig-Preview"), QSize(900, 640));
    }
}

TEST(GalleryRma, TheRmaSettingsPage)
{
    widgetApplication();
    config::ConfigFolders folders(Engine::SQLite);
    ASSERT_TRUE(folders.valid()) << folders.error().toStdString();
    // The page is registered before the window is built and before ShowPage asks for it by name.
    kv::config::registerRmaPages(folders.registry());
    // The whole group is given as one text of key=value lines ended by CR and LF. It is stored
    // before the page is shown, so that the page has values to load.
    folders.setGroup(QStringLiteral("RMA"), QStringLiteral("UseRMA=-1\r\nRMA_Mask=RMA-<YER2><MTH2>-<RID6>\r\nRMA_STRING1=Courier\r\n"
                                                           "RMA_DATE1=Promised by\r\n"));
    // The login is asserted, so the window is not built when it fails.
    ASSERT_TRUE(folders.data().ValidLogin(QStringLiteral("ADMIN"), config::ConfigFolders::adminPassword()));
    kv::config::TfrmMainForm window(folders.host(), folders.serverDir(), nullptr);
    // The views are added to this window, so this must follow its construction and precede the
    // first page shown.
    kv::config::registerRmaViews(window);
    // The hub is shown first and the settings page is opened from there.
    folders.host().ShowPage(kv::config::pages::hub(), false);
    folders.host().ShowPage(kv::config::pages::rmaSettings(), true);
    save(window, QStringLiteral("TRMASettings"), QSize(538, 428));
}

} // namespace kvtest
