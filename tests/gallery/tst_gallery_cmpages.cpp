// Gallery pictures of the configuration utility's contact-manager pages, each
// in the window over a demo server, the verification once with the built-in
// manager's successful run and once with settings it refuses.

#include "gallery.h"

#include <clientprogramfixture.h>
#include <configfixture.h>

#include <cmpages/cmpagenames.h>
#include <cmpageswidgets/cmviews.h>
#include <pickfieldwidgets/fieldpickerdialog.h>
#include <fieldpicker/fieldpicker.h>
#include <config/core/pagenames.h>
#include <settings/kelvarosettings.h>
#include <settingspageswidgets/settingsviews.h>
#include <config/widgets/mainform.h>

#include <QApplication>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

using namespace kv::config;
using kv::cmlinks::TfrmFieldPicker;

// A single main window is driven through the contact-manager pages: each step writes the settings
// or session values for a page, reaches the page through the host and saves a picture under the
// page's name. Window, host and data all come from one ConfigFolders, so whatever a step writes
// stays in force for the later ones. The order of the steps therefore matters: the manager code is
// set before its pages, changed mappings are put back, and database rows are added before the
// pages that list them. Pictures of the window share this size, while the two picker dialogs have
// their own.
const QSize kWindow(538, 428);

} // namespace

TEST(GalleryCMPages, EveryContactManagerPage)
{
    // Qt needs its application object before the first widget is constructed, so this comes ahead
    // of the window.
    widgetApplication();
    config::ConfigFolders folders(Engine::SQLite);
    ASSERT_TRUE(folders.valid()) << folders.error().toStdString();
    // A reference, so the login below and the session values set later act on the data object held
    // by folders and not on a copy.
    auto &data = folders.data();
    (void)data.ValidLogin(QStringLiteral("ADMIN"), config::ConfigFolders::adminPassword());
    TfrmMainForm window(folders.host(), folders.serverDir(), nullptr);
    // Registration takes the window, so it follows its construction, and it comes before the first
    // show(), which already asks for one of these pages.
    registerSettingsPageViews(window);
    registerCMPageViews(window);
    // Goes by way of the hub, so that two calls in a row for the same page, as in the two
    // verification pictures, leave the page and enter it again. The pending events are then
    // processed, so that posted layout and paint work is done before the caller saves the picture.
    auto show = [&folders](const QString &page) {
        folders.host().ShowPage(pages::hub(), false);
        folders.host().ShowPage(page, true);
        QApplication::processEvents();
    };
    // Passes the complete text of the group, for example "ContactManager=STD" for the code STD.
    // Call it before show(), so that the page is entered with the new code.
    auto code = [&folders](const QString &c) { folders.setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=") + c); };

    code(QStringLiteral("ACT2013"));
    show(pages::cmLinkSelect());
    save(window, pages::cmLinkSelect(), kWindow);
    code(QStringLiteral("STD"));
    show(pages::cmLinkMenu());
    save(window, pages::cmLinkMenu(), kWindow);

    // The mode lives in the session and not in the settings. It is not changed again, so the
    // refused verification further down runs in the same mode as this one.
    data.SetSession(QStringLiteral("CMLinkVerify_Mode"), QStringLiteral("VERIFYONLY"));
    show(pages::cmLinkVerify());
    save(window, pages::cmLinkVerify(), kWindow);
    // Keeps the stored mappings so that they can be written back after the refused picture.
    // Otherwise the later steps that return to STD would run with the group left at its single
    // mapping.
    const QString mappings = data.Settings().GetSettingGroupText(QStringLiteral("CMLINK.SA"));
    folders.setGroup(QStringLiteral("CMLINK.SA"), QStringLiteral("MAP_ConName=CONTACTNAME"));
    show(pages::cmLinkVerify());
    save(window, pages::cmLinkVerify() + QStringLiteral("-Refused"), kWindow);
    folders.setGroup(QStringLiteral("CMLINK.SA"), mappings);

    // Set once for both ACT pages; between them only the manager code changes.
    folders.setGroup(QStringLiteral("CMLINK.ACT"), QStringLiteral("CMDB_Path=/srv/act/contacts.dbf"));
    code(QStringLiteral("ACT"));
    show(pages::cmActConfig());
    save(window, pages::cmActConfig(), kWindow);
    code(QStringLiteral("ACTD2"));
    show(pages::cmActDNConfig());
    save(window, pages::cmActDNConfig(), kWindow);

    code(QStringLiteral("GMW"));
    show(pages::cmGoldmineDbase());
    save(window, pages::cmGoldmineDbase(), kWindow);
    code(QStringLiteral("GMS"));
    // Three settings in one text, separated by CR LF. They stay in place for the two GMC pages as
    // well, until the group is written again for the database selection.
    folders.setGroup(QStringLiteral("CMLINK.GM"), QStringLiteral("GoldDir=MSSQL:GoldMine:DBO\r\nSysDir=/srv/goldmine/\r\nGM_SQLNAME=sa"));
    show(pages::cmGoldmineSql());
    save(window, pages::cmGoldmineSql(), kWindow);
    code(QStringLiteral("GMC"));
    show(pages::cmGoldmineCorp());
    save(window, pages::cmGoldmineCorp(), kWindow);
    show(pages::cmGoldmineLogin());
    save(window, pages::cmGoldmineLogin(), kWindow);
    // Gives one chosen database out of two: DBCount=1 agrees with the single SelectedDB1 entry,
    // and the session list below offers Sales and Support. The setting joins name and database
    // with an asterisk, the session list with an equals sign and a tab after each entry.
    folders.setGroup(QStringLiteral("CMLINK.GM"), QStringLiteral("DBCount=1\r\nSelectedDB1=Sales*MSSQL:Sales:DBO\r\nDefaultDatabase=MSSQL:Sales:DBO"));
    data.SetSession(QStringLiteral("CMLinkVerify_DatabaseList"), QStringLiteral("Sales=MSSQL:Sales:DBO\tSupport=MSSQL:Support:DBO\t"));
    show(pages::cmGoldmineDBSelect());
    save(window, pages::cmGoldmineDBSelect(), kWindow);

    code(QStringLiteral("BCM"));
    folders.setGroup(QStringLiteral("CMLINK.BCM"), QStringLiteral("BCM_Database=SERVER2"));
    show(pages::cmBCMConfig());
    save(window, pages::cmBCMConfig(), kWindow);

    code(QStringLiteral("OLK"));
    folders.setGroup(QStringLiteral("CMLINK.TS"), QStringLiteral("DefaultDatabase=Contacts"));
    // The same session value held the database list above, so it has to be replaced or Sales and
    // Support would still be in it. These entries are plain names, each ended by a tab.
    data.SetSession(QStringLiteral("CMLinkVerify_DatabaseList"), QStringLiteral("Contacts\tPublic Folders\\Customers\tArchive\t"));
    show(pages::cmOutlookFolders());
    save(window, pages::cmOutlookFolders(), kWindow);

    code(QStringLiteral("STD"));
    for (const QString &page : {pages::cmMapGeneralFields(), pages::cmMapAdditionalFields(), pages::cmMapUserFields()}) {
        show(page);
        save(window, page, kWindow);
    }
    {
        // The link is asserted before value() is used for the model. The model then needs its
        // order kept: the link first, then the fill from the contact manager, and only then the
        // dialog over the filled model.
        auto link = data.LoadCurrentCMLink(true);
        ASSERT_TRUE(link) << link.error().toStdString();
        FieldPickerModel model(data.KelvaroDB());
        ASSERT_TRUE(model.setLink(link.value()));
        ASSERT_TRUE(model.fill(TFieldSource::fsContactManager));
        TfrmFieldPicker picker(model, TFieldSource::fsContactManager);
        save(picker, QStringLiteral("TfrmFieldPicker"), QSize(480, 360));
        // This second model gets neither a link nor a fill, because its dialog opens on the choice
        // of a source.
        FieldPickerModel choose(data.KelvaroDB());
        TfrmFieldPicker sources(choose, TFieldSource::fsUserPickSource);
        save(sources, QStringLiteral("TfrmFieldPicker-Sources"), QSize(680, 360));
        data.UnloadCMLink();
    }

    show(pages::cmCustomFieldsMenu());
    // Set after the menu was shown, so it is the value in place when the properties page opens.
    // That page is opened directly, since show() would go back through the hub first.
    data.SetSession(QStringLiteral("CMCustomFieldId"), QStringLiteral("-1"));
    folders.host().ShowPage(pages::cmCustomFieldProperties(), true);
    save(window, pages::cmCustomFieldProperties(), kWindow);
    (void)folders.database()->execute(QStringLiteral("ALTER TABLE CONTACTS ADD Region TEXT"));
    (void)folders.database()->insert(QStringLiteral("CONFLDS"), QStringLiteral("CONFLDS_ID"),
                                     {{QStringLiteral("TABLE_NAME"), QStringLiteral("Contacts")},
                                      {QStringLiteral("FIELD_NAME"), QStringLiteral("Region")},
                                      {QStringLiteral("PROMPT"), QStringLiteral("Region")},
                                      {QStringLiteral("FIELD_TYPE"), QStringLiteral("PickList")},
                                      {QStringLiteral("FIELD_SIZE"), 25}});
    // The menu is entered again after the Region column and its CONFLDS row were added, so the
    // saved picture is taken with a custom field in the database.
    show(pages::cmCustomFieldsMenu());
    save(window, pages::cmCustomFieldsMenu(), kWindow);

    // Makes three different rows for view 1: position 1 is CITY and may be modified, position 2 is
    // STATE and may not, and position 3 has no table, field or caption.
    for (int position = 1; position <= 3; ++position)
        (void)folders.database()->insert(QStringLiteral("FIELDMAP"), QStringLiteral("FIELDMAP_ID"),
                                         {{QStringLiteral("VIEWID"), 1},
                                          {QStringLiteral("MAP_POSITION"), position},
                                          {QStringLiteral("TableName"), position == 3 ? QString() : QStringLiteral("Contacts")},
                                          {QStringLiteral("FieldName"), position == 1 ? QStringLiteral("CITY") : position == 2 ? QStringLiteral("STATE") : QString()},
                                          {QStringLiteral("CAPTION"), position == 1 ? QStringLiteral("City") : position == 2 ? QStringLiteral("State") : QString()},
                                          {QStringLiteral("CANMODIFY"), position == 1},
                                          {QStringLiteral("FIELDVALIDATOR"), QStringLiteral("STRING")}});
    show(pages::cmInquiryTabFields());
    save(window, pages::cmInquiryTabFields(), kWindow);
    folders.host().ShowPage(pages::cmInquiryTabDetails(), true);
    save(window, pages::cmInquiryTabDetails(), kWindow);
    // Finds the id by caption because the inserts above assign it. MIN yields one value even when
    // several rows of the view match, and the session keeps it as text.
    data.SetSession(QStringLiteral("CMInquiryTabFields.SelectedFieldId"),
                    folders.scalar(QStringLiteral("SELECT MIN(FIELDMAP_ID) FROM FIELDMAP WHERE VIEWID = 1 AND CAPTION = 'City'")).toString());
    show(pages::cmInquiryTabFieldDetails());
    save(window, pages::cmInquiryTabFieldDetails(), kWindow);

    const struct {
        const char *code;
        QString page;
    } advanced[] = {{"ACTDN", pages::cmActAdvanced()},
                    {"GMS", pages::cmGoldmineAdvanced()},
                    {"STD", pages::cmSAAdvanced()},
                    {"OLK", pages::cmOutlookAdvanced()}};
    // Each advanced page is paired with the manager code it is shown under, and the code has to be
    // written before the page is entered.
    for (const auto &a : advanced) {
        code(QString::fromLatin1(a.code));
        show(a.page);
        save(window, a.page, kWindow);
    }
}

} // namespace kvtest
