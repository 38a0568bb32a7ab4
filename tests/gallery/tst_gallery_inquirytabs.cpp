// The inquiry window's own tab pages and their dialogs in the window gallery,
// over the demo help desk: the window on each page (field view, customer
// status, a custom page, history, tasks, contract), the task dialog on a demo
// task, the reopen question and the user-fields dialog.

#include <clientprogramfixture.h>

#include <rules/frameworkevents.h>
#include <tabs/systemview.h>
#include <tabswidgets/contactdetailsfrm.h>
#include <tabswidgets/registertabwidgets.h>
#include <tabswidgets/taskdetailsfrm.h>
#include <tabswidgets/userfieldsdlg.h>
#include <windowwidgets/inquiryrecordform.h>

#include <linkclient/cmlinks.h>
#include <maindata/globaldata.h>
#include <standalone/orvstandalonecmlink.h>
#include <tables/kelvarodm.h>
#include <tables/kelvarodminterfaces.h>

#include <db/connection.h>
#include <framework/framework.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>
#include <settings/kelvarosettings.h>

#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "gallery.h"

namespace kvtest {
namespace {

// Replaces the whole text of one settings group, so keys missing from the new text are gone. It
// tries an update first and inserts a row only when the update touched none. A failed ASSERT here
// marks the test as failed but returns only from this helper, and the caller carries on.
void setGroup(kv::db::Connection &db, const QString &group, const QString &text)
{
    auto updated = db.execute(QStringLiteral("UPDATE GLOBALSETTINGS SET Data = :d WHERE DataKey = :k"),
                              {{QStringLiteral(":d"), text}, {QStringLiteral(":k"), group}});
    ASSERT_TRUE(updated.ok());
    if (*updated == 0)
        ASSERT_TRUE(db.insert(QStringLiteral("GLOBALSETTINGS"), QStringLiteral("GlobalSettings_ID"),
                              {{QStringLiteral("DataKey"), group}, {QStringLiteral("Data"), text}})
                        .ok());
}

// Everything the pages show is written to the database first: field map, settings groups, inquiry
// data and contract. Only then are the main data, contact links, rules and window built over it,
// so they find the finished set-up whenever they read it. The window is pictured once per tab, and
// the separate dialogs follow on the same services. Later objects hold plain pointers to earlier
// ones, so the order of the declarations is also the order of lifetimes.
TEST(Gallery, InquiryTabPages)
{
    widgetApplication();
    auto server = DemoServer::create(Engine::SQLite);
    ASSERT_NE(server, nullptr);
    auto c = server->connect();
    ASSERT_TRUE(c.ok());
    auto db = c.value();
    // The administrator's set-up the pages show.
    struct Map {
        // One row of the field view. The first three entries take their values from the INQDATA
        // row inserted below, although they name the table Inquiry; the fourth shows the contact's
        // phone number.
        int position;
        const char *caption, *table, *field, *validator;
    } maps[] = {{1, "Serial number", "Inquiry", "USERFLD_TEXT01", "STRING"},
                {2, "Purchased", "Inquiry", "USERFLD_DATE01", "DATE"},
                {8, "Units", "Inquiry", "USERFLD_NUM01", "INTEGER"},
                {9, "Phone", "CONTACTS", "PHONE", ""}};
    ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM FIELDMAP")).ok()); // the demo's own field view makes way
    // Every entry goes to view 1, the view that the tab of type system:view:1 asks for below.
    for (const Map &m : maps)
        ASSERT_TRUE(db->insert(QStringLiteral("FIELDMAP"), QStringLiteral("FIELDMAP_ID"),
                               {{QStringLiteral("VIEWID"), 1}, {QStringLiteral("MAP_POSITION"), m.position},
                                {QStringLiteral("CAPTION"), QLatin1String(m.caption)}, {QStringLiteral("TableName"), QLatin1String(m.table)},
                                {QStringLiteral("FieldName"), QLatin1String(m.field)}, {QStringLiteral("FIELDVALIDATOR"), QLatin1String(m.validator)},
                                {QStringLiteral("CANMODIFY"), 1}})
                        .ok());
    // Each group is a single text of Key=Value lines ended by CR LF.
    setGroup(*db, QStringLiteral("Options"), QStringLiteral("QueueRefreshRate=360\r\nDefCurrentView=Default\r\nUserInqFields=True\r\n"));
    setGroup(*db, QStringLiteral("PROMPTS"),
             QStringLiteral("InquiryUserTab=Customer Status\r\nInquiryUserMemo=Status notes\r\nInquiryUserString1=Vendor ticket\r\n"
                            "InquiryUserString2=Courier\r\nUser1Prompt=Serial\r\nUser2Prompt=Market\r\n"));
    // Describes the tab strip in order. The custom tab places its controls by pixel position and
    // binds them to table.field names: the edit to USERFLD_TEXT03 and the memo to UserMemo, both
    // filled by the inserts below. Its Add Note button names the same memo field as its notepad.
    setGroup(*db, QStringLiteral("INQUIRYTABS"),
             QStringLiteral("<qnkv-inquiry-tab-config><tabs>"
                            "<tab name='view1' type='system:view:1' caption='Site'/>"
                            "<tab name='statuspub' type='system:statuspub'/>"
                            "<tab name='custom_261217100000' type='custom' caption='Visit'>"
                            "<label caption='Engineer' top='12' left='10' height='21' width='80'/>"
                            "<edit fieldname='inquiry.USERFLD_TEXT03' canedit='-1' top='10' left='100' height='21' width='180'/>"
                            "<label caption='Access' top='42' left='10' height='21' width='80'/>"
                            "<memo fieldname='userinqfields.UserMemo' canedit='-1' top='40' left='100' height='90' width='300'/>"
                            "<button caption='Add Note' type='addnote' notepad='userinqfields.UserMemo' top='40' left='410' height='25' width='90'/>"
                            "<button caption='Map' type='launch' filename='https://maps.example/' params='\\cmCITY' top='70' left='410' height='25' width='90'/>"
                            "</tab>"
                            "<tab name='history' type='system:history'/>"
                            "<tab name='tasks' type='system:tasks'/>"
                            "<tab name='contract' type='system:contract'/>"
                            "</tabs></qnkv-inquiry-tab-config>"));
    setGroup(*db, QStringLiteral("TIMEFILE"), QStringLiteral("TimeTracking=1\r\nTimeAction=2\r\n"));
    // The MAP_CT lines tell which contact column holds each part of a contract.
    // MAP_CT_Used=ConUsed, for example, leads to the 6 written to the contact below. A name
    // changed here has to be changed in that update too.
    setGroup(*db, QStringLiteral("CONTRACKING"),
             QStringLiteral("UseContractTracking=1\r\nContractType=D\r\nContract_Type_Default=F\r\nMAP_CT_Active=ConActive\r\n"
                            "MAP_CT_Type=ConType\r\nMAP_CT_StartDate=ConStartDate\r\nMAP_CT_EndDate=ConEndDate\r\n"
                            "MAP_CT_Purchased=ConPurchased\r\nMAP_CT_Used=ConUsed\r\nMAP_CT_Balance=ConBalance\r\n"));
    // Does the same for the contact's own details: each MAP line pairs a contact property with a
    // column of the demo database.
    setGroup(*db, QStringLiteral("CMLINK.SA"),
             QStringLiteral("MAP_ContactId=CONTACTS_ID\r\nMAP_ConName=CONTACT\r\nMAP_ConCompany=COMPANY\r\nMAP_conAddr1=ADDR1\r\n"
                            "MAP_conAddr2=ADDR2\r\nMAP_conCity=CITY\r\nMAP_conState=STATE\r\nMAP_conZip=ZIP\r\nMAP_conCountry=COUNTRY\r\n"
                            "MAP_conPhone=PHONE\r\nMAP_conFax=FAX\r\nMAP_conEmail=EMAIL\r\nMAP_conNotepad=NOTES\r\nMAP_conUsrFld1=SN\r\n"
                            "MAP_conUsrFld2=SN\r\n"));
    // The inquiry shown has open tasks; its contact holds an incident contract.
    const int id = db->scalar(QStringLiteral("SELECT MIN(T.INQUIRY_ID) FROM TASKS T JOIN INQUIRY I ON I.INQUIRY_ID = T.INQUIRY_ID "
                                             "WHERE T.COMPLETE = 0 AND I.FINISHED = 0"))->toInt();
    // MIN gives NULL when no unfinished inquiry has an open task. That converts to 0 and stops the
    // test here.
    ASSERT_GT(id, 0);
    // These values feed the mapped fields: the serial number, the purchase date of 14 March 2025
    // and 3 units. USERFLD_TEXT03 is not in the field map; it belongs to the custom tab.
    ASSERT_TRUE(db->insert(QStringLiteral("INQDATA"), QStringLiteral("INQDATA_ID"),
                           {{QStringLiteral("INQUIRY_ID"), id}, {QStringLiteral("USERFLD_TEXT01"), QStringLiteral("SN-20417")},
                            {QStringLiteral("USERFLD_DATE01"), QDateTime(QDate(2025, 3, 14), QTime(0, 0))},
                            {QStringLiteral("USERFLD_NUM01"), 3}, {QStringLiteral("USERFLD_TEXT03"), QStringLiteral("R. Patel")}})
                    .ok());
    // Kept as text because UserInqFields stores it that way below. The contact update turns it
    // back into a number for its key.
    const QString conId = db->scalar(QStringLiteral("SELECT ConID FROM INQUIRY WHERE INQUIRY_ID = :i"), {{QStringLiteral(":i"), id}})->toString();
    // Gives the contact an active contract for 2026 and 2027 with 20 purchased and 6 used. The
    // balance column is not written here.
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE CONTACTS SET ConActive = 'Y', ConType = 'I', ConStartDate = :s, ConEndDate = :e, "
                                           "ConPurchased = 20, ConUsed = 6 WHERE CONTACTS_ID = :c"),
                            {{QStringLiteral(":s"), QDateTime(QDate(2026, 1, 1), QTime(0, 0))},
                             {QStringLiteral(":e"), QDateTime(QDate(2027, 12, 31), QTime(0, 0))},
                             {QStringLiteral(":c"), conId.toInt()}})
                    .ok());
    // Supplies the customer status page with its two strings and its memo. The custom tab shows
    // the same memo.
    ASSERT_TRUE(db->insert(QStringLiteral("UserInqFields"), QStringLiteral("UserInqFields_ID"),
                           {{QStringLiteral("Inquiry_ID"), id}, {QStringLiteral("ConId"), conId},
                            {QStringLiteral("UserChar1"), QStringLiteral("VND-7781")}, {QStringLiteral("UserChar2"), QStringLiteral("Overnight")},
                            {QStringLiteral("UserMemo"), QStringLiteral("*** MGRACE *** Dec 17, 2026 at 10:00 AM\r\nGate code 4411, ask at the desk.")}})
                    .ok());

    // The registries are global, so leftovers from another test are removed before the types are
    // registered for this database.
    kv::data::ClearRegistries();
    kv::data::RegisterKelvaroTypes(db);
    // Clears the registries on every way out, including a failed ASSERT. Locals are destroyed in
    // reverse order, so this runs after the window, rules and main data are gone but before the
    // server is.
    struct Registries {
        ~Registries() { kv::data::ClearRegistries(); }
    } registries;
    QTemporaryDir local;
    // An ini file in the temporary folder takes the place of the user's registry, so the test
    // neither reads nor changes real settings.
    kv::registry::IniRegistry registry(local.filePath(QStringLiteral("registry.ini")));
    kv::maindata::MainDataOptions options;
    options.localDataFolder = local.filePath(QStringLiteral("local")) + QLatin1Char('/');
    kv::maindata::TMainData md(db, options);
    md.Settings().ForceServerPath(server->serverFolder());
    auto users = kv::data::TUSERSDM::Create(db)->SelectWithParams(QStringLiteral("OPERID = :o"), {{QStringLiteral(":o"), QStringLiteral("MGRACE")}});
    // The next line takes the first element, which is undefined for an empty list.
    ASSERT_FALSE(users.empty());
    md.SetCurrentUser(kv::data::As<kv::data::IUSERS>(users.front()));
    kv::prompt::ScriptedPrompter prompter;
    kv::cmlinks::CMLinksServices ls;
    ls.settings = &md.Settings();
    ls.registry = &registry;
    // The lambda holds its own copy of the connection pointer, so the connection stays alive for
    // as long as the factory does.
    ls.createStandAlone = [db] { return std::make_shared<kv::cmlinks::TOrvStandAloneCMLink>(db); };
    ls.prompter = &prompter;
    kv::cmlinks::TCMLinks links(ls);
    // The links are initialised from the settings and services above before the login, which uses
    // the same operator as the main data.
    links.Initialize();
    links.Login(QStringLiteral("MGRACE"), QString());
    kv::inquiry::FrameworkEventsServices rs;
    rs.mainData = &md;
    rs.links = &links;
    rs.prompter = &prompter;
    kv::inquiry::TdmFrameworkEvents rules(rs);

    kv::inquiry::TabServices ts;
    // Builds a new set of dialog services on each call. It captures by reference, so the main
    // data, prompter and rules must outlive every copy of these services.
    ts.dialog = [&] {
        kv::inquiry::DialogServices d;
        d.mainData = &md;
        d.prompter = &prompter;
        d.rules = &rules;
        return d;
    };
    ts.links = &links;
    kv::inquiry::TabPageRegistry pages;
    // The page types have to be registered before the window loads an inquiry, since it creates
    // its pages through the factory of this registry.
    kv::inquiry::registerInquiryTabWidgets(pages, ts);
    kv::inquiry::InquiryRecordServices s;
    s.mainData = &md;
    s.links = &links;
    s.prompter = &prompter;
    s.rules = &rules;
    s.pageFactory = pages.factory();
    kv::inquiry::TfrmInqRec window(s);
    auto inquiry = kv::data::Supports<kv::data::IINQUIRY>(kv::data::LoadObject(QStringLiteral("Inquiry"), id));
    // The result is null when the inquiry cannot be loaded or lacks the interface, and the window
    // must not be given that.
    ASSERT_NE(inquiry, nullptr);
    window.LoadInquiry(inquiry);
    // Looks the tab strip up by its object name, so renaming the widget makes this null and stops
    // the test on the next line.
    auto *strip = window.findChild<QTabWidget *>(QStringLiteral("tabStrip"));
    ASSERT_NE(strip, nullptr);
    const struct {
        // Pairs the kind of a tab, as the window's model reports it, with the name of its picture.
        const char *kind, *name;
    } shots[] = {{"view", "TInqTab_SystemView"}, {"statuspub", "TInqTab_InqStatus"}, {"custom", "TInqTab_Custom"},
                 {"history", "TInqTab_History"}, {"tasks", "TInqTab_Tasks"},          {"contract", "TInqTab_Contract"}};
    for (const auto &shot : shots) {
        // Starts at -1 to mark a tab that was not found. The search does not stop at a match, so
        // the last tab of a kind would win, but the configuration above has one of each.
        int index = -1;
        for (int i = 0; i < int(window.model().Tabs().size()); ++i)
            if (window.model().Tabs()[i].kind == QLatin1String(shot.kind))
                index = i;
        // A missing tab ends the test, and the message adds any prompts shown so far, which may
        // tell why the page was not made.
        ASSERT_GE(index, 0) << shot.kind << ": " << prompter.texts().join(u'|').toStdString();
        // The index found in the model is used for the strip as well, so both must keep their tabs
        // in the same order.
        strip->setCurrentIndex(index);
        save(window, QLatin1String(shot.name), QSize(1024, 760));
    }

    // The task dialog on a demo task of the inquiry (or a new one).
    auto tasks = kv::data::GetObjectType(QStringLiteral("Tasks"))->SelectWithParams(QStringLiteral("INQUIRY_ID > 0"), {}, QStringLiteral("TASKS_ID"), 1);
    ASSERT_FALSE(tasks.empty());
    auto task = kv::data::As<kv::data::ITASKS>(tasks.front());
    // The task comes from its own query and may belong to another inquiry than the one in the
    // window, so its inquiry is loaded separately.
    auto taskInquiry = kv::data::Supports<kv::data::IINQUIRY>(kv::data::LoadObject(QStringLiteral("Inquiry"), task->INQUIRY_ID().AsInteger()));
    // The task dialog gets this extended set of services instead of the plain one. It is a named
    // local so that it outlives the model built on it.
    const kv::inquiry::TabServices dialogs = kv::inquiry::WithTabDialogs(ts);
    kv::inquiry::TaskDetailsModel model(dialogs, task, taskInquiry, false, true);
    kv::inquiry::TTaskDetailsFrm taskDialog(model);
    save(taskDialog, QStringLiteral("TTaskDetailsFrm"), QSize(480, 600));
    kv::inquiry::TTaskReopenDlg reopen;
    save(reopen, QStringLiteral("TTaskReopenDlg"), QSize(520, 120));
    kv::inquiry::UserFieldsModel userFields(ts);
    // The two user fields are set on the object in memory before the model receives it. This is
    // the same object the window was given, so the change is not private to this dialog.
    inquiry->CONUSRFLD1().SetAsString(QStringLiteral("SN-20417"));
    inquiry->CONUSRFLD2().SetAsString(QStringLiteral("Retail"));
    userFields.SetInquiry(inquiry);
    kv::inquiry::TInquiryUserFields fieldsDialog(userFields);
    save(fieldsDialog, QStringLiteral("TInquiryUserFields"), QSize(420, 300));
    kv::inquiry::ContactDetailsModel company;
    // The inquiry is handed to the model first, so the dialog is created over a model that already
    // has its data.
    company.SetInquiry(inquiry);
    kv::inquiry::TfrmContactDetails companyDialog(company);
    save(companyDialog, QStringLiteral("TfrmContactDetails"), QSize(420, 320));
}

} // namespace
} // namespace kvtest
