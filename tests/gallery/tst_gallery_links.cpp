// Gallery pictures of the links windows over the demo help desk with a few
// links: Link Properties (editable, a missing file, read-only), the main
// window's Links dialog, the inquiry's Links tab and the contact links tab.

#include "gallery.h"

#include <clientprogramfixture.h>
#include <rmafixture.h>

#include <linkswidgets/linkpropform.h>
#include <linkswidgets/linksforms.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <launcher/recordinglauncher.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace kvtest {

// Prepares one inquiry and one contact with the same three links and saves a picture of each
// window that shows them. The operator's rights and the link folder are set up first, then a loop
// writes the rows and collects the inquiry's links as loaded objects. The property dialogs and the
// inquiry's tab draw on that collected list, while the Links dialog and the contact tab are given
// just an inquiry or a contact key. The windows share one services struct of plain pointers, so
// the demo and the launcher must outlive them.
TEST(GalleryLinks, TheLinksWindows)
{
    widgetApplication();
    RmaDemo demo(Engine::SQLite);
    ASSERT_TRUE(demo.ready());
    // One bound value fills all three columns, and without a WHERE clause every user gets the
    // rights. It runs before the user is loaded below, so the loaded record already carries them.
    ASSERT_TRUE(demo.db->execute(QStringLiteral("UPDATE USERS SET SEC_ADD_LINK = :t, SEC_EDIT_LINK = :t, SEC_DEL_LINK = :t"),
                                 {{QStringLiteral(":t"), true}})
                    .ok());
    auto users = kv::data::SelectObjects(QStringLiteral("Users"), QStringLiteral("OPERID = 'ADMIN'"), QString(), 0);
    demo.mainData->SetCurrentUser(kv::data::As<kv::data::IUSERS>(users.front()));
    kv::launch::RecordingLauncher launcher;
    kv::links::LinkServices services;
    services.mainData = demo.mainData.get();
    services.prompter = &demo.prompter;
    services.rules = demo.rules.get();
    services.launcher = &launcher;
    services.formatSettings = kv::FormatSettings::us();
    const kv::links::LinkFolders folders = kv::links::linkFolders(services);
    QDir().mkpath(folders.links);
    // An empty file is enough, since it only has to exist for the first link to point at something
    // real. The name is joined directly to folders.links, which must therefore end in a separator.
    QFile guide(folders.links + QStringLiteral("Setup guide.pdf"));
    ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
    guide.close();

    const int inquiryId = demo.inquiry->INQUIRY_ID().AsInteger();
    const QString conId = demo.inquiry->ConID().AsString();
    // The kind goes into LINKTYPE of the launch row made for each link: 0 for the two documents
    // and 2 for the e-mail. The files are a bare name, a full path and another bare name, and only
    // the first is created by this test.
    const struct {
        const char *type, *description, *file;
        int kind;
    } rows[] = {{"Document", "Setup guide", "Setup guide.pdf", 0},
                {"Spreadsheet", "Price list 2027", "C:\\Shared\\Prices.xlsx", 0},
                {"Received e-mail", "Re: paper feed jams", "20261214-0931.KVE", 2}};
    auto list = std::make_shared<kv::data::IInterfaceList>();
    // Moves on once per link, in the middle of the loop body, so the contact's copy is dated a day
    // later than the inquiry's: the first link gets 10 and 11 December, the second 11 and 12, the
    // third 12 and 13.
    int day = 10;
    for (const auto &r : rows) {
        // Inserted first because both link rows below store its key.
        auto type = demo.db->insert(QStringLiteral("LINKLAUNCH"), QStringLiteral("LINKLAUNCH_ID"),
                                    {{QStringLiteral("DESCRIPTION"), QLatin1String(r.type)}, {QStringLiteral("LINKTYPE"), r.kind}});
        ASSERT_TRUE(type.ok());
        auto id = demo.db->insert(QStringLiteral("LINKS"), QStringLiteral("LINKS_ID"),
                                  {{QStringLiteral("INQUIRY_ID"), inquiryId},
                                   {QStringLiteral("ConID"), conId},
                                   {QStringLiteral("LINKS_DESCRIPTION"), QLatin1String(r.description)},
                                   {QStringLiteral("LINKFILENAME"), QLatin1String(r.file)},
                                   {QStringLiteral("LINKUSER"), QStringLiteral("TBAKER")},
                                   {QStringLiteral("LINKDATE"), QDateTime(QDate(2026, 12, day++), QTime(9, 30))},
                                   {QStringLiteral("LINKLAUNCH_ID"), *type}});
        ASSERT_TRUE(id.ok());
        // Contact 7 is the one the contact links tab opens at the end, there passed as text.
        auto cid = demo.db->insert(QStringLiteral("CONLINKS"), QStringLiteral("CONLINKS_ID"),
                                   {{QStringLiteral("CONTACTS_ID"), 7},
                                    {QStringLiteral("LINKS_DESCRIPTION"), QLatin1String(r.description)},
                                    {QStringLiteral("LINKFILENAME"), QLatin1String(r.file)},
                                    {QStringLiteral("LINKUSER"), QStringLiteral("TBAKER")},
                                    {QStringLiteral("LINKDATE"), QDateTime(QDate(2026, 12, day), QTime(11, 5))},
                                    {QStringLiteral("LINKLAUNCH_ID"), *type}});
        ASSERT_TRUE(cid.ok());
        // Loaded back by key so that the windows get full record objects; the list keeps the order
        // of rows, which the indexes below rely on.
        list->push_back(kv::data::LoadObject(QStringLiteral("Links"), *id));
    }
    {
        kv::links::LinkPropModel model(services);
        model.SetInquiryLink(kv::data::As<kv::data::ILINKS>(list->front()));
        kv::links::TLinkPropFrm dialog(model);
        save(dialog, QStringLiteral("TLinkPropFrm"), QSize(440, 300));
    }
    {
        kv::links::LinkPropModel model(services);
        // The second link, the spreadsheet with the full path, for which no file was made.
        model.SetInquiryLink(kv::data::As<kv::data::ILINKS>((*list)[1]));
        kv::links::TLinkPropFrm dialog(model);
        save(dialog, QStringLiteral("TLinkPropFrm-MissingFile"), QSize(440, 300));
        kv::links::LinkPropModel shown(services);
        shown.SetInquiryLink(kv::data::As<kv::data::ILINKS>((*list)[2]));
        // Set before the dialog is built on the model, so the dialog starts out read-only.
        shown.SetReadOnly(true);
        kv::links::TLinkPropFrm readOnly(shown);
        save(readOnly, QStringLiteral("TLinkPropFrm-ReadOnly"), QSize(440, 300));
    }
    {
        kv::links::TfrmLinks dialog(services);
        dialog.SetInquiry(demo.inquiry);
        save(dialog, QStringLiteral("TfrmLinks"), QSize(560, 340));
    }
    {
        kv::links::TInqTab_Links page(services);
        page.SetInquiry(demo.inquiry);
        // The tab gets a separate, empty list for deleted links, so removals are not mixed up with
        // the links being shown.
        page.SetDeletedLinks(std::make_shared<kv::data::IInterfaceList>());
        page.SetLinks(list);
        save(page, QStringLiteral("TInqTab_Links"), QSize(620, 280));
    }
    {
        kv::links::TContactTabLinks page(services);
        page.SetContactId(QStringLiteral("7"));
        save(page, QStringLiteral("TContactTabLinks"), QSize(620, 280));
    }
}

} // namespace kvtest
