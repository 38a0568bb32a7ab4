// The inquiry walk through the real client: TBAKER logs in, creates an
// inquiry from the New Inquiry button (searching a demo contact in the
// new-inquiry window), edits and saves it in the inquiry window, finds it in
// his current queue and opens it again from there. While he holds it, another
// workstation (its own connection, logged in as LCHEN) is told who has it
// and may only read it. TBAKER refers it to LCHEN through the refer dialog;
// LCHEN's workstation opens it and finishes it through the finish dialog.
// Every question is answered through the prompters; on SQLite and PostgreSQL.

#include <clientprogram.h>
#include <clientprogramfixture.h>
#include <cmlinksneighbour.h>
#include <inquiryrulebook.h>
#include <testsupport.h>

#include <dialogswidgets/addnotefrm.h>
#include <dialogswidgets/billinginfo.h>
#include <dialogswidgets/billingprompt.h>
#include <dialogswidgets/finishinquiry.h>
#include <dialogswidgets/gotodlg.h>
#include <dialogswidgets/inquirylookup.h>
#include <dialogswidgets/inquiryschedule.h>
#include <inquiryactions.h>
#include <dialogswidgets/referfrm.h>
#include <dialogswidgets/searchfrm.h>
#include <client/hottips/hottiproles.h>
#include <hottipswidgets/frmhottipsfind.h>
#include <statswidgets/managerspanel.h>
#include <mainform/mainform.h>
#include <maindata/globaldata.h>
#include <newinquirywidgets/newinquiry.h>
#include <queueswidgets/currentqueueform.h>
#include <queueswidgets/historyqueueform.h>
#include <queueswidgets/tasksform.h>
#include <bugswidgets/printinquiryform.h>
#include <mainform/pageseams.h>
#include <windowwidgets/inquiryrecordform.h>
#include <reportpreview/reportpreviewwindow.h>

#include <framework/framework.h>
#include <tables/kelvarodm.h>
#include <tables/kelvarodminterfaces.h>

#include <db/connection.h>
#include <picklist/widgets/orvlistedit.h>

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QRadioButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <QDateEdit>
#include <QListView>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTextBrowser>

#include <gtest/gtest.h>

using kv::inquiry::TfrmInqRec;
using kv::inquiry::TfrmNewInquiry;

namespace kvtest {
namespace {

// Another workstation: its own connection and main data, logged in as one
// operator, with the client's rule book and real windows over them.
struct Workstation {
    // Builds in the order of dependence: connection, main data, current user, links, rule book.
    // Fatal gtest assertions cannot be used in a constructor, so a failure is noted with EXPECT
    // and the constructor returns early. ruleBook is then still null, which the caller has to
    // check before using the workstation.
    Workstation(const DemoServer &server, const kv::registry::Registry &registry, const QString &operId)
    {
        auto c = server.connect();
        EXPECT_TRUE(c.ok()) << (c.ok() ? std::string() : c.error().toStdString());
        if (!c.ok())
            return;
        connection = *c;
        kv::maindata::MainDataOptions options;
        // The operator id is part of the folder, for example workstation-LCHEN/, so this
        // workstation's local data stays apart from the client's own. The trailing slash belongs
        // to the path.
        options.localDataFolder = server.dataFolder() + QStringLiteral("/workstation-") + operId + QLatin1Char('/');
        mainData = std::make_unique<kv::maindata::TMainData>(connection, options);
        mainData->Settings().ForceServerPath(server.serverFolder());
        auto users = kv::data::TUSERSDM::Create(connection)->SelectWithParams(QStringLiteral("OPERID = :o"),
                                                                              {{QStringLiteral(":o"), operId}});
        EXPECT_EQ(users.size(), 1u);
        if (users.empty())
            return;
        // The user is set before the links and the rule book are started, so both begin with main
        // data that already knows who is working.
        mainData->SetCurrentUser(kv::data::As<kv::data::IUSERS>(users.front()));
        // The parts are plain addresses. The registry belongs to the caller and has to outlive the
        // workstation, which holds in the test because the client that owns it is declared first.
        kv::client::TCMLinksNeighbour::Parts parts;
        parts.mainData = mainData.get();
        parts.registry = &registry;
        parts.prompter = &prompter;
        links = std::make_unique<kv::client::TCMLinksNeighbour>(std::move(parts));
        links->Initialize();
        kv::client::InquiryRuleBook::Parts rules;
        rules.mainData = mainData.get();
        // The rule book takes the address of the links object, so the neighbour has to be
        // initialised before it and destroyed after it.
        rules.links = &links->links();
        rules.prompter = &prompter;
        ruleBook = std::make_unique<kv::client::InquiryRuleBook>(std::move(rules));
        ruleBook->start();
    }
    // Takes things down in the reverse of the building order: the rule book refers to the links
    // and the main data, the links refer to the main data.
    ~Workstation()
    {
        ruleBook.reset();
        links.reset();
        mainData.reset();
    }
    std::shared_ptr<kv::data::IINQUIRY> load(int id) const
    {
        return kv::data::Supports<kv::data::IINQUIRY>(kv::data::LoadObject(QStringLiteral("Inquiry"), id));
    }

    // Declared first and so destroyed last, because the links and the rule book keep its address.
    // Members added here should respect that order.
    kv::prompt::ScriptedPrompter prompter;
    std::shared_ptr<kv::db::Connection> connection;
    std::unique_ptr<kv::maindata::TMainData> mainData;
    std::unique_ptr<kv::client::TCMLinksNeighbour> links;
    std::unique_ptr<kv::client::InquiryRuleBook> ruleBook;
};

// Picks the first real entry of a box that has none chosen yet.
void chooseWhenEmpty(QComboBox *box)
{
    // A failed assertion leaves this helper but not the test that called it. A missing box is
    // therefore reported and the walk goes on.
    ASSERT_NE(box, nullptr);
    // An entry counts as real when its data is valid and not negative. With entries carrying -1, 4
    // and 9 and the first one current, the loop below picks the entry with 4; with 9 already
    // current the box is left alone.
    if (box->currentIndex() >= 0 && box->currentData().isValid() && box->currentData().toInt() >= 0)
        return;
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemData(i).isValid() && box->itemData(i).toInt() >= 0) {
            box->setCurrentIndex(i);
            return;
        }
    }
}

// The two helpers read the INQUIRY table through second, a connection beside the client's. They
// see what has really been stored, even while a window is still open.
class InquiryWalk : public DemoServerWalk {
protected:
    QVariant column(int id, const QString &name) const
    {
        // A column name cannot be bound as a parameter, so it is put into the text; the id is
        // bound. A failed query gives an invalid QVariant, which reads as null, as an empty string
        // and as 0.
        auto v = second->scalar(QStringLiteral("SELECT %1 FROM INQUIRY WHERE INQUIRY_ID = :id").arg(name),
                                {{QStringLiteral(":id"), id}});
        return v.ok() ? *v : QVariant();
    }
    int count(const QString &where, const kv::db::Params &params = {}) const
    {
        // The condition is appended as SQL text and its values go through params. On failure the
        // result is -1, a number no real count can have.
        auto v = second->scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE ") + where, params);
        return v.ok() ? v->toInt() : -1;
    }
};

TEST_P(InquiryWalk, NewEditSaveReopenReferAndFinish)
{
    // A demo contact to search for, by its company.
    auto contact = second->query(QStringLiteral("SELECT CONTACTS_ID, CONTACT, COMPANY FROM CONTACTS WHERE SN = 'DEMO00001'"));
    ASSERT_TRUE(contact.ok());
    // An empty result is a successful query too, so the missing demo contact has to be caught
    // here, before the first row is read.
    ASSERT_FALSE((*contact)->eof());
    const QString contactId = (*contact)->value(0).toString();
    const QString contactName = (*contact)->value(1).toString();
    const QString company = (*contact)->value(2).toString();
    // The condition 1 = 1 counts the whole table. The later check is for one more, so it does not
    // depend on the size of the demo data.
    const int inquiriesBefore = count(QStringLiteral("1 = 1"));

    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
    ASSERT_NE(queue, nullptr);
    // Taken before the new inquiry exists. The queue is expected at this number plus one after
    // creating, and back at this number after referring.
    const int queuedBefore = queue->page().grid().RecordCount();

    // New Inquiry: search the company, let the row timer choose the contact, Create.
    auto searched = whenModal<TfrmNewInquiry>([&](TfrmNewInquiry &w) {
        w.searchEdit()->setText(company);
        QTest::keyClick(w.searchEdit(), Qt::Key_Return);
        // Waits up to 200 times 25 ms, five seconds in all, and stops as soon as Create is
        // enabled. qWait keeps handling events, which the row timer needs to choose the contact; a
        // plain sleep would hold it up.
        for (int i = 0; i < 200 && !w.btnCreateInq()->isEnabled(); ++i)
            QTest::qWait(25);
        // The search may find several people of that company: take ours.
        if (w.model().contactId() != contactId)
            w.SelectContact(contactId);
        // The inquiry is made for the contact that is selected at this moment, so the right one
        // has to be chosen before the click.
        QTest::mouseClick(w.btnCreateInq(), Qt::LeftButton);
    });
    // The inquiry window on the new inquiry: type a description, choose what
    // the demo leaves empty, OK.
    int createdId = -1;
    QString createdNo;
    // New Inquiry leads from the search window to the inquiry window within one trigger. Both
    // handlers are therefore set before the action runs.
    auto edited = whenModal<TfrmInqRec>([&](TfrmInqRec &w) {
        // The number is read before the save and compared with the stored INQNO later: the number
        // the operator sees first must be the one that is kept.
        createdNo = w.model().Inquiry()->INQNO().AsString();
        auto *description = w.findChild<QLineEdit *>(QStringLiteral("orvledDescription"));
        ASSERT_NE(description, nullptr);
        // keyClicks adds to what is there, so the field is emptied to make the later comparison of
        // the description exact.
        description->clear();
        QTest::keyClicks(description, QStringLiteral("Walk: the printer jams on every second page"));
        // These boxes may have been filled from the demo's settings. Only an empty one is given a
        // value, and OK comes after the three of them.
        chooseWhenEmpty(w.findChild<QComboBox *>(QStringLiteral("cbxCategory")));
        chooseWhenEmpty(w.findChild<QComboBox *>(QStringLiteral("cbxProducts")));
        chooseWhenEmpty(w.findChild<QComboBox *>(QStringLiteral("cbxPriority")));
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        // The id is read after OK, when the save has been through. It stays -1 if the handler does
        // not get this far, and the check for an id above 0 then stops the test.
        createdId = w.model().Inquiry()->INQUIRY_ID().AsInteger();
        EXPECT_EQ(w.windowResult(), kv::inquiry::mrOk) << client.prompter.texts().join(u'|').toStdString();
        if (w.isVisible()) // refused: leave
            w.reject();
    });
    form->actions().action(QStringLiteral("act_NewInquiry"))->trigger();
    ASSERT_TRUE(*searched);
    ASSERT_TRUE(*edited) << client.prompter.texts().join(u'|').toStdString();
    ASSERT_GT(createdId, 0) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("1 = 1")), inquiriesBefore + 1);
    // From here the stored row is compared with what the windows showed: the number, the contact's
    // id and name, the typed description and the operator who has it now.
    EXPECT_EQ(column(createdId, QStringLiteral("INQNO")).toString(), createdNo);
    EXPECT_EQ(column(createdId, QStringLiteral("ConID")).toString(), contactId);
    EXPECT_EQ(column(createdId, QStringLiteral("CONNAME")).toString(), contactName);
    EXPECT_EQ(column(createdId, QStringLiteral("DESCR")).toString(), QStringLiteral("Walk: the printer jams on every second page"));
    EXPECT_EQ(column(createdId, QStringLiteral("NOPER")).toString(), QStringLiteral("TBAKER"));
    EXPECT_TRUE(column(createdId, QStringLiteral("USERLOCKED")).isNull());
    // The queue was refreshed after the window closed.
    EXPECT_EQ(queue->page().grid().RecordCount(), queuedBefore + 1);

    // Reopen it from the queue. While TBAKER holds it, LCHEN's workstation is
    // told who has it: the lock is refused, and opening offers read-only,
    // where nothing can be saved.
    Workstation lchen(*server, client.registry, QStringLiteral("LCHEN"));
    // Null if the connection failed or the operator was not found, and the lines below would use
    // it without asking.
    ASSERT_TRUE(lchen.ruleBook);
    // Filled in by the handler below. The values differ from the expected ones, so a step that did
    // not happen shows as a failure.
    QString lockRefusal;
    bool otherReadOnly = false;
    int otherResult = -1;
    auto reopened = whenModal<TfrmInqRec>([&](TfrmInqRec &w) {
        // TBAKER opens first and gets the inquiry for editing. The lock this sets is what the
        // second workstation has to run into.
        EXPECT_FALSE(w.model().ReadOnly());
        EXPECT_EQ(w.model().Inquiry()->INQUIRY_ID().AsInteger(), createdId);
        EXPECT_FALSE(column(createdId, QStringLiteral("USERLOCKED")).isNull());
        // LockInquiry reports a held lock by throwing. If it let LCHEN through, lockRefusal would
        // stay empty and the comparison with the expected message would fail.
        try {
            lchen.ruleBook->rules().LockInquiry(createdId);
        } catch (const kv::inquiry::EInquiryLocked &e) {
            lockRefusal = e.message();
        }
        // LCHEN answers "Open Read Only" to the confirm-open question.
        lchen.prompter.answerButton(QStringLiteral("Open &Read Only"));
        // The other window is of the same type as the one being handled. This handler is set from
        // inside the running one, so it is meant for the window LCHEN opens next.
        whenModal<TfrmInqRec>([&](TfrmInqRec &other) {
            otherReadOnly = other.model().ReadOnly();
            EXPECT_FALSE(other.findChild<QPushButton *>(QStringLiteral("btnOk"))->isEnabled());
            // setText changes a line edit even when it does not accept typing. The text is put in
            // on purpose and the stored description is compared afterwards, to prove that nothing
            // of it was saved.
            other.findChild<QLineEdit *>(QStringLiteral("orvledDescription"))->setText(QStringLiteral("LCHEN was here"));
            QTest::mouseClick(other.findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
        });
        // Comes back after LCHEN's window has closed. The result is 0 here, where the window was
        // left with Cancel, and 1 further down, where finishing saved the inquiry.
        otherResult = lchen.ruleBook->OpenInquiry(lchen.load(createdId), false);

        // Refer to LCHEN: the refer dialog, LCHEN chosen, "not on line" answered Yes.
        whenModal<kv::inquiry::TReferFrm>([&](kv::inquiry::TReferFrm &refer) {
            const QModelIndex target = userNamed(refer.vstUsers()->model(), QStringLiteral("Lin Chen"));
            // A fatal check, because an invalid index would leave some other person selected and
            // the inquiry would go there.
            ASSERT_TRUE(target.isValid());
            refer.vstUsers()->setCurrentIndex(target);
            client.prompter.answer(kv::prompt::Answer::Yes);
            refer.accept();
            if (refer.isVisible())
                refer.reject();
        });
        // The referral starts from TBAKER's own window, which still holds the lock. LCHEN's
        // read-only window is closed by now.
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnRefer")), Qt::LeftButton);
        if (w.isVisible())
            w.reject();
    });
    // The handler above is ready, so the row can be focused and opened. The new inquiry is found
    // by the id it got when it was saved.
    ASSERT_TRUE(queue->page().grid().SelectId(createdId));
    {
        // The actions follow the focused row when the application goes idle.
        QEventLoop idle;
        QTimer::singleShot(50, &idle, &QEventLoop::quit);
        idle.exec();
    }
    // Shows that the main window's idea of the selected inquiry has followed the grid. Open works
    // on this id.
    EXPECT_EQ(form->selectedInquiryId(), createdId);
    ASSERT_TRUE(form->actions().action(QStringLiteral("act_OpenInquiry"))->isEnabled());
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    ASSERT_TRUE(*reopened);
    EXPECT_EQ(lockRefusal, QStringLiteral("User TBAKER has this inquiry locked."));
    // Checked before first() is used, which needs a list that is not empty.
    ASSERT_FALSE(lchen.prompter.prompts().isEmpty());
    EXPECT_TRUE(lchen.prompter.prompts().first().text.startsWith(QLatin1String("User TBAKER has the Inquiry open.")))
        << lchen.prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(otherReadOnly);
    EXPECT_EQ(otherResult, 0);
    // After the referral the stored operator is LCHEN, while the description is still TBAKER's
    // text.
    EXPECT_EQ(column(createdId, QStringLiteral("NOPER")).toString(), QStringLiteral("LCHEN"))
        << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(column(createdId, QStringLiteral("DESCR")).toString(), QStringLiteral("Walk: the printer jams on every second page"));
    EXPECT_TRUE(column(createdId, QStringLiteral("USERLOCKED")).isNull());
    // Referred away: it left TBAKER's queue.
    EXPECT_EQ(queue->page().grid().RecordCount(), queuedBefore);

    // LCHEN opens it and finishes it with a status.
    lchen.prompter.clear();
    // The test does not fix a status. It keeps the one the finish dialog holds and expects the
    // same text in the table.
    QString finishedAs;
    auto finished = whenModal<TfrmInqRec>([&](TfrmInqRec &w) {
        EXPECT_FALSE(w.model().ReadOnly());
        // Armed before Finish is clicked, since the dialog runs inside that click.
        whenModal<kv::inquiry::Tfrm_FinishInquiry>([&](kv::inquiry::Tfrm_FinishInquiry &finish) {
            finish.memPrevNotes()->setPlainText(QStringLiteral("Cleaned the rollers."));
            finish.accept();
            // Read after accept(), so that it is the status the dialog ended with.
            finishedAs = finish.ORVledStatus()->text();
            if (finish.isVisible())
                finish.reject();
        });
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnFinish")), Qt::LeftButton);
        if (w.isVisible())
            w.reject();
    });
    // LCHEN's workstation has no main window, so the inquiry is opened directly through its rule
    // book. The handler has to be ready before this call, as it returns when the window has
    // closed.
    EXPECT_EQ(lchen.ruleBook->OpenInquiry(lchen.load(createdId), false), 1) << lchen.prompter.texts().join(u'|').toStdString();
    ASSERT_TRUE(*finished);
    // Finishing changes several columns together: FINISHED, STATE F, the operator who finished it
    // and the status. The lock is gone as well.
    EXPECT_TRUE(column(createdId, QStringLiteral("FINISHED")).toBool()) << lchen.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(column(createdId, QStringLiteral("STATE")).toString(), QStringLiteral("F"));
    EXPECT_EQ(column(createdId, QStringLiteral("LOPER")).toString(), QStringLiteral("LCHEN"));
    EXPECT_EQ(column(createdId, QStringLiteral("STATUS")).toString(), finishedAs);
    EXPECT_TRUE(column(createdId, QStringLiteral("USERLOCKED")).isNull());

    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// Cancel in the inquiry window of a new inquiry keeps nothing: no row, no lock.
TEST_P(InquiryWalk, ANewInquiryCancelledInItsWindowLeavesNoRow)
{
    const int inquiriesBefore = count(QStringLiteral("1 = 1"));
    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    const QString contactId = second->scalar(QStringLiteral("SELECT CONTACTS_ID FROM CONTACTS WHERE SN = 'DEMO00002'"))->toString();
    ASSERT_FALSE(contactId.isEmpty());
    // The contact is chosen by id without a search, as this test is about what Cancel leaves
    // behind. Create still needs the wait until it is enabled.
    auto searched = whenModal<TfrmNewInquiry>([&](TfrmNewInquiry &w) {
        w.SelectContact(contactId);
        for (int i = 0; i < 200 && !w.btnCreateInq()->isEnabled(); ++i)
            QTest::qWait(25);
        QTest::mouseClick(w.btnCreateInq(), Qt::LeftButton);
    });
    QString number;
    auto cancelled = whenModal<TfrmInqRec>([&](TfrmInqRec &w) {
        // The new inquiry has a number as soon as its window is shown. It is noted to prove that
        // there was something to cancel.
        number = w.model().Inquiry()->INQNO().AsString();
        // The text serves as a mark: no row with this description may exist afterwards.
        w.findChild<QLineEdit *>(QStringLiteral("orvledDescription"))->setText(QStringLiteral("never kept"));
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    form->actions().action(QStringLiteral("act_NewInquiry"))->trigger();
    ASSERT_TRUE(*searched);
    ASSERT_TRUE(*cancelled) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_FALSE(number.isEmpty());
    // Two checks that support each other. The count shows that no row was added, the search for
    // the description shows that the typed text did not reach another row.
    EXPECT_EQ(count(QStringLiteral("1 = 1")), inquiriesBefore);
    EXPECT_EQ(count(QStringLiteral("DESCR = 'never kept'")), 0);
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// One of the demo's own inquiries opens from the queue for editing, its
// contact found through the built-in contact link; Cancel releases it unchanged.
TEST_P(InquiryWalk, ADemoInquiryOpensFromTheQueueAndCancelLeavesItAsItWas)
{
    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
    ASSERT_NE(queue, nullptr);
    const int id = second->scalar(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE NOPER = 'TBAKER' AND FINISHED = 0"))->toInt();
    ASSERT_GT(id, 0);
    // Kept for comparison, since Cancel has to leave exactly this text in the table.
    const QString description = column(id, QStringLiteral("DESCR")).toString();
    ASSERT_TRUE(queue->page().grid().SelectId(id));
    {
        QEventLoop idle;
        QTimer::singleShot(50, &idle, &QEventLoop::quit);
        idle.exec();
    }
    // Starts as true, the opposite of what is expected, so a window that did not open for editing
    // cannot pass.
    bool readOnly = true;
    bool lockedWhileOpen = false;
    auto shown = whenModal<TfrmInqRec>([&](TfrmInqRec &w) {
        readOnly = w.model().ReadOnly();
        // Read while the window is open. Together with the null at the end it shows the lock being
        // taken and released.
        lockedWhileOpen = !column(id, QStringLiteral("USERLOCKED")).isNull();
        w.findChild<QLineEdit *>(QStringLiteral("orvledDescription"))->setText(QStringLiteral("never kept"));
        // Escape goes to the window itself. It has to work like Cancel and drop the changed
        // description.
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    ASSERT_TRUE(*shown);
    EXPECT_FALSE(readOnly);
    EXPECT_TRUE(lockedWhileOpen);
    // filter() keeps the texts that contain the phrase, so an empty list means no message
    // complained about the contact.
    EXPECT_TRUE(client.prompter.texts().filter(QStringLiteral("could not be found")).isEmpty())
        << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(column(id, QStringLiteral("DESCR")).toString(), description);
    EXPECT_TRUE(column(id, QStringLiteral("USERLOCKED")).isNull());
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// Runs the event loop until it would wait: the main window then enables its
// actions for the focused row, as after a click.
void letTheWindowGoIdle()
{
    // The timer belongs to the loop and is set before exec(). The 50 ms leave room for the idle
    // work to happen before the test goes on.
    QEventLoop idle;
    QTimer::singleShot(50, &idle, &QEventLoop::quit);
    idle.exec();
}

// Time tracking on, with the description prompt: TBAKER opens an inquiry from
// his queue and works on it while the call timer runs. OK asks for the time
// log's description; Cancel there keeps the window open and writes nothing,
// and the next OK asks again, and the typed action is in the TIMELOG row with
// the minutes the timer counted.
TEST_P(InquiryWalk, OkAsksForTheTimeLogDescriptionAndLogsIt)
{
    // Settings are lines of key=value in one text. TimeAction=1 brings up the short prompt for the
    // description; the next test uses 0 to get the full billing dialog.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE GLOBALSETTINGS SET Data = :d WHERE DataKey = 'TIMEFILE'"),
                                {{QStringLiteral(":d"), QStringLiteral("TimelineEvents=False\r\nTimeTracking=-1\r\nTimeAction=1\r\n")}})
                    .ok());
    // An update that finds no row still counts as successful. Exactly one TIMEFILE row proves that
    // the new settings were really stored.
    ASSERT_EQ(second->scalar(QStringLiteral("SELECT COUNT(*) FROM GLOBALSETTINGS WHERE DataKey = 'TIMEFILE'"))->toInt(), 1);
    const int id = second->scalar(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE NOPER = 'TBAKER' AND FINISHED = 0"))->toInt();
    ASSERT_GT(id, 0);
    const QString action = QStringLiteral("Talked the customer through the paper feed");
    // The condition is added behind the id and may be empty. The lambda takes this for the
    // connection and the id by value; -1 marks a failed query.
    auto timeLogs = [this, id](const QString &where) {
        auto v = second->scalar(QStringLiteral("SELECT COUNT(*) FROM TIMELOG WHERE INQUIRY_ID = :id") + where,
                                {{QStringLiteral(":id"), id}});
        return v.ok() ? v->toInt() : -1;
    };
    // The inquiry may have time logs already, so later counts are compared with this one.
    const int logsBefore = timeLogs(QString());

    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    kv::client::TMainForm *form = startAtInquiry(client, id);
    ASSERT_NE(form, nullptr);
    letTheWindowGoIdle();

    // The values are noted at the moments that matter, between the two OK clicks and after the
    // second, because the window is gone when they are checked.
    bool ticked = false, openAfterCancel = false, promptAgain = false;
    int logsAfterCancel = -1, result = kv::inquiry::mrNone;
    QString promptTitle;
    auto shown = whenModal<TfrmInqRec>([&](TfrmInqRec &w) {
        // The call timer counts on its own; two more minutes stand for the call.
        for (int i = 0; i < 200 && w.model().Timer().Seconds() == 0; ++i)
            QTest::qWait(25);
        // The loop above gives up after five seconds, so a timer that stands still fails this
        // check and does not hang the test.
        ticked = w.model().Timer().Seconds() > 0;
        // Adds to what the timer has counted. With 1 second on it the result is 121, a little over
        // two minutes, which has to be logged as 3.
        w.model().Timer().SetSeconds(w.model().Timer().Seconds() + 120);
        auto *ok = w.findChild<QPushButton *>(QStringLiteral("btnOk"));
        ASSERT_NE(ok, nullptr);

        // The prompt is shown inside the click on OK, so its handler comes first. The typed text
        // must not turn up in a time log.
        auto cancelled = whenModal<kv::inquiry::Tfrm_BillingPrompt>([&](kv::inquiry::Tfrm_BillingPrompt &p) {
            promptTitle = p.windowTitle();
            QTest::keyClicks(p.ORVedtAction(), QStringLiteral("never kept"));
            QTest::mouseClick(p.btnCancel(), Qt::LeftButton);
        });
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(*cancelled);
        // Cancel in the prompt has to take back the whole OK. The window must still be there, and
        // the count is taken now, while nothing else can have written a log.
        openAfterCancel = w.isVisible();
        logsAfterCancel = timeLogs(QString());

        // Set after the first prompt is done, so this handler serves the second prompt. Its field
        // is emptied first in case the text typed before is still there.
        auto described = whenModal<kv::inquiry::Tfrm_BillingPrompt>([&](kv::inquiry::Tfrm_BillingPrompt &p) {
            p.ORVedtAction()->clear();
            QTest::keyClicks(p.ORVedtAction(), action);
            QTest::mouseClick(p.btnOk(), Qt::LeftButton);
        });
        QTest::mouseClick(ok, Qt::LeftButton);
        // Noted right after the click, when the prompt has been closed again.
        promptAgain = *described;
        result = w.windowResult();
        if (w.isVisible())
            w.reject();
    });
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    ASSERT_TRUE(*shown) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(ticked) << "the call timer runs while the window is open";
    EXPECT_EQ(promptTitle, QStringLiteral("Time Log Description"));
    EXPECT_TRUE(openAfterCancel) << "Cancel in the prompt keeps the inquiry window open";
    EXPECT_EQ(logsAfterCancel, logsBefore) << "a cancelled prompt writes no time log";
    EXPECT_TRUE(promptAgain);
    EXPECT_EQ(result, kv::inquiry::mrOk) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(timeLogs(QString()), logsBefore + 1);
    // The row is found by the typed action, which keeps it apart from logs the demo may have. Its
    // minutes and operator are then checked.
    auto row = second->query(QStringLiteral("SELECT LOGACTION, LOGMINS, OPERID FROM TIMELOG WHERE INQUIRY_ID = :id AND LOGACTION = :a"),
                             {{QStringLiteral(":id"), id}, {QStringLiteral(":a"), action}});
    ASSERT_TRUE(row.ok());
    ASSERT_FALSE((*row)->eof()) << "no time log with the typed action";
    // A started minute counts as a whole one: the timer stood a little above 120 seconds, and
    // anything over 120 up to 180 seconds gives 3 that way.
    EXPECT_EQ((*row)->value(1).toInt(), 3) << "a little over two minutes on the timer log three";
    EXPECT_EQ((*row)->value(2).toString(), QStringLiteral("TBAKER"));
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// Time tracking with the full billing dialog: OK asks for "Billing
// Information"; TBAKER types the action, a note and the logged minutes, and
// the TIMELOG row holds them. A second OK on another inquiry answered "No
// Time Entry" closes the window without a time log.
TEST_P(InquiryWalk, OkAsksForBillingInformationAndNoTimeEntryDropsIt)
{
    // TimeAction=0 asks for the full dialog. The minimum and the increment of 15 minutes are what
    // turn the typed minutes into billed ones further down.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE GLOBALSETTINGS SET Data = :d WHERE DataKey = 'TIMEFILE'"),
                                {{QStringLiteral(":d"), QStringLiteral("TimelineEvents=False\r\nTimeTracking=-1\r\nTimeAction=0\r\n"
                                                                       "MinimumTimeBilled=15\r\nTimeBilledIncrement=15\r\n")}})
                    .ok());
    // The rights are changed in the table before TBAKER logs in, so that the client starts with
    // them. The test edits the logged minutes and uses No Time Entry.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE USERS SET SEC_OPTION_TIME = 1, SEC_EDIT_TIME = 1 WHERE OPERID = 'TBAKER'")).ok());
    auto ids = second->query(QStringLiteral("SELECT INQUIRY_ID FROM INQUIRY WHERE NOPER = 'TBAKER' AND FINISHED = 0 ORDER BY INQUIRY_ID"));
    ASSERT_TRUE(ids.ok());
    // The test needs two different inquiries, one that gets a log and one that does not. Ordering
    // by id keeps the choice the same on both engines.
    ASSERT_GE((*ids)->rowCount(), 2);
    const int billedId = (*ids)->value(0).toInt();
    (*ids)->next();
    const int droppedId = (*ids)->value(0).toInt();
    auto timeLogs = [this](int id) {
        auto v = second->scalar(QStringLiteral("SELECT COUNT(*) FROM TIMELOG WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), id}});
        return v.ok() ? v->toInt() : -1;
    };
    // Counted for the second inquiry only. The billed one is checked through the row with the
    // typed action.
    const int droppedBefore = timeLogs(droppedId);

    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
    ASSERT_NE(queue, nullptr);

    const QString action = QStringLiteral("Remote session");
    const QString notes = QStringLiteral("Printer queue cleared");
    QString caption, billedShown;
    int billedResult = kv::inquiry::mrNone;
    ASSERT_TRUE(queue->page().grid().SelectId(billedId));
    letTheWindowGoIdle();
    auto billed = whenModal<TfrmInqRec>([&](TfrmInqRec &w) {
        // Sets the timer to 420 seconds, seven minutes. The logged minutes are then overtyped, so
        // 20 in the table proves that the typed value wins over the timer.
        w.model().Timer().SetSeconds(7 * 60);
        auto dialog = whenModal<kv::inquiry::Tfrm_BillingInfo>([&](kv::inquiry::Tfrm_BillingInfo &d) {
            caption = d.windowTitle();
            d.ORVledAction()->clear();
            QTest::keyClicks(d.ORVledAction(), action);
            QTest::keyClicks(d.memBillNotes(), notes);
            // The whole text is selected before typing. Otherwise the digits 20 would be added to
            // the minutes already in the field.
            d.edtLogMins()->setFocus();
            d.edtLogMins()->selectAll();
            QTest::keyClicks(d.edtLogMins(), QStringLiteral("20"));
            // Read before OK: the billed minutes have to follow the typed ones while the dialog is
            // still open.
            billedShown = d.edtBillMins()->text();
            QTest::mouseClick(d.btnOk(), Qt::LeftButton);
            if (d.isVisible())
                d.reject();
        });
        // The billing dialog opens inside this click, so its handler is set above and its flag can
        // be read on the next line.
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        EXPECT_TRUE(*dialog);
        billedResult = w.windowResult();
        if (w.isVisible())
            w.reject();
    });
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    ASSERT_TRUE(*billed) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(caption, QStringLiteral("Billing Information"));
    // 20 minutes are more than one step of 15 and less than two, so they are billed as 2 * 15 =
    // 30.
    EXPECT_EQ(billedShown, QStringLiteral("30")) << "20 typed minutes bill as the next increment";
    EXPECT_EQ(billedResult, kv::inquiry::mrOk) << client.prompter.texts().join(u'|').toStdString();
    auto row = second->query(QStringLiteral("SELECT LOGMINS, BILLMINS, BILLNOTES, OPERID FROM TIMELOG WHERE INQUIRY_ID = :id AND LOGACTION = :a"),
                             {{QStringLiteral(":id"), billedId}, {QStringLiteral(":a"), action}});
    ASSERT_TRUE(row.ok());
    ASSERT_FALSE((*row)->eof()) << "no time log with the typed action";
    // The table has to hold both values apart, 20 logged and 30 billed, along with the note and
    // the operator.
    EXPECT_EQ((*row)->value(0).toInt(), 20);
    EXPECT_EQ((*row)->value(1).toInt(), 30);
    EXPECT_EQ((*row)->value(2).toString(), notes);
    EXPECT_EQ((*row)->value(3).toString(), QStringLiteral("TBAKER"));

    int droppedResult = kv::inquiry::mrNone;
    // The first inquiry's window has closed and the queue was refreshed, so the second row is
    // selected afresh before Open is triggered.
    ASSERT_TRUE(queue->page().grid().SelectId(droppedId));
    letTheWindowGoIdle();
    auto dropped = whenModal<TfrmInqRec>([&](TfrmInqRec &w) {
        // This time nothing is typed. The button alone has to end the dialog and let the save go
        // on.
        auto dialog = whenModal<kv::inquiry::Tfrm_BillingInfo>([&](kv::inquiry::Tfrm_BillingInfo &d) {
            EXPECT_TRUE(d.btnNoTimeEntry()->isEnabled());
            QTest::mouseClick(d.btnNoTimeEntry(), Qt::LeftButton);
        });
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        EXPECT_TRUE(*dialog);
        // The result has to be the same as after a normal OK, although no log is written.
        droppedResult = w.windowResult();
        if (w.isVisible())
            w.reject();
    });
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    ASSERT_TRUE(*dropped) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(droppedResult, kv::inquiry::mrOk) << "No Time Entry lets the OK go on";
    EXPECT_EQ(timeLogs(droppedId), droppedBefore) << "and writes no time log";
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// A new inquiry's problem is typed in the note dialog of its inquiry window
// ("&Add Note" beside the problem notes), saved with OK, and is there when
// the inquiry is opened again from the queue.
TEST_P(InquiryWalk, AProblemTypedInANewInquiryIsThereWhenItIsOpenedAgain)
{
    auto contact = second->query(QStringLiteral("SELECT CONTACTS_ID, COMPANY FROM CONTACTS WHERE SN = 'DEMO00001'"));
    ASSERT_TRUE(contact.ok());
    ASSERT_FALSE((*contact)->eof());
    const QString contactId = (*contact)->value(0).toString();
    const QString company = (*contact)->value(1).toString();
    const QString problem = QStringLiteral("The scanner stops after ten sheets");

    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
    ASSERT_NE(queue, nullptr);

    auto searched = whenModal<TfrmNewInquiry>([&](TfrmNewInquiry &w) {
        w.searchEdit()->setText(company);
        QTest::keyClick(w.searchEdit(), Qt::Key_Return);
        for (int i = 0; i < 200 && !w.btnCreateInq()->isEnabled(); ++i)
            QTest::qWait(25);
        if (w.model().contactId() != contactId)
            w.SelectContact(contactId);
        QTest::mouseClick(w.btnCreateInq(), Qt::LeftButton);
    });
    int createdId = -1;
    // Starts as false, so the check that the memo is read-only depends on the handler having
    // looked.
    bool memoReadOnly = false;
    QString memoAfterNote;
    auto edited = whenModal<TfrmInqRec>([&](TfrmInqRec &w) {
        auto *memo = w.findChild<QPlainTextEdit *>(QStringLiteral("memOrigProbNotes"));
        ASSERT_NE(memo, nullptr);
        memoReadOnly = memo->isReadOnly();
        auto *add = w.findChild<QPushButton *>(QStringLiteral("btnAddProbNote"));
        ASSERT_NE(add, nullptr);
        ASSERT_TRUE(add->isEnabled());
        // The note dialog is the way into the memo, which takes no typing itself. The handler is
        // set before the button is clicked.
        whenModal<kv::inquiry::TAddNoteFrm>([&](kv::inquiry::TAddNoteFrm &note) {
            note.memo()->moveCursor(QTextCursor::End);
            QTest::keyClicks(note.memo(), problem);
            note.accept();
            if (note.isVisible())
                note.reject();
        });
        QTest::mouseClick(add, Qt::LeftButton);
        // Read before OK, to show that the note arrives in the window at once. It has to begin
        // with the operator's mark, *** TBAKER ***, followed by the typed problem.
        memoAfterNote = memo->toPlainText();
        auto *description = w.findChild<QLineEdit *>(QStringLiteral("orvledDescription"));
        ASSERT_NE(description, nullptr);
        // A description that is already filled is left alone, as this test does not compare it. An
        // empty one gets some text before OK.
        if (description->text().isEmpty())
            QTest::keyClicks(description, QStringLiteral("Scanner"));
        chooseWhenEmpty(w.findChild<QComboBox *>(QStringLiteral("cbxCategory")));
        chooseWhenEmpty(w.findChild<QComboBox *>(QStringLiteral("cbxProducts")));
        chooseWhenEmpty(w.findChild<QComboBox *>(QStringLiteral("cbxPriority")));
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        // Needed after the window has closed, to find the row in the table and in the queue.
        createdId = w.model().Inquiry()->INQUIRY_ID().AsInteger();
        EXPECT_EQ(w.windowResult(), kv::inquiry::mrOk) << client.prompter.texts().join(u'|').toStdString();
        if (w.isVisible())
            w.reject();
    });
    form->actions().action(QStringLiteral("act_NewInquiry"))->trigger();
    ASSERT_TRUE(*searched);
    ASSERT_TRUE(*edited) << client.prompter.texts().join(u'|').toStdString();
    ASSERT_GT(createdId, 0);
    // These values come from the window, the next check from the table and the last one from the
    // window opened again. A note lost at one of the three stages shows where.
    EXPECT_TRUE(memoReadOnly) << "the memo takes notes through the note dialog";
    EXPECT_TRUE(memoAfterNote.startsWith(QStringLiteral("*** TBAKER ***"))) << memoAfterNote.toStdString();
    EXPECT_TRUE(memoAfterNote.contains(problem)) << memoAfterNote.toStdString();
    EXPECT_TRUE(column(createdId, QStringLiteral("ORIGPROB")).toString().contains(problem));

    // Opened again from the queue, the window shows it.
    ASSERT_TRUE(queue->page().grid().SelectId(createdId));
    letTheWindowGoIdle();
    QString shown;
    auto reopened = whenModal<TfrmInqRec>([&](TfrmInqRec &w) {
        // Taken from the reopened window, and the window is then left with Cancel so that the look
        // changes nothing.
        shown = w.findChild<QPlainTextEdit *>(QStringLiteral("memOrigProbNotes"))->toPlainText();
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    ASSERT_TRUE(*reopened) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(problem)) << shown.toStdString();
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// Re-Open from the history page: the closed-inquiry question is answered
// "Re-Open for Editing", the window shows the re-opened inquiry, and Cancel
// puts it back as it was (finished, its state F, no lock).
TEST_P(InquiryWalk, AFinishedInquiryReopenedFromTheHistoryAndCancelledStaysFinished)
{
    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    // The page is made current before its form is asked for, so the test follows the way an
    // operator gets there.
    form->pgMain->setCurrentIndex(form->tabIndex(kv::client::Page::History));
    auto *history = qobject_cast<kv::queueswidgets::TfrmMainQueueHistory *>(form->pageForm(kv::client::Page::History));
    ASSERT_NE(history, nullptr);
    // The date is moved two years back so that the demo's finished inquiries fall into the range.
    // The list follows when Refresh is clicked.
    history->dteFromDate->setDate(QDate::currentDate().addYears(-2));
    QTest::mouseClick(history->rzbtnRefresh, Qt::LeftButton);
    const int id = second->scalar(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE FINISHED <> 0"))->toInt();
    ASSERT_GT(id, 0);
    // Fails if the chosen inquiry is outside the date range, before the missing row can confuse
    // the steps that follow.
    ASSERT_TRUE(history->page().grid().SelectId(id));
    letTheWindowGoIdle();
    ASSERT_TRUE(form->actions().action(QStringLiteral("act_OpenInquiry"))->isEnabled());

    QString stateShown;
    // The state is read while the window is open, as Cancel puts it back.
    auto shown = whenModal<TfrmInqRec>([&](TfrmInqRec &w) {
        stateShown = w.model().Inquiry()->STATE().AsString();
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    // The question comes before the window, inside the trigger, so the answer is queued first. It
    // is given by the button's text.
    client.prompter.answerButton(QStringLiteral("Re-Open for Editing"));
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    ASSERT_TRUE(*shown) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(client.prompter.texts().join(u'|').contains(QStringLiteral("This inquiry is currently closed.")));
    // Compares the two moments: the open window shows the inquiry as R, while the table has F
    // again after Cancel, with FINISHED set and no lock.
    EXPECT_EQ(stateShown, QStringLiteral("R"));
    EXPECT_TRUE(column(id, QStringLiteral("FINISHED")).toBool());
    EXPECT_EQ(column(id, QStringLiteral("STATE")).toString(), QStringLiteral("F"));
    EXPECT_TRUE(column(id, QStringLiteral("USERLOCKED")).isNull());
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// Open Task on the tasks page, answered Yes to viewing the task's inquiry,
// shows that inquiry in the inquiry window; OK there saves it and releases it.
TEST_P(InquiryWalk, ATaskOpensItsInquiry)
{
    // The first pending task of an inquiry, opened by the operator it is for.
    const int taskId = second->scalar(QStringLiteral("SELECT MIN(TASKS_ID) FROM TASKS WHERE INQUIRY_ID > 0 AND COMPLETE = 0"))->toInt();
    // MIN over no rows is NULL and becomes 0, so this also stops the test when the demo has no
    // such task.
    ASSERT_GT(taskId, 0);
    const kv::db::Params task{{QStringLiteral(":t"), taskId}};
    const int inquiryId = second->scalar(QStringLiteral("SELECT INQUIRY_ID FROM TASKS WHERE TASKS_ID = :t"), task)->toInt();
    // The login depends on the task: its owner is read from the table, because his tasks page is
    // the one that has to list it.
    const QString owner = second->scalar(QStringLiteral("SELECT NOPERID FROM TASKS WHERE TASKS_ID = :t"), task)->toString();
    LoggedInClient client(*server, owner);
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    form->pgMain->setCurrentIndex(form->tabIndex(kv::client::Page::Tasks));
    auto *tasks = qobject_cast<kv::queueswidgets::TFrmMainTasks *>(form->pageForm(kv::client::Page::Tasks));
    ASSERT_NE(tasks, nullptr);
    // Selected by the task's id, since this grid lists tasks and not inquiries.
    ASSERT_TRUE(tasks->page().grid().SelectId(taskId));
    int shownId = -1;
    auto shown = whenModal<TfrmInqRec>([&](TfrmInqRec &w) {
        shownId = w.model().Inquiry()->INQUIRY_ID().AsInteger();
        // The inquiry is opened for editing although the way led through a task, so it has to be
        // locked like one opened from the queue.
        EXPECT_FALSE(column(inquiryId, QStringLiteral("USERLOCKED")).isNull());
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        if (w.isVisible())
            w.reject();
    });
    client.prompter.answer(kv::prompt::Answer::Yes); // "open the inquiry to view the task?"
    // Runs the question and the inquiry window before it returns, so the answer and the handler
    // are prepared above.
    tasks->page().openTask();
    ASSERT_TRUE(*shown) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(shownId, inquiryId);
    // Here the window was left with OK. The lock has to be released after a save as it is after a
    // Cancel.
    EXPECT_TRUE(column(inquiryId, QStringLiteral("USERLOCKED")).isNull()) << client.prompter.texts().join(u'|').toStdString();
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// The main window's Goto (the short number "7" for "1-0007"), Lookup (shown
// again after the inquiry it opened) and Refer on the focused queue row, with
// the notice by e-mail written to the post office's Out folder.
TEST_P(InquiryWalk, GotoLookupAndReferFromTheMainWindow)
{
    // With SENDMETHOD=POSTOFFICE a notice becomes a file in the Out folder, so the test can read
    // it there and needs no mail server.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE GLOBALSETTINGS SET Data = :d WHERE DataKey = 'POSTOFFICE'"),
                                {{QStringLiteral(":d"), QStringLiteral("SENDMETHOD=POSTOFFICE\r\nManagedEmailAddress=help@helpdesk.example\r\n")}})
                    .ok());
    const QString outFolder = server->serverFolder() + QStringLiteral("/PostOfficeBoxes/Out");
    ASSERT_TRUE(QDir().mkpath(outFolder)); // the fixture makes its PostgreSQL server folder without the post-office boxes
    // The folder may hold files already, so the notice is recognised by the count going up by one.
    const int outBefore = int(QDir(outFolder).entryList({QStringLiteral("*.KVE")}, QDir::Files).size());
    const int id = second->scalar(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE NOPER = 'TBAKER' AND FINISHED = 0"))->toInt();
    ASSERT_GT(id, 0);
    const QString number = column(id, QStringLiteral("INQNO")).toString();
    // The short number is cut from behind this prefix, so the test stops if the demo's number is
    // built differently.
    ASSERT_TRUE(number.startsWith(QLatin1String("1-"))) << number.toStdString();
    // Takes off the prefix and the leading zeros: 1-0007 gives 0007, then 7. Goto has to find the
    // full number from that.
    const QString shortNumber = QString::number(number.mid(2).toInt());
    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();

    // Goto.
    QStringList shownNumbers;
    // Shared by the Goto and Lookup steps. It collects the numbers in a list, so a window opened
    // twice or not at all shows up as a wrong length.
    auto cancelShown = [&shownNumbers](TfrmInqRec &w) {
        shownNumbers << w.model().Inquiry()->INQNO().AsString();
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    };
    auto asked = whenModal<kv::inquiry::TfrmGoto>([&](kv::inquiry::TfrmGoto &w) {
        QTest::keyClicks(w.edtInqNum(), shortNumber);
        // Set before accept(), which sets off the opening of the inquiry.
        whenModal<TfrmInqRec>(cancelShown);
        w.accept();
    });
    form->actions().action(QStringLiteral("act_Goto"))->trigger();
    ASSERT_TRUE(*asked);
    EXPECT_EQ(shownNumbers, QStringList{number}) << client.prompter.texts().join(u'|').toStdString();

    // Lookup by the inquiry number over all dates: OK opens it, then the dialog is back.
    shownNumbers.clear();
    // Tells the first showing of the lookup dialog from the second.
    int lookups = 0;
    // The handler has to name itself, because the dialog comes back after the inquiry is closed. A
    // lambda held in auto could not refer to itself here, so it is kept in a std::function
    // captured by reference.
    std::function<void(kv::inquiry::Tfrm_InquiryLookup &)> lookup = [&](kv::inquiry::Tfrm_InquiryLookup &w) {
        // The second showing is rejected. Without this stop the search would run again and open
        // the inquiry once more, round after round.
        if (++lookups > 1) {
            w.reject();
            return;
        }
        w.cbxField()->setCurrentIndex(w.cbxField()->findText(QStringLiteral("Inquiry Number")));
        for (QCheckBox *box : w.findChildren<QCheckBox *>())
            box->setChecked(false);
        w.edtValue()->setText(number);
        // Called directly; the rows are expected right after it returns. Exactly one row has to
        // match the full number.
        w.btnSearchClick();
        ASSERT_EQ(w.grid()->model()->rowCount(), 1) << client.prompter.texts().join(u'|').toStdString();
        w.grid()->setCurrentIndex(w.grid()->model()->index(0, 1));
        // Closing the inquiry brings the lookup dialog back, so the handler for that second
        // showing is set while the inquiry window is still being dealt with.
        whenModal<TfrmInqRec>([&](TfrmInqRec &window) {
            cancelShown(window);
            whenModal<kv::inquiry::Tfrm_InquiryLookup>(lookup);
        });
        QTest::mouseClick(w.okButton(), Qt::LeftButton);
    };
    auto looked = whenModal<kv::inquiry::Tfrm_InquiryLookup>(lookup);
    form->actions().action(QStringLiteral("act_Lookup"))->trigger();
    ASSERT_TRUE(*looked);
    // One showing that opens the inquiry and one that comes back afterwards. The list has to hold
    // a single number, as the second showing opens nothing.
    EXPECT_EQ(lookups, 2);
    EXPECT_EQ(shownNumbers, QStringList{number});

    // Refer the focused queue row to LCHEN.
    auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
    ASSERT_NE(queue, nullptr);
    // Counted after Goto and Lookup and before the referral, so the one row less is due to the
    // referral.
    const int queued = queue->page().grid().RecordCount();
    ASSERT_TRUE(queue->page().grid().SelectId(id));
    letTheWindowGoIdle();
    ASSERT_TRUE(form->actions().action(QStringLiteral("act_Refer"))->isEnabled());
    bool lockedWhileReferring = false;
    auto referred = whenModal<kv::inquiry::TReferFrm>([&](kv::inquiry::TReferFrm &refer) {
        // There is no inquiry window this time, yet the inquiry has to be locked while the refer
        // dialog is open, so that no one else changes it.
        lockedWhileReferring = !column(id, QStringLiteral("USERLOCKED")).isNull();
        if (const QModelIndex target = userNamed(refer.vstUsers()->model(), QStringLiteral("Lin Chen")); target.isValid())
            refer.vstUsers()->setCurrentIndex(target);
        // Ticking this box is what makes the referral ask for notes and write the notice, so it
        // has to be set before accept().
        refer.chkNotifyEmail()->setChecked(true);
        client.prompter.answer(kv::prompt::Answer::Yes); // not on line: refer anyway
        // The notice's notes, then Send.
        whenModal<kv::inquiry::TAddNoteFrm>([](kv::inquiry::TAddNoteFrm &note) {
            // Replaces the whole text of the memo, unlike the other note steps, which type behind
            // what is there.
            note.memo()->setPlainText(QStringLiteral("Please call the customer back."));
            note.accept();
        });
        refer.accept();
        if (refer.isVisible())
            refer.reject();
    });
    form->actions().action(QStringLiteral("act_Refer"))->trigger();
    ASSERT_TRUE(*referred);
    EXPECT_TRUE(lockedWhileReferring);
    EXPECT_EQ(column(id, QStringLiteral("NOPER")).toString(), QStringLiteral("LCHEN")) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(column(id, QStringLiteral("USERLOCKED")).isNull());
    // The queue has to have dropped the row by itself, with no refresh from the test.
    EXPECT_EQ(queue->page().grid().RecordCount(), queued - 1);
    const QStringList out = QDir(outFolder).entryList({QStringLiteral("*.KVE")}, QDir::Files);
    ASSERT_EQ(out.size(), outBefore + 1) << client.prompter.texts().join(u'|').toStdString();
    // The new file's name is not known, so the texts of all files in the folder are joined and
    // searched. The inquiry number in the expected sentence ties the match to this referral.
    QString notice;
    for (const QString &name : out) {
        QFile file(outFolder + QLatin1Char('/') + name);
        if (file.open(QIODevice::ReadOnly))
            notice += QString::fromUtf8(file.readAll());
    }
    EXPECT_TRUE(notice.contains(QStringLiteral("lchen@helpdesk.example"))) << notice.left(400).toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("Inquiry # %1 has been referred to LCHEN").arg(number))) << notice.left(400).toStdString();
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// Schedule on the focused queue row: the inquiry waits (STATE W) and is
// released. Delete: No keeps it (unlocked); Yes removes it with its time logs.
TEST_P(InquiryWalk, ScheduleAndDeleteFromTheMainWindow)
{
    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
    ASSERT_NE(queue, nullptr);
    // An inquiry in STATE P is taken so that the W found later is a change made by the dialog.
    const int scheduled =
        second->scalar(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE NOPER = 'TBAKER' AND FINISHED = 0 AND STATE = 'P'"))->toInt();
    ASSERT_GT(scheduled, 0);
    ASSERT_TRUE(queue->page().grid().SelectId(scheduled));
    letTheWindowGoIdle();
    bool lockedWhileOpen = false;
    auto shown = whenModal<kv::inquiry::TfrmInquirySchedule>([&](kv::inquiry::TfrmInquirySchedule &w) {
        lockedWhileOpen = !column(scheduled, QStringLiteral("USERLOCKED")).isNull();
        // The wait choice is made before the date, and both are stored by accept().
        w.rzrbnWait()->click();
        // A day picked on the calendar fills the date field in the operator's format.
        auto *calendar = w.findChild<QCalendarWidget *>();
        ASSERT_NE(calendar, nullptr);
        // Changing the selection from code raises the calendar's signal as a click would, so the
        // date field is filled through the dialog's own connection. Three days from today keeps
        // the date in the future whenever the test runs.
        calendar->setSelectedDate(QDate::currentDate().addDays(3));
        EXPECT_FALSE(w.rzmkeDate()->text().isEmpty());
        w.accept();
        if (w.isVisible())
            w.reject();
    });
    form->actions().action(QStringLiteral("actSchedule"))->trigger();
    ASSERT_TRUE(*shown);
    EXPECT_TRUE(lockedWhileOpen);
    // The new state, a filled WHENSCHED and the two empty holder columns belong together: the
    // inquiry waits and nobody has it open.
    EXPECT_EQ(column(scheduled, QStringLiteral("STATE")).toString(), QStringLiteral("W")) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_FALSE(column(scheduled, QStringLiteral("WHENSCHED")).isNull());
    EXPECT_TRUE(column(scheduled, QStringLiteral("USERLOCKED")).isNull());
    EXPECT_TRUE(column(scheduled, QStringLiteral("OPENID")).isNull()); // no "TBAKER has it open" left behind

    // Delete an inquiry with time logs.
    const int doomed = second->scalar(QStringLiteral("SELECT MIN(I.INQUIRY_ID) FROM INQUIRY I WHERE I.NOPER = 'TBAKER' AND I.FINISHED = 0 "
                                                      "AND EXISTS (SELECT 1 FROM TIMELOG T WHERE T.INQUIRY_ID = I.INQUIRY_ID)"))
                           ->toInt();
    // Without an inquiry that has time logs, the question text and the check on the deleted logs
    // would test nothing.
    ASSERT_GT(doomed, 0);
    const QString number = column(doomed, QStringLiteral("INQNO")).toString();
    const kv::db::Params key{{QStringLiteral(":id"), doomed}};
    ASSERT_TRUE(queue->page().grid().SelectId(doomed));
    letTheWindowGoIdle();
    // Drops what the schedule step asked, so that the next check can expect exactly one question.
    client.prompter.clear();
    client.prompter.answer(kv::prompt::Answer::No);
    form->actions().action(QStringLiteral("act_DeleteInquiry"))->trigger();
    ASSERT_EQ(client.prompter.prompts().size(), 1);
    // The expected text comes from the function that builds it, with the flag for time logs set
    // and those for links and RMA records not. Its wording is tested by itself further down.
    EXPECT_EQ(client.prompter.prompts().first().text,
              kv::client::InquiryActions::deleteQuestion(number, true, false, false));
    // After No the row is still there and its lock is released, so the question must not leave the
    // inquiry held.
    EXPECT_EQ(count(QStringLiteral("INQUIRY_ID = :id"), key), 1);
    EXPECT_TRUE(column(doomed, QStringLiteral("USERLOCKED")).isNull());

    // The same row is selected again for the second try, this time with Yes.
    ASSERT_TRUE(queue->page().grid().SelectId(doomed));
    letTheWindowGoIdle();
    client.prompter.answer(kv::prompt::Answer::Yes);
    form->actions().action(QStringLiteral("act_DeleteInquiry"))->trigger();
    EXPECT_EQ(count(QStringLiteral("INQUIRY_ID = :id"), key), 0) << client.prompter.texts().join(u'|').toStdString();
    // The logs have to go with the inquiry. The select that chose it guarantees that there was at
    // least one.
    EXPECT_EQ(second->scalar(QStringLiteral("SELECT COUNT(*) FROM TIMELOG WHERE INQUIRY_ID = :id"), key)->toInt(), 0);
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// Print on the focused queue row opens the print dialog with the row's
// inquiry number; the inquiry window's Print goes to the catalogue's
// single-inquiry report, shown in the preview.
TEST_P(InquiryWalk, PrintFromTheMainWindow)
{
    const QString serverFolder = server->serverFolder() + QLatin1Char('/');
    const int id =
        second->scalar(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE NOPER = 'TBAKER' AND FINISHED = 0"))->toInt();
    ASSERT_GT(id, 0);
    const QString number = column(id, QStringLiteral("INQNO")).toString();
    // mkpath also succeeds when the folder is there already. The design file below needs it, as
    // opening a file does not create folders.
    ASSERT_TRUE(QDir().mkpath(serverFolder + QStringLiteral("REPORTS")));
    // Two files are written: the catalogue with one inquiry report, and the design that its
    // filename entry points to. The design takes RecordId to select one inquiry and prints its
    // number and the user in a single line.
    for (const auto &[name, text] :
         {std::pair{"KVREPORTS.XML", "<kelvaro-reports version=\"1.0\"><engines><engine name=\"standard\"/></engines>"
                                    "<main-menu-reports/><inquiry-reports><report id=\"I1\" engine=\"standard\" "
                                    "name=\"Inquiry sheet\" filename=\"sheet.xml\" title=\"Sheet\"/></inquiry-reports>"
                                    "<rma-reports/></kelvaro-reports>"},
          std::pair{"REPORTS/sheet.xml",
                    "<report-design><variable name=\"RecordId\" type=\"number\"/><variable name=\"User\"/>"
                    "<dataset name=\"q\">SELECT * FROM INQUIRY WHERE INQUIRY_ID = :RecordId</dataset>"
                    "<band type=\"master\" name=\"Row\" dataset=\"q\" height=\"6\"><text width=\"80\">[INQNO] for "
                    "[User]</text></band></report-design>"}}) {
        // Writing from scratch replaces a catalogue that is there already. The file is closed at
        // the end of each round, before the client that reads it starts.
        QFile file(serverFolder + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    kv::client::TMainForm *form = startAtInquiry(client, id);
    ASSERT_NE(form, nullptr);
    letTheWindowGoIdle();
    // Messages from the start are dropped, so a failure below prints only what came up while
    // printing.
    client.prompter.clear();

    QString chosen;
    // The dialog has to open with the number of the focused row filled in. It is closed without
    // printing.
    auto printed = whenModal<kv::bugs::TfrmPrintInquiry>([&](kv::bugs::TfrmPrintInquiry &print) {
        chosen = print.edInquiryNo->text();
        QTest::mouseClick(print.btnClose, Qt::LeftButton);
    });
    form->actions().action(QStringLiteral("actPrint"))->trigger();
    ASSERT_TRUE(*printed) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(chosen, number);

    auto opened = whenModal<TfrmInqRec>([&](TfrmInqRec &inquiry) {
        // This print has a different aim from the one above: it goes from the inquiry window
        // straight to the report and shows no dialog to fill in.
        auto *print = inquiry.findChild<QAction *>(QStringLiteral("actInquiryPrint"));
        ASSERT_NE(print, nullptr);
        print->trigger();
        // The window can be closed at once after the trigger, so the preview does not hold things
        // up.
        QTest::keyClick(&inquiry, Qt::Key_Escape);
    });
    // Opens by number and not through the selected row; the handler is ready before the call.
    form->OpenInquiryByNumber(number);
    ASSERT_TRUE(*opened);
    // The preview is looked for under the main window. It has to be there although the inquiry
    // window that started it has closed.
    auto *preview = form->findChild<kv::report::ReportPreviewWindow *>(QStringLiteral("ReportPreview"));
    ASSERT_NE(preview, nullptr) << client.prompter.texts().join(u'|').toStdString();
    // The report selects one inquiry, so the first page has one line. The text [INQNO] for [User]
    // becomes, for number 1-0007, 1-0007 for TBAKER.
    EXPECT_EQ(preview->state().model().pages[0].texts(), QStringList({number + QStringLiteral(" for TBAKER")}));
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// The delete question names what hangs off the inquiry, one line each.
TEST(InquiryActionsText, DeleteQuestion)
{
    using kv::client::InquiryActions;
    // The four cases pin down the line breaks. Links and RMA records start with a break, time
    // records do not, and the question gets one when something stands before it. Links alone
    // therefore begin with an empty line. The RMA text ends with a break of its own, which leaves
    // an empty line before the question.
    const struct {
        bool logs, links, rma;
        QString text;
    } cases[] = {
        {false, false, false, QStringLiteral("Are you sure you want to delete Inquiry 1-0042")},
        {false, true, false, QStringLiteral("\r\nInquiry 1-0042 has links.\r\nAre you sure you want to delete Inquiry 1-0042")},
        {true, false, false, QStringLiteral("Inquiry 1-0042 has time records.\r\nAre you sure you want to delete Inquiry 1-0042")},
        {true, true, true,
         QStringLiteral("Inquiry 1-0042 has time records.\r\nInquiry 1-0042 has links.\r\nInquiry 1-0042 has RMA records attached. "
                        "\r\nRMA records left undeleted will be \r\norphaned and will not be included in \r\nfurther reports.\r\n"
                        "\r\nAre you sure you want to delete Inquiry 1-0042")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InquiryActions::deleteQuestion(QStringLiteral("1-0042"), c.logs, c.links, c.rma), c.text);
}

// Search from the main window: the operator searches a word of an inquiry's
// problem notes (and a word of the page's own markup), sees the hit marked in
// the preview, opens it from the search window, closes it and the search
// window comes back.
TEST_P(InquiryWalk, SearchFindsAndOpensAnInquiry)
{
    // The inquiry may belong to another operator, as the search is not limited to TBAKER's queue.
    auto row = second->query(QStringLiteral("SELECT INQUIRY_ID, INQNO FROM INQUIRY WHERE FINISHED = 0 ORDER BY INQUIRY_ID"));
    ASSERT_TRUE(row.ok());
    ASSERT_FALSE((*row)->eof());
    const int id = (*row)->value(0).toInt();
    const QString inqNo = (*row)->value(1).toString();
    // The word is one the demo is not expected to contain, so a single hit can be asked for. The
    // tags and the line break are there to see how the preview treats them.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE INQUIRY SET ORIGPROB = :p WHERE INQUIRY_ID = :id"),
                             {{QStringLiteral(":p"), QStringLiteral("The zebrafish tank <b>alarm</b> beeps\r\nat night")},
                              {QStringLiteral(":id"), id}})
                    .ok());

    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    QAction *search = form->actions().action(QStringLiteral("act_Search"));
    ASSERT_NE(search, nullptr);
    // Needs no focused row, so the action has to be enabled right after the start.
    EXPECT_TRUE(search->isEnabled());
    EXPECT_EQ(search->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));

    QStringList hits;
    QString preview;
    QString openedNo;
    bool searchCameBack = false;
    auto searched = whenModal<kv::inquiry::TFrmSearch>([&](kv::inquiry::TFrmSearch &w) {
        // Typed with a capital while the notes have it in small letters, so a hit also shows that
        // case does not matter.
        QTest::keyClicks(w.edtSearch(), QStringLiteral("Zebrafish"));
        QTest::mouseClick(w.btnSearch(), Qt::LeftButton);
        // The search goes on after the click. The loop waits for it up to 400 times 10 ms, four
        // seconds, while events are still handled.
        for (int i = 0; i < 400 && w.model().searching(); ++i)
            QTest::qWait(10);
        for (int r = 0; r < w.model().rowCount(); ++r)
            hits << w.model().entry(r).caption;
        // Taken before the inquiry is opened. No row was chosen by the test, so the preview has to
        // show the first hit by itself.
        preview = w.browser()->toHtml();
        // The order of the windows is search, inquiry, search again. The handler for the returning
        // search window is set inside the inquiry's handler, before Escape closes it.
        whenModal<TfrmInqRec>([&](TfrmInqRec &inquiry) {
            openedNo = inquiry.model().Inquiry()->INQNO().AsString();
            whenModal<kv::inquiry::TFrmSearch>([&](kv::inquiry::TFrmSearch &again) {
                searchCameBack = true;
                again.reject();
            });
            QTest::keyClick(&inquiry, Qt::Key_Escape);
        });
        // If the hit cannot be opened the test leaves here, as the click would do nothing.
        ASSERT_TRUE(w.btnOpenInquiry()->isEnabled());
        QTest::mouseClick(w.btnOpenInquiry(), Qt::LeftButton);
        if (w.isVisible())
            w.reject();
    });
    search->trigger();
    ASSERT_TRUE(*searched);
    // One hit, and its caption names both the kind and the number, so a match in another record
    // would show.
    EXPECT_EQ(hits, QStringList{QStringLiteral("Current Inquiry (%1)").arg(inqNo)});
    // The preview marks a hit by writing it in capitals, so the word is looked for in that form.
    EXPECT_TRUE(preview.contains(QStringLiteral("ZEBRAFISH"))) << preview.toStdString();
    // The tags have to arrive escaped. Read as markup they would turn the word bold and disappear
    // from the text.
    EXPECT_TRUE(preview.contains(QStringLiteral("&lt;b&gt;alarm&lt;/b&gt;"), Qt::CaseInsensitive)) << "the notes' own tags are shown as text";
    EXPECT_EQ(openedNo, inqNo) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(searchCameBack);
    EXPECT_TRUE(column(id, QStringLiteral("USERLOCKED")).isNull()) << "closing the inquiry released it";
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// A hot tip found by the search opens in the knowledge-base finder.
TEST_P(InquiryWalk, SearchOpensAHotTipHit)
{
    auto tip = second->query(QStringLiteral("SELECT HOTTIPS_ID, TIPID FROM HOTTIPS WHERE TIPSTATUS = 'Active' ORDER BY HOTTIPS_ID"));
    ASSERT_TRUE(tip.ok());
    ASSERT_FALSE((*tip)->eof());
    // Two values for two uses: HOTTIPS_ID is the row's key for the update, TIPID is what the
    // finder is asked for at the end.
    const int tipKey = (*tip)->value(0).toInt();
    const QString tipId = (*tip)->value(1).toString();
    // Puts a rare word into one tip, so the search has to bring up exactly this one.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE HOTTIPS SET TIPMEMO = :m WHERE HOTTIPS_ID = :id"),
                                {{QStringLiteral(":m"), QStringLiteral("Refill the quagga feeder before the weekend.")},
                                 {QStringLiteral(":id"), tipKey}})
                    .ok());

    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    QString openButton;
    QString shownTip;
    auto searched = whenModal<kv::inquiry::TFrmSearch>([&](kv::inquiry::TFrmSearch &w) {
        QTest::keyClicks(w.edtSearch(), QStringLiteral("quagga"));
        QTest::mouseClick(w.btnSearch(), Qt::LeftButton);
        for (int i = 0; i < 400 && w.model().searching(); ++i)
            QTest::qWait(10);
        // Stops here if the search gave no hit or more than one, because row 0 is used without
        // another look.
        ASSERT_EQ(w.model().rowCount(), 1);
        // The row is chosen first because the button's text depends on the kind of hit. It is read
        // afterwards and has to say Open HOT TIP.
        w.lbxFoundItems()->setCurrentIndex(w.model().index(0));
        openButton = w.btnOpenInquiry()->text();
        ASSERT_TRUE(w.btnOpenInquiry()->isEnabled());
        // The finder takes the place that the inquiry window has in the test before, and the
        // search window comes back after it too.
        whenModal<kv::hottips::TFrmHotTipsFind>([&](kv::hottips::TFrmHotTipsFind &finder) {
            // Without a focused row this is negative. The text then stays empty and the comparison
            // with the tip's id fails, without reading a row that is not there.
            const int row = finder.focusedRow();
            shownTip = row >= 0 ? finder.finder().index(row, 0).data(kv::hottips::TipIdRole).toString() : QString();
            // Set before the finder is rejected, since that is what brings the search window back.
            whenModal<kv::inquiry::TFrmSearch>([](kv::inquiry::TFrmSearch &again) { again.reject(); });
            finder.reject();
        });
        QTest::mouseClick(w.btnOpenInquiry(), Qt::LeftButton);
    });
    form->actions().action(QStringLiteral("act_Search"))->trigger();
    ASSERT_TRUE(*searched);
    EXPECT_EQ(openButton, QStringLiteral("Open HOT TIP"));
    EXPECT_EQ(shownTip, tipId) << client.prompter.texts().join(u'|').toStdString();
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// The supervisor opens the statistics from the main window: today's counts
// per operator, then per department, printed to the preview.
TEST_P(InquiryWalk, StatisticsFromTheMainWindow)
{
    // A different operator from the other tests, as the statistics are the supervisor's. The
    // action has to be enabled for her.
    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    QAction *stats = form->actions().action(QStringLiteral("actStats"));
    ASSERT_NE(stats, nullptr);
    ASSERT_TRUE(stats->isEnabled());
    QStringList users;
    QStringList departments;
    bool previewShown = false;
    auto shown = whenModal<kv::stats::TfrmManagersPanel2>([&](kv::stats::TfrmManagersPanel2 &w) {
        // The names are copied now, because the same model holds the departments after the next
        // click.
        for (const auto &row : w.model().rows())
            users << row.name;
        QTest::mouseClick(w.rbDepartments(), Qt::LeftButton);
        for (const auto &row : w.model().rows())
            departments << row.name;
        QTest::mouseClick(w.btnPrint(), Qt::LeftButton);
        // The preview is looked for under the statistics window, which opened it. It counts when
        // it is visible, since a hidden one would also be found by its name.
        if (auto *preview = w.findChild<QWidget *>(QStringLiteral("ReportPreview")); preview && preview->isVisible()) {
            previewShown = true;
            // Closed before the statistics window is accepted, so that no window is left over.
            preview->close();
        }
        w.accept();
    });
    stats->trigger();
    ASSERT_TRUE(*shown);
    // One known name in each list is enough. The counts depend on the day, so they are not
    // compared.
    EXPECT_TRUE(users.contains(QStringLiteral("Tom Baker"))) << users.join(u'|').toStdString();
    EXPECT_TRUE(departments.contains(QStringLiteral("Support"), Qt::CaseInsensitive)) << departments.join(u'|').toStdString();
    EXPECT_TRUE(previewShown);
    // The search text leaves out the first letter, so it matches both Error and error in the
    // messages.
    EXPECT_TRUE(client.prompter.texts().filter(QStringLiteral("rror")).isEmpty()) << client.prompter.texts().join(u'|').toStdString();
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// Covers the tests written with TEST_P. The one on the delete question is a plain TEST, needs no
// database and runs once.
INSTANTIATE_TEST_SUITE_P(Engines, InquiryWalk, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
