// The known-issue window driven as a user does, over a real database on both
// engines: OK refuses each missing value in turn with the focus on its
// editor, a category offers its products, a heading line of the owner list
// leaves the owner empty, the window's inquiry is linked and unlinked with
// one button, "Open Inquiry" opens and "View Inquiry" views the linked
// inquiries, "Send EMail" hands the composer the issue's notice, Print sends
// the issue as it stands to the printer, a read-only window offers no
// changes, and the list reads its options again after the options dialog
// stored them.
#include "bugsfixture.h"

#include <bugswidgets/bugdetailsform.h>
#include <bugswidgets/bugslistform.h>
#include <bugswidgets/bugsoptionsform.h>

#include <bugs/buglock.h>
#include <bugs/bugsettings.h>

#include <prompter/scriptedprompter.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QHash>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace kv::bugs;

namespace kvtest {
namespace {

// Works the real windows over the fixture's database. A test builds a BugContext, opens a
// BugDetailsModel on it and then puts a TfrmBugDetails or a list on top, clicks, and checks the
// widgets, the texts gathered by the prompter and the rows read back. The contexts point into this
// fixture (prompter, drawn, server folder), so windows and models must not outlive it. Prompter
// texts add up across the windows of one test until clear() is called.
class BugDetailsForm : public BugsDb {
protected:
    void SetUp() override
    {
        // QApplication refers to argc and argv for its whole life, so they have to be static.
        static int argc = 1;
        static char name[] = "tst_client_bugswidgets";
        static char *argv[] = {name, nullptr};
        // Widgets need a QApplication, not just a QGuiApplication. It is created once and found
        // again by the later tests of this process.
        if (!QApplication::instance())
            new QApplication(argc, argv);
        BugsDb::SetUp();
        // A skip in the base leaves only the base's function, so the inserts below need their own
        // guard.
        if (IsSkipped() || !db)
            return;
        // The owner list offers departments as well as users, so the tests need one of each: FIELD
        // and ANNA.
        exec("INSERT INTO DEPTS (DEPTS_ID, DEPTID) VALUES (71, 'FIELD')");
        exec("INSERT INTO USERS (USERS_ID, OPERID, DEPTS_ID) VALUES (81, 'ANNA', 71)");
        // The fixture's issues carry their keys; a new one is drawn after them.
        if (isPg())
            exec("SELECT setval(pg_get_serial_sequence('bugs', 'bugs_id'), (SELECT MAX(BUGS_ID) FROM BUGS))");
    }
    // A context for the user ANNA who may add, link, notify and attach; canEdit switches the edit
    // right alone. The supervisor right and the hooks for opening and viewing inquiries, sending
    // notices and keeping session values are left at their defaults, so a test that needs one sets
    // it on its copy.
    BugContext context(bool canEdit = true)
    {
        BugContext c;
        c.connection = db;
        c.rights.operId = QStringLiteral("ANNA");
        c.rights.edit = canEdit;
        c.rights.add = c.rights.linkInquiries = c.rights.notify = true;
        c.rights.attachNew = c.rights.attachEdit = c.rights.attachDelete = true;
        // Edit locks live in this folder. A test that takes a BugEditLock here under an issue's
        // number makes that issue open read-only.
        c.serverFolder = server.path();
        c.prompter = &prompter;
        // Counts up before returning, so the first number drawn is 501. The lambda captures this
        // and stays valid only as long as the fixture.
        c.nextBugNumber = [this]() -> kv::Result<QString> { return QString::number(++drawn); };
        return c;
    }
    // Gives the answers queued by a test and records the texts the windows show, so no message box
    // waits for a user.
    kv::prompt::ScriptedPrompter prompter;
    int drawn = 500;
};

TEST_P(BugDetailsForm, OkRefusesEachMissingValueInTurn)
{
    BugDetailsModel model(context());
    ASSERT_TRUE(model.openNew().ok());
    TfrmBugDetails window(model, {});
    // Shown because the loop below uses isVisible() to tell a window that refused from one that
    // closed.
    window.show();
    // A new issue starts with the first type selected, so the type has to be cleared by hand to
    // provoke the first refusal.
    EXPECT_EQ(window.edIssueType->currentIndex(), 0);
    window.edIssueType->setCurrentIndex(-1);
    // Each step runs its fix, clicks OK and expects one message and the focus on one editor. From
    // the second step on, the fix supplies what the step before was missing, which pins the order
    // of the checks too: type, category, description, priority, owner, effort. Owner entry 0
    // counts as no owner, and an effort of -1 is refused. A null message means the text of
    // effortMessage().
    const struct {
        std::function<void()> fix;
        QWidget *focus;
        const char *message;
    } steps[] = {
        {[] {}, window.edIssueType, "You must specify a valid issue type"},
        {[&] { window.edIssueType->setCurrentIndex(1); }, window.cbxCategory, "You must specify a valid category and product"},
        {[&] { window.cbxCategory->setCurrentIndex(window.cbxCategory->findText(QStringLiteral("Network"))); }, window.edDescription,
         "You must specify a valid description."},
        {[&] { window.edDescription->setText(QStringLiteral("VPN drops")); }, window.cbxPriority, "You must specify a valid priority"},
        {[&] { window.cbxPriority->setCurrentIndex(0); window.cbxOwner->setCurrentIndex(0); }, window.cbxOwner,
         "You must specify a valid owner."},
        {[&] { window.cbxOwner->setEditText(QStringLiteral("ANNA")); window.edEffort->setText(QStringLiteral("-1")); }, window.edEffort,
         nullptr},
    };
    for (const auto &step : steps) {
        step.fix();
        // The prompter collects texts across clicks; without this, the comparison with a single
        // message would fail from the second step on.
        prompter.clear();
        QTest::mouseClick(window.btnOK, Qt::LeftButton);
        // Had OK been accepted, the window would be closed and the remaining steps would test
        // nothing.
        ASSERT_TRUE(window.isVisible());
        EXPECT_EQ(prompter.texts(), QStringList({step.message ? QString::fromLatin1(step.message) : effortMessage()}));
        EXPECT_EQ(window.focusWidget(), step.focus) << (step.message ? step.message : "effort");
    }
    EXPECT_EQ(window.cbxProduct->currentText(), QStringLiteral("Office router")) << "the category's first product";
    EXPECT_TRUE(model.isNew()) << "nothing stored while a check refuses";
    // Zero is the edge of the permitted range: -1 was refused just before, and 0 has to be stored.
    window.edEffort->setText(QStringLiteral("0"));
    QTest::mouseClick(window.btnOK, Qt::LeftButton);
    EXPECT_EQ(window.result(), int(QDialog::Accepted));
    ASSERT_FALSE(model.isNew());
    // Read back from the database, not from the model, to prove what was stored. PROD_ID 20 is the
    // Office router, which came along with the category without being picked.
    auto row = loadBug(*db, model.bugsId());
    ASSERT_TRUE(row.ok());
    EXPECT_EQ(row->value(QStringLiteral("PROD_ID")).toLongLong(), 20);
    EXPECT_EQ(row->value(QStringLiteral("OWNER")).toString(), QStringLiteral("ANNA"));
    EXPECT_DOUBLE_EQ(row->value(QStringLiteral("EFFORT")).toDouble(), 0.0);
}

TEST_P(BugDetailsForm, OwnerHeadingsAndUnknownCategory)
{
    // The issue row carries its own category and priority names. "Gone" and code 999 match nothing
    // the window can offer, so it has to report both and still open.
    exec("UPDATE BUGS SET CATNAME = 'Gone', PRICODE = 999, PRIORITY = 'Urgent' WHERE BUGS_ID = 1");
    BugDetailsModel model(context());
    ASSERT_TRUE(model.open(1).ok());
    TfrmBugDetails window(model, {});
    // The window was not shown, so these messages must come from its construction, category first
    // and then priority.
    EXPECT_EQ(prompter.texts(), QStringList({QStringLiteral("Unable to locate the Gone category."),
                                             QStringLiteral("Unable to locate the Urgent priority.")}));
    EXPECT_EQ(window.cbxCategory->currentIndex(), -1);
    EXPECT_EQ(window.cbxOwner->currentText(), QStringLiteral("ANNA"));
    // Headings are entries of the same list and can be picked like a name. The window must then
    // empty the text, or the heading would end up as the owner.
    window.cbxOwner->setCurrentIndex(window.cbxOwner->findText(usersHeading()));
    EXPECT_TRUE(window.cbxOwner->currentText().isEmpty());
    window.cbxOwner->setCurrentIndex(window.cbxOwner->findText(QStringLiteral("FIELD")));
    EXPECT_EQ(window.cbxOwner->currentText(), QStringLiteral("FIELD")) << "a department may own an issue";
}

TEST_P(BugDetailsForm, WindowsInquiryIsLinkedAndUnlinkedWithOneButton)
{
    BugDetailsModel model(context());
    // Set before the window is built, because it decides whether BtnLink is offered; the second
    // model below has no inquiry and its button stays hidden.
    model.setInquiry(3);
    ASSERT_TRUE(model.open(2).ok());
    TfrmBugDetails window(model, {});
    EXPECT_FALSE(window.BtnSendEMail->isVisible()) << "no linked inquiries yet";
    ASSERT_FALSE(window.BtnLink->isHidden());
    EXPECT_EQ(window.BtnLink->text(), QStringLiteral("Link Inquiry"));
    // Changes the model's links only; the caption, the page's count and the mail button follow at
    // once, before anything is saved.
    QTest::mouseClick(window.BtnLink, Qt::LeftButton);
    EXPECT_EQ(window.BtnLink->text(), QStringLiteral("Unlink Inquiry"));
    EXPECT_EQ(window.pgTabs->tabText(window.pgTabs->indexOf(window.inquiriesPage())), QStringLiteral("Linked Inquiries (1)"));
    // Two separate conditions: a linked inquiry makes the button appear, but it stays disabled
    // because this context has no sendNotice.
    EXPECT_FALSE(window.BtnSendEMail->isHidden());
    EXPECT_FALSE(window.BtnSendEMail->isEnabled()) << "no composer in this program";
    QTest::mouseClick(window.BtnLink, Qt::LeftButton);
    EXPECT_EQ(window.BtnLink->text(), QStringLiteral("Link Inquiry"));
    EXPECT_TRUE(model.links().isEmpty());
    // Saves after linking and unlinking have cancelled each other out, so the link of inquiry 3
    // must leave no row behind.
    QTest::mouseClick(window.btnOK, Qt::LeftButton);
    EXPECT_TRUE(linkedInquiries(*db, 2)->isEmpty()) << "linked and unlinked before the save: nothing stored";

    BugDetailsModel noInquiry(context());
    ASSERT_TRUE(noInquiry.open(3).ok());
    TfrmBugDetails plain(noInquiry, {});
    EXPECT_TRUE(plain.BtnLink->isHidden()) << "only a window opened from an inquiry links it";
}

// The linked-inquiries page opens the focused inquiry by its number; in a
// window opened from an inquiry it reads "View Inquiry" and shows the viewer
// over the page's links instead, on the focused one.
TEST_P(BugDetailsForm, OpenInquiryOpensAndViewInquiryViewsTheLinks)
{
    // Issue 2 gets two stored links, to inquiries 1 and 2, numbered 1001 and 1002. They fill rows
    // 0 and 1 of the page.
    exec("INSERT INTO INQUIRY_BUGS (INQUIRY_BUGS_ID, BUGS_ID, INQUIRY_ID, ADDEDBY) VALUES (61, 2, 1, 'ANNA')");
    exec("INSERT INTO INQUIRY_BUGS (INQUIRY_BUGS_ID, BUGS_ID, INQUIRY_ID, ADDEDBY) VALUES (62, 2, 2, 'ANNA')");
    QStringList opened;
    // One entry is added per call, so the size of the list also counts how often the viewer was
    // asked for.
    QList<QList<qint64>> viewed;
    QList<qint64> viewedOn;
    BugContext c = context();
    // The hooks capture the local lists by reference, so those are declared before the context and
    // the windows that use it.
    c.openInquiry = [&opened](const QString &inqNo) { opened << inqNo; };
    c.viewInquiries = [&](const QList<qint64> &ids, qint64 current) {
        viewed << ids;
        viewedOn << current;
    };

    {
        BugDetailsModel model(c);
        ASSERT_TRUE(model.open(2).ok());
        TfrmBugDetails window(model, {});
        TBugInquiriesForm *page = window.inquiriesPage();
        EXPECT_EQ(page->btnOpen->text(), QStringLiteral("Open Inquiry"));
        EXPECT_FALSE(page->btnOpen->isEnabled()) << "no row focused";
        // Row 1 is inquiry 2. The open hook receives its number, 1002, while the viewer further
        // down receives row keys.
        ASSERT_TRUE(page->selectRow(1));
        ASSERT_TRUE(page->btnOpen->isEnabled());
        QTest::mouseClick(page->btnOpen, Qt::LeftButton);
        EXPECT_EQ(opened, QStringList({QStringLiteral("1002")}));
        EXPECT_TRUE(viewed.isEmpty());
    }
    {
        BugDetailsModel model(c);
        model.setInquiry(3);
        ASSERT_TRUE(model.open(2).ok());
        // The first window and its model ended with their block. Linking needs an issue that is
        // open for changes, so there is no point in going on if this one came up read-only.
        ASSERT_FALSE(model.readOnly());
        TfrmBugDetails window(model, {});
        TBugInquiriesForm *page = window.inquiriesPage();
        EXPECT_EQ(page->btnOpen->text(), QStringLiteral("View Inquiry"));
        EXPECT_FALSE(page->btnOpen->isEnabled());
        // Adds inquiry 3 to the page without saving, to show that the viewer gets the page's links
        // and not the stored ones.
        QTest::mouseClick(window.BtnLink, Qt::LeftButton); // the window's inquiry, not stored yet
        ASSERT_TRUE(page->selectRow(1));
        QTest::mouseClick(page->btnOpen, Qt::LeftButton);
        // Stops before the entries are indexed. Row 1 was focused, so the viewer should get keys
        // 1, 2 and 3 and start on 2.
        ASSERT_EQ(viewed.size(), 1);
        EXPECT_EQ(viewed[0], (QList<qint64>{1, 2, 3})) << "every link of the page, the new one included";
        EXPECT_EQ(viewedOn[0], 2);
        EXPECT_EQ(opened.size(), 1) << "no second inquiry window";
    }
    BugContext noViewer = c;
    // An empty hook means that the program has no viewer; the button must then stay disabled even
    // with a row focused.
    noViewer.viewInquiries = nullptr;
    BugDetailsModel model(noViewer);
    model.setInquiry(3);
    ASSERT_TRUE(model.open(2).ok());
    TfrmBugDetails window(model, {});
    ASSERT_TRUE(window.inquiriesPage()->selectRow(0));
    EXPECT_FALSE(window.inquiriesPage()->btnOpen->isEnabled()) << "nothing to view with";
}

TEST_P(BugDetailsForm, SendEMailHandsTheNoticeToTheComposer)
{
    exec("INSERT INTO INQUIRY_BUGS (INQUIRY_BUGS_ID, BUGS_ID, INQUIRY_ID, ADDEDBY) VALUES (61, 2, 1, 'ANNA')");
    exec("INSERT INTO INQUIRY_BUGS (INQUIRY_BUGS_ID, BUGS_ID, INQUIRY_ID, ADDEDBY) VALUES (62, 2, 2, 'ANNA')");
    QList<BugNotice> notices;
    BugContext c = context();
    // With this hook set the mail button is enabled, unlike in the linking test, where the context
    // has no composer.
    c.sendNotice = [&notices](const BugNotice &n) { notices << n; };
    BugDetailsModel model(c);
    ASSERT_TRUE(model.open(2).ok());
    TfrmBugDetails window(model, {});
    ASSERT_FALSE(window.BtnSendEMail->isHidden());
    ASSERT_TRUE(window.BtnSendEMail->isEnabled());
    // Typed but not saved: the notice must carry 2.2, while the row in the database keeps its
    // empty version.
    window.edFixedVersion->setText(QStringLiteral("2.2"));
    QTest::mouseClick(window.BtnSendEMail, Qt::LeftButton);
    // One click gives one notice, although two inquiries are linked; their addresses are gathered
    // in its recipient list.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].subject.startsWith(QStringLiteral("Re: KI # 0000102 completed ")));
    EXPECT_TRUE(notices[0].subject.endsWith(QStringLiteral(" Fixed in version 2.2"))) << "the entries as they stand";
    EXPECT_EQ(notices[0].recipients, QStringList({QStringLiteral("c1@example.com")})) << "inquiry 1002 has no address";
    EXPECT_EQ(loadBug(*db, 2)->value(QStringLiteral("FIXEDVERSION")).toString(), QString()) << "nothing is stored by sending";

    BugContext noRight = c;
    // The composer is still set in this copy, so a disabled button can only be due to the missing
    // right.
    noRight.rights.notify = false;
    BugDetailsModel other(noRight);
    ASSERT_TRUE(other.open(2).ok());
    TfrmBugDetails denied(other, {});
    EXPECT_FALSE(denied.BtnSendEMail->isEnabled());
}

// Print hands the issue as the window holds it (unsaved entries included) and
// its linked inquiries to the single known-issue printout, sent to the
// printer without a preview; nothing is stored.
TEST_P(BugDetailsForm, PrintSendsTheIssueAsItStandsToThePrinter)
{
    // Gives the linked inquiry a status that is easy to find in the printed text.
    exec("UPDATE INQUIRY SET STATUS = 'Waiting on parts' WHERE INQUIRY_ID = 1");
    exec("INSERT INTO INQUIRY_BUGS (INQUIRY_BUGS_ID, BUGS_ID, INQUIRY_ID, ADDEDBY) VALUES (63, 2, 1, 'ANNA')");
    BugDetailsModel model(context());
    ASSERT_TRUE(model.open(2).ok());
    TfrmBugDetails window(model, {});
    ASSERT_FALSE(window.BtnPrint->isHidden());
    ASSERT_TRUE(window.BtnPrint->isEnabled());
    QList<bool> previews;
    QString text;
    // Takes the printer's place: it notes the preview flag, gathers the text of the pages and
    // reports success by returning an empty result. It is set before the click, as printing calls
    // it from there.
    window.setReportOutput([&](kv::report::PageModel pages, const kv::report::PdfInfo &, bool preview) -> kv::Result<void> {
        previews << preview;
        for (const auto &page : pages.pages)
            text += page.texts().join(u'\n') + u'\n';
        return {};
    });
    window.edFixedVersion->setText(QStringLiteral("2.2"));
    QTest::mouseClick(window.BtnPrint, Qt::LeftButton);
    // Compares the whole list, so it proves both that printing happened once and that no preview
    // was asked for.
    EXPECT_EQ(previews, QList<bool>{false});
    EXPECT_TRUE(text.contains(QStringLiteral("Issue #"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("0000102")));
    EXPECT_TRUE(text.contains(QStringLiteral("Router drops VPN")));
    EXPECT_TRUE(text.contains(QStringLiteral("Enhancement"))) << "the issue type's text";
    EXPECT_TRUE(text.contains(QStringLiteral("2.2"))) << "the entry as it stands";
    EXPECT_TRUE(text.contains(QStringLiteral("4/1/2025"))) << "the fixed date as the operator writes it";
    EXPECT_TRUE(text.contains(QStringLiteral("Firmware 2.1"))) << "the resolution notes";
    EXPECT_TRUE(text.contains(QStringLiteral("Linked Inquiries")));
    EXPECT_TRUE(text.contains(QStringLiteral("1001")));
    EXPECT_TRUE(text.contains(QStringLiteral("Acme 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Waiting on parts"))) << "the inquiry's status";
    EXPECT_EQ(loadBug(*db, 2)->value(QStringLiteral("FIXEDVERSION")).toString(), QString()) << "nothing is stored by printing";

    // A read-only window prints too; without an output the printer's error is shown.
    BugEditLock other;
    // Held by another lock object under the number of issue 1, so the model opened next finds it
    // taken and becomes read-only.
    ASSERT_TRUE(other.take(server.path(), QStringLiteral("0000101")));
    BugDetailsModel locked(context());
    ASSERT_TRUE(locked.open(1).ok());
    TfrmBugDetails readOnly(locked, {});
    EXPECT_TRUE(readOnly.BtnPrint->isEnabled());
    int printed = 0;
    // Fails on purpose. The counter shows that the output was reached, so the message found below
    // comes from its error and not from an earlier refusal.
    readOnly.setReportOutput([&](kv::report::PageModel, const kv::report::PdfInfo &, bool) -> kv::Result<void> {
        ++printed;
        return kv::makeError(kv::ErrorKind::NotConfigured, QStringLiteral("This machine has no printer."));
    });
    // Drops anything shown while the locked issue was opened, leaving just what printing reports.
    prompter.clear();
    QTest::mouseClick(readOnly.BtnPrint, Qt::LeftButton);
    EXPECT_EQ(printed, 1);
    const QString shown = prompter.texts().join(u'|');
    EXPECT_TRUE(shown.contains(QStringLiteral("This machine has no printer."))) << shown.toStdString();
}

TEST_P(BugDetailsForm, ReadOnlyWindowOffersNoChanges)
{
    BugEditLock other;
    // Has to be taken before model.open(), where the read-only state is decided, and held by the
    // local object while the window is checked.
    ASSERT_TRUE(other.take(server.path(), QStringLiteral("0000101")));
    BugDetailsModel model(context());
    ASSERT_TRUE(model.open(1).ok());
    ASSERT_TRUE(model.readOnly());
    TfrmBugDetails window(model, {});
    EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral("[Read Only]")));
    // Covers the editors and the buttons that would change the issue or its files. The object name
    // in the message tells which widget failed.
    for (QWidget *w : std::initializer_list<QWidget *>{window.edIssueType, window.edDescription, window.cbxCategory, window.cbxOwner,
                                                       window.edEffort, window.btnOK, window.BtnSave, window.BtnAttachFiles})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(window.attachmentsPage()->btnNew->isEnabled());
    // Cancel has to remain usable, as OK is disabled here.
    EXPECT_TRUE(window.btnCancel->isEnabled());
}

// Save stores without closing (a new issue gets its key and keeps it on the
// next save); the flag menu sets and clears the flag; Expand Notes hides the
// values so the notes fill the window.
TEST_P(BugDetailsForm, SaveFlagAndExpandNotes)
{
    BugDetailsModel model(context());
    ASSERT_TRUE(model.open(3).ok());
    TfrmBugDetails window(model, {});
    // Shown because isVisible() is used below, both for the window staying open after a save and
    // for the panel that is hidden and brought back.
    window.show();
    window.edEffort->setText(QStringLiteral("abc"));
    prompter.clear();
    // Called directly instead of clicked, because its return value tells whether the save went
    // through.
    EXPECT_FALSE(window.BtnSaveClick());
    EXPECT_EQ(prompter.texts(), QStringList({effortMessage()}));
    window.edEffort->setText(QStringLiteral("0.25"));
    auto *menu = window.btnFlag->menu();
    ASSERT_NE(menu, nullptr);
    menu->actions().at(2)->trigger(); // Green
    EXPECT_TRUE(window.btnFlag->text().contains(QStringLiteral("Green")));
    EXPECT_TRUE(window.BtnSaveClick());
    EXPECT_TRUE(window.isVisible());
    // The third menu entry, index 2, is stored as 3, one more than its index.
    EXPECT_EQ(loadBug(*db, 3)->value(QStringLiteral("USERFLAG")).toInt(), 3);
    EXPECT_DOUBLE_EQ(loadBug(*db, 3)->value(QStringLiteral("EFFORT")).toDouble(), 0.25);
    menu->actions().last()->trigger(); // Clear Flag
    EXPECT_TRUE(window.BtnSaveClick());
    // Clearing the flag stores NULL, not 0.
    EXPECT_TRUE(loadBug(*db, 3)->value(QStringLiteral("USERFLAG")).isNull());

    // The same button works as a toggle: the first click hides the panel with the values, the
    // second shows it again.
    QTest::mouseClick(window.btnExpandTab, Qt::LeftButton);
    EXPECT_FALSE(window.pnlGroupBox->isVisible());
    QTest::mouseClick(window.btnExpandTab, Qt::LeftButton);
    EXPECT_TRUE(window.pnlGroupBox->isVisible());

    BugDetailsModel fresh(context());
    ASSERT_TRUE(fresh.openNew().ok());
    TfrmBugDetails created(fresh, {});
    // Save asks for less than OK: no category or owner is entered here and the issue is still
    // stored, whereas OK would refuse it.
    created.edDescription->setText(QStringLiteral("Saved early"));
    EXPECT_TRUE(created.BtnSaveClick());
    const qint64 id = fresh.bugsId();
    ASSERT_GT(id, 0);
    // The second save must update the row of the first. The unchanged key and the count of 1
    // together rule out a second insert.
    EXPECT_TRUE(created.BtnSaveClick());
    EXPECT_EQ(fresh.bugsId(), id);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM BUGS WHERE DESCR = 'Saved early'"))->toInt(), 1);
}

// From the list opened for an inquiry: New asks whether to fill the issue
// from the inquiry; the stored issue is focused in the list, and the next new
// issue without an inquiry starts in the same category and product.
TEST_P(BugDetailsForm, NewIssueFromTheListOfAnInquiry)
{
    // Prepares inquiry 1 with what a new issue can take over: category 1, product 10, a priority
    // and the original problem notes.
    exec("UPDATE INQUIRY SET CATEGORY_ID = 1, PROD_ID = 10, PRIORITY_ID = (SELECT MIN(PRIORITY_ID) FROM PRIORITY), "
         "ORIGPROB = 'Blank pages' WHERE INQUIRY_ID = 1");
    // Plays the session memory. Both lists below use the same context, so what the first one
    // leaves here is found by the second.
    QHash<QString, QString> session;
    BugContext c = context();
    c.sessionGet = [&session](const QString &n) { return session.value(n); };
    c.sessionSet = [&session](const QString &n, const QString &v) { session.insert(n, v); };
    TBugsListForm list(c, {});
    list.setInquiry(1, QStringLiteral("Problem 1"));
    ASSERT_TRUE(list.actLoadSettings().ok());
    list.actRefresh();
    // The list is never shown, so isVisible() would be false for its buttons; isVisibleTo() asks
    // whether the button would appear if the list did.
    ASSERT_TRUE(list.BtnDbinsert->isVisibleTo(&list));
    // Queued before the click, because the question whether to fill the issue is asked while the
    // click is being handled.
    prompter.answer(kv::prompt::Answer::Yes);
    QString description, note;
    bool shown = false;
    // The click on New returns only after the modal window has closed. The timer is therefore
    // started beforehand and fires inside that window's event loop, where it reads the editors and
    // presses OK.
    QTimer::singleShot(0, [&] {
        auto *window = qobject_cast<TfrmBugDetails *>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        // Checked after the click: it proves that the lambda found the window, as its ASSERT
        // leaves only the lambda on failure.
        shown = true;
        // Copied out now, because the window is no longer available once the click on New has
        // returned.
        description = window->edDescription->text();
        note = window->model().note(QStringLiteral("ISSUENOTE"));
        EXPECT_EQ(window->cbxCategory->currentText(), QStringLiteral("Printers"));
        EXPECT_EQ(window->cbxProduct->currentText(), QStringLiteral("Laser printer"));
        QTest::mouseClick(window->btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(list.BtnDbinsert, Qt::LeftButton);
    ASSERT_TRUE(shown);
    EXPECT_EQ(prompter.texts().first(), populateQuestion());
    EXPECT_EQ(description, QStringLiteral("Problem 1"));
    // The copied note is a heading with the inquiry's number, a CR LF line break and then the
    // ORIGPROB text.
    EXPECT_EQ(note, QStringLiteral("[Copied from Inquiry 1001 : Original Problem Notes]\r\nBlank pages"));
    // The fixture's three issues and the new one.
    EXPECT_EQ(list.shown().rows.size(), 4);
    EXPECT_TRUE(list.BtnDbedit->isEnabled()) << "the new issue is focused";
    EXPECT_EQ(session.value(QStringLiteral("LASTBUG.CATNAME")), QStringLiteral("Printers"));

    // This list has no inquiry, so the starting category and product can only come from the
    // session values left by the first one.
    TBugsListForm plain(c, {});
    ASSERT_TRUE(plain.actLoadSettings().ok());
    QString category;
    // Same pattern as above, but it leaves through Cancel, so the number of issues must stay at 4.
    QTimer::singleShot(0, [&] {
        auto *window = qobject_cast<TfrmBugDetails *>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        category = window->cbxCategory->currentText() + QLatin1Char('/') + window->cbxProduct->currentText();
        QTest::mouseClick(window->btnCancel, Qt::LeftButton);
    });
    QTest::mouseClick(plain.BtnDbinsert, Qt::LeftButton);
    EXPECT_EQ(category, QStringLiteral("Printers/Laser printer"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM BUGS"))->toInt(), 4) << "cancelled: nothing stored";
}

// A supervisor's "Options": the dialog stores what was chosen on OK, and the
// list reads it again at once (type filters, quick filter, search field);
// Cancel changes nothing.
TEST_P(BugDetailsForm, OptionsSavedThroughTheDialogAreReloadedByTheList)
{
    BugContext c = context();
    c.rights.supervisor = true;
    TBugsListForm list(c, {});
    ASSERT_TRUE(list.actLoadSettings().ok());
    list.actRefresh();
    ASSERT_TRUE(list.BtnOptions->isVisibleTo(&list));
    // Index 2 is the button for enhancements. It is on by default, so switching it off in the
    // dialog makes a visible difference.
    ASSERT_TRUE(list.typeButtons[2]->isChecked());
    ASSERT_FALSE(list.BtndbFilter->isVisibleTo(&list)) << "no quick filter by default";
    const int before = list.shown().rows.size();

    bool shown = false;
    // The dialog opened by the button is modal as well, so this has to be queued before the click.
    // Button1 is its OK; the buttons are found by object name.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TBugsOptionsForm *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = true;
        dialog->cbAllowQuickFilter->setChecked(true);
        dialog->ComboBox1->setCurrentIndex(dialog->ComboBox1->findText(QStringLiteral("Owner")));
        dialog->typeButtons[2]->setChecked(false); // enhancements
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    });
    QTest::mouseClick(list.BtnOptions, Qt::LeftButton);
    ASSERT_TRUE(shown);
    // Loaded afresh from the database to check what was stored; the list's own widgets are checked
    // separately after that.
    auto stored = loadBugSettings(*db);
    ASSERT_TRUE(stored.ok());
    EXPECT_TRUE(stored->settings.quickFilter);
    EXPECT_FALSE(stored->settings.typeShown[2]);
    EXPECT_EQ(stored->settings.filterDefaultField, QStringLiteral("Owner"));
    EXPECT_FALSE(list.typeButtons[2]->isChecked()) << "the list read the options again";
    EXPECT_TRUE(list.BtndbFilter->isVisibleTo(&list));
    EXPECT_EQ(list.cbFilterField->currentText(), QStringLiteral("Owner"));
    // The buttons follow the options at once, but the rows are counted after an explicit refresh.
    list.actRefresh();
    EXPECT_EQ(list.shown().rows.size(), before - 1) << "issue 0000102 is an enhancement";

    // The second visit turns the quick filter off and leaves with Button2, the Cancel button. The
    // stored option and the list must both keep it on.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TBugsOptionsForm *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->cbAllowQuickFilter->setChecked(false);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Button2")), Qt::LeftButton);
    });
    QTest::mouseClick(list.BtnOptions, Qt::LeftButton);
    EXPECT_TRUE(loadBugSettings(*db)->settings.quickFilter) << "cancelled: nothing stored";
    EXPECT_TRUE(list.BtndbFilter->isVisibleTo(&list));
}

// "Edit Filters ..." while another supervisor edits the set: the set's lock
// message, and the selector is back on all issues; only supervisors see it.
TEST_P(BugDetailsForm, EditFiltersWhileAnotherSupervisorEditsThem)
{
    // Plays a second supervisor, BOB. Folder and filter set must be the same as the list's, or the
    // two locks would not meet.
    kv::filters::TFilterData other(server.path(), QStringLiteral("BOB"), nullptr);
    other.SetFilterSet(bugFilterSet());
    ASSERT_TRUE(other.LockFilters());
    BugContext c = context();
    c.rights.supervisor = true;
    TBugsListForm list(c, {});
    ASSERT_TRUE(list.actLoadSettings().ok());
    const int edit = list.cbxFilterSelector->findData(kEditFiltersEntry);
    // findData gives -1 for an entry that does not exist, so this makes sure that the supervisor
    // has the entry before it is selected.
    ASSERT_GE(edit, 0);
    prompter.clear();
    // Selecting the entry starts the editing at once; it is an action among the filters, which is
    // why the selector may not stay on it when the lock is refused.
    list.cbxFilterSelector->setCurrentIndex(edit);
    EXPECT_EQ(list.cbxFilterSelector->currentData().toInt(), kAllIssuesEntry);
    ASSERT_EQ(prompter.texts().size(), 1);
    // The message has to name the holder of the lock, so the user knows whom to ask.
    EXPECT_TRUE(prompter.texts().first().contains(QStringLiteral("BOB"))) << prompter.texts().first().toStdString();
    EXPECT_TRUE(list.filterText().isEmpty());
    other.UnlockFilters();

    // The plain context has no supervisor right, so the search for the entry gives -1.
    TBugsListForm agent(context(), {});
    EXPECT_LT(agent.cbxFilterSelector->findData(kEditFiltersEntry), 0);
}

// Runs the tests above once per engine; the sequence adjustment in SetUp applies to one of them.
KV_DB_INSTANTIATE(BugDetailsForm);

} // namespace
} // namespace kvtest
