// The known-issue windows in the window gallery, over the demo server folder:
// the list with its quick filter, the issue window on its notes and on its
// linked inquiries, the options and the print options, and the info base.
#include <bugs/bugdetails.h>
#include <bugswidgets/bugdetailsform.h>
#include <bugswidgets/bugreportoptionsdlg.h>
#include <bugswidgets/bugslistform.h>
#include <bugswidgets/bugsoptionsform.h>
#include <bugswidgets/infobaseform.h>
#include <bugswidgets/printinquiryform.h>
#include <dialogswidgets/addnotefrm.h>

#include <clientprogramfixture.h>

#include <db/connection.h>
#include <prompter/scriptedprompter.h>

#include <QComboBox>
#include <QRadioButton>
#include <QHash>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include "gallery.h"

namespace kvtest {
namespace {

using namespace kv::bugs;

// All the windows share one demo server and one connection, and each block leaves its changes in
// the database. Settings, the saved filter and the flag therefore carry over to later blocks, so
// changing the order can change the pictures. Each block's windows are gone before the next block
// starts.
TEST(Gallery, KnownIssueWindows)
{
    widgetApplication();
    auto server = DemoServer::create(Engine::SQLite);
    ASSERT_NE(server, nullptr);
    auto c = server->connect();
    ASSERT_TRUE(c.ok());
    kv::prompt::ScriptedPrompter prompter;
    BugContext context;
    context.connection = *c;
    // Looks the user up by login name, so the test does not depend on the id the demo data happens
    // to give. The rights read with this id go into the context that every window below receives.
    const qint64 mgrace = (*c)->scalar(QStringLiteral("SELECT USERS_ID FROM USERS WHERE OPERID = 'MGRACE'"))->toLongLong();
    auto rights = BugRights::read(**c, mgrace);
    ASSERT_TRUE(rights.ok());
    context.rights = *rights;
    context.serverFolder = server->serverFolder();
    context.prompter = &prompter;
    // Does nothing, so a window that calls it opens no inquiry during the test.
    context.openInquiry = [](const QString &) {};
    const qint64 bugId = (*c)->scalar(QStringLiteral("SELECT BUGS_ID FROM BUGS WHERE BUGNAME = 'KI-2'"))->toLongLong();
    auto inquiries = (*c)->query(QStringLiteral("SELECT INQUIRY_ID FROM INQUIRY ORDER BY INQUIRY_ID"));
    ASSERT_TRUE(inquiries.ok());
    // Links the first three inquiries by id to the issue. The loop also ends at the end of the
    // result, so a database with two inquiries gives two links and no error.
    for (int n = 0; n < 3 && !(*inquiries)->eof(); ++n, (*inquiries)->next())
        ASSERT_TRUE(linkInquiry(**c, bugId, (*inquiries)->value(0).toLongLong(), QStringLiteral("MGRACE"), QDateTime::currentDateTime()).ok());
    ASSERT_TRUE(saveBugNote(**c, bugId, QStringLiteral("ISSUENOTE"),
                            QStringLiteral("*** MGRACE *** Dec 1, 2026 at 09:12 AM\r\nImport stops at messages over 20 MB."))
                    .ok());
    // Saved before the first list exists, because each list reads its settings from the database
    // in actLoadSettings.
    BugSettingsRow settings;
    settings.settings.quickFilter = true;
    ASSERT_TRUE(saveBugSettings(**c, settings).ok());

    {
        TBugsListForm list(context, kv::inquiry::TAddNoteFrm::asker());
        ASSERT_TRUE(list.actLoadSettings().ok());
        list.actRefresh();
        list.BtndbFilter->setChecked(true);
        list.edFilterValue->setText(QStringLiteral("import"));
        list.actFilterRecords();
        // The flag goes to the selected issue, so the selection has to come before setFlag. The
        // check below reads the database and not the list, which proves that the flag was stored.
        list.selectBug(bugId);
        list.setFlag(2);
        EXPECT_EQ((*c)->scalar(QStringLiteral("SELECT USERFLAG FROM BUGS WHERE BUGS_ID = %1").arg(bugId))->toInt(), 2);
        save(list, QStringLiteral("TBugsListForm"), QSize(1000, 560));
    }
    {
        // The quick filter of the last list comes back in the next one.
        QHash<QString, QString> session;
        // A copy of the context with a small memory for session values. Both functions hold the
        // map by reference, so it is declared before the lists and outlives them.
        BugContext remembering = context;
        remembering.sessionGet = [&session](const QString &n) { return session.value(n); };
        remembering.sessionSet = [&session](const QString &n, const QString &v) { session.insert(n, v); };
        {
            TBugsListForm first(remembering, kv::inquiry::TAddNoteFrm::asker());
            ASSERT_TRUE(first.actLoadSettings().ok());
            first.BtndbFilter->setChecked(true);
            first.edFilterValue->setText(QStringLiteral("cache"));
        }
        // Read after the first list has been destroyed at the end of its block. No inquiry was set
        // on that list, and the expected value is -1.
        EXPECT_EQ(session.value(QStringLiteral("bugs.filterinquiry")), QStringLiteral("-1"));
        TBugsListForm next(remembering, kv::inquiry::TAddNoteFrm::asker());
        ASSERT_TRUE(next.actLoadSettings().ok());
        // Restoring is a separate call after the settings are loaded. The second list is never
        // given the word cache here, so finding it in the field shows that it came through the
        // session map.
        next.restoreQuickFilter();
        EXPECT_TRUE(next.BtndbFilter->isChecked());
        EXPECT_EQ(next.edFilterValue->text(), QStringLiteral("cache"));
    }
    {
        // Opened from an inquiry whose description fills the quick filter.
        auto row = loadBugSettings(**c);
        ASSERT_TRUE(row.ok());
        // The chained assignment turns on both settings. They are stored in the database, so the
        // later lists and the options window load them as well.
        row->settings.filterInquiry = row->settings.inquiryDescription = true;
        ASSERT_TRUE(saveBugSettings(**c, *row).ok());
        TBugsListForm list(context, kv::inquiry::TAddNoteFrm::asker());
        // The inquiry is given before the settings are loaded and the list refreshed. By then the
        // list knows the description, and the checks expect it in the filter field with the button
        // pressed.
        list.setInquiry(1, QStringLiteral("Slow customer search"));
        ASSERT_TRUE(list.actLoadSettings().ok());
        list.actRefresh();
        EXPECT_TRUE(list.BtndbFilter->isChecked());
        EXPECT_EQ(list.edFilterValue->text(), QStringLiteral("Slow customer search"));
        EXPECT_EQ(list.shown().rows.size(), 1);
        save(list, QStringLiteral("TBugsListForm-inquiry"), QSize(1000, 560));
    }
    {
        // The list grouped by category and product, with a saved filter chosen.
        kv::filters::TFilterData filters(server->serverFolder(), QStringLiteral("MGRACE"), nullptr);
        filters.SetFilterSet(bugFilterSet());
        kv::filters::TFilterItem open;
        open.FilterName = QStringLiteral("Open issues");
        // This c is a filter criterion and hides the connection of the same name until the block
        // ends.
        kv::filters::TCriteriaItem c;
        c.FieldName = QStringLiteral("STATUS");
        c.FieldType = 1;
        c.Operation = 1;
        c.ValueString = QStringLiteral("Open");
        open.AddCriteria(c);
        // Called after the criterion is added and before the filter is appended, so the copy or
        // entry that is saved already has its filter string.
        open.RebuildFilterString();
        filters.AppendFilter(open);
        // The filter has to be on disk before the list is built: the list gets only the context,
        // with the server folder in it, and not this filter object.
        ASSERT_TRUE(filters.SaveFilters().ok());
        TBugsListForm list(context, kv::inquiry::TAddNoteFrm::asker());
        ASSERT_TRUE(list.actLoadSettings().ok());
        ASSERT_TRUE(list.selectFilter(1));
        list.setGrouped(true);
        save(list, QStringLiteral("TBugsListForm-grouped"), QSize(1000, 560));
    }
    {
        BugContext adding = context;
        int number = 900;
        // The counter is raised before it is used, so the first new issue gets number 901. It is
        // held by reference and must outlive the model.
        adding.nextBugNumber = [&number]() -> kv::Result<QString> { return QString::number(++number); };
        BugDetailsModel model(adding);
        ASSERT_TRUE(model.openNew().ok());
        TfrmBugDetails issue(model, kv::inquiry::TAddNoteFrm::asker());
        save(issue, QStringLiteral("TfrmBugDetails-new"), QSize(820, 680));
    }
    {
        BugDetailsModel model(context);
        ASSERT_TRUE(model.open(bugId).ok());
        BugAttachment a;
        a.descr = QStringLiteral("Import log");
        a.fileName = server->serverFolder() + QStringLiteral("/Links/import.log");
        // Added to the model before the form is built on it, and kept in the variable because the
        // link properties dialog below shows the same description and file name.
        model.addAttachment(a);
        TfrmBugDetails issue(model, kv::inquiry::TAddNoteFrm::asker());
        save(issue, QStringLiteral("TfrmBugDetails"), QSize(820, 680));
        // The one issue window is pictured once as it opens and once for each of two tabs, each
        // picture named after the page it shows. A row is selected first, so the page appears with
        // a current entry.
        issue.pgTabs->setCurrentWidget(issue.attachmentsPage());
        issue.attachmentsPage()->selectRow(0);
        save(issue, QStringLiteral("TBugLinksForm"), QSize(820, 680));
        auto types = launchTypes(**c);
        ASSERT_TRUE(types.ok());
        TBugLinkPropertiesDlg link(*types, &prompter);
        link.setValues(0, a.descr, a.fileName, QStringLiteral("MGRACE"), QStringLiteral("12/1/2026 9:12 AM"));
        // Calls the timer's handler directly, so the file name check has run before the picture
        // without waiting for the timer.
        link.tmrCheckFilenameTimer();
        save(link, QStringLiteral("TBugLinkPropertiesDlg"), link.size());
        issue.pgTabs->setCurrentWidget(issue.inquiriesPage());
        issue.inquiriesPage()->selectRow(0);
        save(issue, QStringLiteral("TBugInquiriesForm"), QSize(820, 680));
    }
    {
        // Read again here, so the options show what the blocks above saved, including the two
        // inquiry settings.
        auto row = loadBugSettings(**c);
        ASSERT_TRUE(row.ok());
        TBugsOptionsForm options(**c, *row);
        save(options, QStringLiteral("TBugsOptionsForm"), options.size());
    }
    {
        // Issues of a product appear in the info base.
        ASSERT_TRUE((*c)->execute(QStringLiteral("UPDATE BUGS SET PROD_ID = (SELECT MIN(PROD_ID) FROM PROD)")).ok());
        // The update above has no condition, so by now every issue belongs to the product with the
        // lowest id and the tree is read with those products in place.
        TfrmInfoBase info(context, kv::inquiry::TAddNoteFrm::asker(), [](const QString &) {});
        ASSERT_TRUE(info.load().ok());
        // Opens every branch, since a collapsed tree would show only its top level in the picture.
        info.tvInfoBase->expandAll();
        save(info, QStringLiteral("TfrmInfoBase"), QSize(520, 560));
    }
    {
        TBugReportOptionsDlg print;
        save(print, QStringLiteral("TBugReportOptionsDlg"), print.size());
    }
    {
        TfrmPrintInquiry print(*c, prompter, kv::FormatSettings::us());
        print.rbDepartment->setChecked(true);
        print.cbPriority->setCurrentIndex(1);
        save(print, QStringLiteral("TfrmPrintInquiry"), print.size());
    }
}

} // namespace
} // namespace kvtest
