// The refer dialog over a real database: the department tree, the on-line
// questions, ReferInquiry with and without a new priority (escalation after
// refer), a broken escalation period that changes nothing, the notice through
// the real post-office back end, and ReferTask.

#include "dialogsfixture.h"

#include <dialogs/dialoglists.h>
#include <dialogs/refermodel.h>

#include <backend/emailpostoffice.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kv::inquiry::ReferModel;
using kv::inquiry::ReferNode;
using kv::inquiry::ReferNodePath;
using kv::prompt::Answer;

namespace kvtest {
namespace {

// Builds a small tree of departments and users and runs the refer dialog without a window.
// ReferInquiry and ReferTask hand a ReferModel to the show callback, which plays the user: it sets
// the options, calls accept with the path of a node and returns the result. Only when that is true
// may the inquiry or task change. The members set by the callback keep what the model showed, so a
// test can check it after the call.
class Refer : public DialogsTest {
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        // A skipped or failed base set-up still returns here, and the inserts below need its
        // database.
        if (IsSkipped() || HasFatalFailure())
            return;
        // TIER2 has Amy on line, Bob off line and Gone, who is inactive; ZEMPTY has only an
        // inactive user. That covers a department with somebody on line and one with nobody to
        // show.
        support = addDept(QStringLiteral("TIER2"));
        empty = addDept(QStringLiteral("ZEMPTY"));
        bob = user(QStringLiteral("BOB"), QStringLiteral("Bob"), support, true, false, QString());
        amy = user(QStringLiteral("AMY"), QStringLiteral("Amy"), support, true, true, QStringLiteral("amy@example.test"));
        // Inactive but marked on line and with an address: the tree must leave this user out,
        // while the notice to the department still includes the address.
        user(QStringLiteral("GONE"), QStringLiteral("Gone"), support, false, true, QStringLiteral("gone@example.test"));
        user(QStringLiteral("IDLE"), QStringLiteral("Idle"), empty, false, false, QString());
    }
    // ASSERT cannot be used in a function that returns a value, so a failed insert is recorded
    // with EXPECT and gives -1.
    int user(const QString &operId, const QString &name, int dept, bool active, bool online, const QString &email)
    {
        auto key = db->insert(QStringLiteral("USERS"), QStringLiteral("USERS_ID"),
                              {{QStringLiteral("OPERID"), operId}, {QStringLiteral("OPNAME"), name},
                               {QStringLiteral("DEPTS_ID"), dept}, {QStringLiteral("USERACTIVE"), active ? 1 : 0},
                               {QStringLiteral("OPON"), online ? 1 : 0}, {QStringLiteral("OPEMAIL"), email}});
        EXPECT_TRUE(key.ok()) << key.error().toStdString();
        return int(key.valueOr(-1));
    }
    // An id that is not in the tree gives -1. OnlineQuestions passes that on as the department
    // index to stand for no focused node.
    static int deptIndex(const ReferModel &model, const QString &deptId)
    {
        for (int i = 0; i < model.departments().size(); ++i)
            if (model.departments().at(i).node.id == deptId)
                return i;
        return -1;
    }
    // ESCOPER and ESCPRI start as OLD and 3, so a test can see whether a refer replaced them. An
    // invalid priority leaves PRIORITY_ID out.
    std::shared_ptr<kv::data::IINQUIRY> inquiry(const QVariant &priority)
    {
        QMap<QString, QVariant> columns{{QStringLiteral("INQNO"), QStringLiteral("1-0009")}, {QStringLiteral("NOPER"), QStringLiteral("ADMIN")},
                                        {QStringLiteral("SYSFLAG"), 1}, {QStringLiteral("CONNAME"), QStringLiteral("Dee Doe")},
                                        {QStringLiteral("CONCOM"), QStringLiteral("Acme Ltd")}, {QStringLiteral("DESCR"), QStringLiteral("Printer jams")},
                                        {QStringLiteral("ESCOPER"), QStringLiteral("OLD")}, {QStringLiteral("ESCPRI"), 3}};
        if (priority.isValid())
            columns.insert(QStringLiteral("PRIORITY_ID"), priority);
        return load(addInquiry(columns));
    }
    // The window's part: focus a node, set the options, press OK.
    kv::inquiry::ReferServices referServices(const QString &deptId, int userIndex, std::optional<int> priority, bool notify = false)
    {
        kv::inquiry::ReferServices s;
        s.dialog = services;
        // The callback runs after this function has returned, so the arguments are captured by
        // value; this is captured for the members that record what was shown.
        s.show = [=, this](ReferModel &model) {
            shownCaption = model.caption();
            priorityEnabled = model.priorityEnabled();
            // The options are set before accept, in the order in which a user would work.
            model.priorityChoice = priority;
            model.notifyByEmail = notify;
            // A user index of -1 stands for the department itself.
            return model.accept({deptIndex(model, deptId), userIndex});
        };
        return s;
    }

    int support = 0, empty = 0, bob = 0, amy = 0;
    QString shownCaption;
    bool priorityEnabled = false;
};

TEST_P(Refer, Tree)
{
    ReferModel model(services);
    // Looked up by id, since the database may hold further departments and the position is not
    // fixed.
    const int s = deptIndex(model, QStringLiteral("TIER2"));
    const int e = deptIndex(model, QStringLiteral("ZEMPTY"));
    ASSERT_GE(s, 0);
    ASSERT_GE(e, 0);
    const auto &dept = model.departments().at(s);
    // Bob was added before Amy but must come second, so the order is by name and not by insertion.
    ASSERT_EQ(dept.users.size(), 2) << "inactive users are left out";
    EXPECT_EQ(dept.users.at(0).name, QStringLiteral("Amy")) << "users by name";
    EXPECT_TRUE(dept.users.at(0).online);
    EXPECT_FALSE(dept.users.at(1).online);
    EXPECT_TRUE(dept.node.online) << "one user on line marks the department";
    EXPECT_EQ(dept.node.kind, ReferNode::Department);
    EXPECT_TRUE(model.departments().at(e).users.isEmpty()) << "a department without active users has no children";
    EXPECT_FALSE(model.departments().at(e).node.online);
    // The id is matched ignoring case, and index 1 is Bob's place after Amy.
    EXPECT_EQ(model.SelectById(QStringLiteral("bob")), (ReferNodePath{s, 1}));
    EXPECT_FALSE(model.SelectById(QStringLiteral("TIER2")).valid()) << "only users are selected by id";
}

TEST_P(Refer, TreeModelByRole)
{
    ReferModel model(services);
    const int s = deptIndex(model, QStringLiteral("TIER2"));
    const int e = deptIndex(model, QStringLiteral("ZEMPTY"));
    ASSERT_GE(s, 0);
    using kv::inquiry::ReferTreeRole;
    {
        // The inner block ends the life of this tree and its tester before the model is switched
        // to on-line users, so they do not see their data change beneath them.
        kv::inquiry::ReferTreeModel tree(model);
        QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::Fatal);
        EXPECT_EQ(tree.rowCount(), model.departments().size());
        // An empty text stands for the department's own name, which is then taken from the
        // ReferModel, as this test knows only the id. Kind, on-line flag and id are spelled out
        // for each row.
        const struct {
            ReferNodePath path;
            const char *text;
            int kind;
            bool online;
            const char *id;
        } rows[] = {
            {{s, -1}, "", ReferNode::Department, true, "TIER2"},
            {{s, 0}, "Amy", ReferNode::User, true, "AMY"},
            {{s, 1}, "Bob", ReferNode::User, false, "BOB"},
            {{e, -1}, "", ReferNode::Department, false, "ZEMPTY"},
        };
        for (const auto &r : rows) {
            const QModelIndex index = tree.indexOf(r.path);
            ASSERT_TRUE(index.isValid()) << r.id;
            if (*r.text)
                EXPECT_EQ(index.data().toString(), QLatin1String(r.text));
            else
                EXPECT_EQ(index.data().toString(), model.node(r.path)->name) << r.id;
            EXPECT_EQ(index.data(int(ReferTreeRole::Kind)).toInt(), r.kind) << r.id;
            EXPECT_EQ(index.data(int(ReferTreeRole::Online)).toBool(), r.online) << r.id;
            EXPECT_EQ(index.data(int(ReferTreeRole::Id)).toString(), QLatin1String(r.id));
            // The two parts of the path are also offered as roles, with -1 as the user of a
            // department row.
            EXPECT_EQ(index.data(int(ReferTreeRole::Department)).toInt(), r.path.department) << r.id;
            EXPECT_EQ(index.data(int(ReferTreeRole::User)).toInt(), r.path.user) << r.id;
            // Going from path to index and back must give the same path; otherwise a click would
            // refer to another node than the one shown.
            EXPECT_EQ(tree.path(index), r.path) << r.id;
        }
        EXPECT_EQ(tree.rowCount(tree.indexOf({e, -1})), 0);
        // An invalid index, as with no current row, gives an invalid path and not the first
        // department.
        EXPECT_FALSE(tree.path(QModelIndex()).valid());
    }
    // On line only: Bob and the empty department are not shown.
    model.ShowOnlineOnly();
    // A new tree over the same model, built after the filter is on. Amy stays the only child of
    // TIER2; Bob has no index, nor has ZEMPTY with nobody on line.
    kv::inquiry::ReferTreeModel online(model);
    EXPECT_TRUE(online.indexOf({s, 0}).isValid());
    EXPECT_FALSE(online.indexOf({s, 1}).isValid());
    EXPECT_FALSE(online.indexOf({e, -1}).isValid());
    EXPECT_EQ(online.rowCount(online.indexOf({s, -1})), 1);
}

TEST_P(Refer, OnlineQuestions)
{
    // No answer means that no question is expected. A user of -1 picks the department.
    struct Case {
        const char *name;
        const char *dept;
        int user;
        bool pickOnly;
        std::optional<Answer> answer;
        bool closes;
        QString question;
    };
    // A user and a department have different wording. Pick only skips the question even for Bob,
    // who is off line. The last row names a department that does not exist, and accept then stays
    // open without any message.
    const Case cases[] = {
        {"on-line user", "TIER2", 0, false, std::nullopt, true, {}},
        {"off-line user, Yes", "TIER2", 1, false, Answer::Yes, true, "Bob is not currently online\r\nDo you still wish to refer to them?"},
        {"off-line user, No", "TIER2", 1, false, Answer::No, false, "Bob is not currently online\r\nDo you still wish to refer to them?"},
        {"off-line department, No", "ZEMPTY", -1, false, Answer::No, false,
         "No users from department ZEMPTY are online\r\nDo you still wish to refer this inquiry?"},
        {"off-line user, pick only", "TIER2", 1, true, std::nullopt, true, {}},
        {"no node focused", "NOPE", -1, false, std::nullopt, false, {}},
    };
    for (const Case &c : cases) {
        prompter.clear();
        // The answer is queued before accept is called, because accept puts its question and needs
        // the reply at once.
        if (c.answer)
            prompter.answer(*c.answer);
        ReferModel model(services);
        model.setPickOnly(c.pickOnly);
        EXPECT_EQ(model.accept({deptIndex(model, QLatin1String(c.dept)), c.user}), c.closes) << c.name;
        EXPECT_EQ(prompter.texts(), c.question.isEmpty() ? QStringList() : QStringList{c.question}) << c.name;
        // A chosen node exists only if the dialog closed, so a refused question must not leave one
        // behind.
        EXPECT_EQ(model.chosen().has_value(), c.closes) << c.name;
    }
}

TEST_P(Refer, ReferInquiryTable)
{
    // All inquiries in the table start with Normal. Whenever names an operator and a priority of
    // its own, to show that Never does not bring them over.
    const int normal = addPriority(QStringLiteral("Normal"), QStringLiteral("2 Days"), 20);
    const int urgent = addPriority(QStringLiteral("Urgent"), QStringLiteral("4 Hours"), 5, QStringLiteral("BOSS"), 9);
    const int never = addPriority(QStringLiteral("Whenever"), QStringLiteral("Never"), 50, QStringLiteral("NOBODY"), 4);
    const int broken = addPriority(QStringLiteral("Broken"), QStringLiteral("two Days"), 1);
    // The choice is what the user picks in the dialog; escDate is not checked where importance is
    // -1.
    struct Case {
        const char *name;
        std::optional<int> choice;
        bool referred;
        int importance; // -1: unchanged
        QDateTime escDate;
        QString escOper;
        int escPri;
    };
    // Choosing the priority the inquiry already has counts as no change, so the old escalation
    // stays. Urgent gives the clock plus 14400 seconds and takes over BOSS and 9. Never sets
    // ESCDATE to 1 January 2200 here, whereas the priority dialog clears the column; OLD and 3
    // remain in both.
    const Case cases[] = {
        {"no change", std::nullopt, true, -1, {}, "OLD", 3},
        {"same priority", normal, true, -1, {}, "OLD", 3},
        {"urgent", urgent, true, 5, clockNow.addSecs(4 * 3600), "BOSS", 9},
        {"never", never, true, 50, QDateTime(QDate(2200, 1, 1), QTime(0, 0)), "OLD", 3},
        {"broken period", broken, false, -1, {}, "OLD", 3},
    };
    for (const Case &c : cases) {
        prompter.clear();
        auto inq = inquiry(normal);
        const int id = inq->INQUIRY_ID().AsInteger();
        const QStringList before = snapshot(*inq);
        EXPECT_EQ(kv::inquiry::ReferInquiry(inq, referServices(QStringLiteral("TIER2"), 0, c.choice)), c.referred) << c.name;
        EXPECT_EQ(shownCaption, QStringLiteral("Refer 1-0009 to"));
        if (!c.referred) {
            ASSERT_EQ(prompter.texts().size(), 1) << c.name;
            EXPECT_TRUE(prompter.texts().front().contains(QStringLiteral("two Days"))) << c.name;
            // The target was on line and could have been accepted, so this shows that a bad period
            // also stops the change of owner and not just the escalation.
            EXPECT_EQ(snapshot(*inq), before) << c.name << ": nothing changes";
            EXPECT_EQ(inquiryColumn(id, QStringLiteral("NOPER")).toString(), QStringLiteral("ADMIN")) << c.name;
            continue;
        }
        EXPECT_TRUE(prompter.texts().isEmpty()) << c.name;
        EXPECT_EQ(inq->NOPER().AsString(), QStringLiteral("AMY")) << c.name;
        // The flag the inquiry came with is kept and 32768 is added to it: 1 | 32768 is 32769.
        EXPECT_EQ(inq->SYSFLAG().AsInteger(), 1 | 32768) << c.name;
        EXPECT_EQ(inq->ESCOPER().AsString(), c.escOper) << c.name;
        EXPECT_EQ(inq->ESCPRI().AsInteger(), c.escPri) << c.name;
        // Without a new priority the new owner is only on the object and the row still says ADMIN.
        // A caller that forgets to save loses the referral.
        if (c.importance < 0) {
            EXPECT_EQ(inq->PRIORITY_ID().AsInteger(), normal) << c.name;
            EXPECT_EQ(inquiryColumn(id, QStringLiteral("NOPER")).toString(), QStringLiteral("ADMIN"))
                << c.name << ": without a new priority the caller saves";
            continue;
        }
        EXPECT_EQ(inq->PRIORITY_ID().AsInteger(), *c.choice) << c.name;
        EXPECT_EQ(inq->IMPORTANCE().AsInteger(), c.importance) << c.name;
        EXPECT_EQ(kv::data::fromTDateTime(inq->ESCDATE().AsDateTime()), c.escDate) << c.name;
        EXPECT_EQ(inquiryColumn(id, QStringLiteral("PRIORITY_ID")).toInt(), *c.choice) << c.name << ": the escalation update saves";
        // The row holds AMY as well, so the new owner must already be on the object when the
        // escalation update saves it.
        EXPECT_EQ(inquiryColumn(id, QStringLiteral("NOPER")).toString(), QStringLiteral("AMY")) << c.name;
    }
}

TEST_P(Refer, CancelChangesNothing)
{
    auto inq = inquiry(QVariant());
    const QStringList before = snapshot(*inq);
    kv::inquiry::ReferServices s;
    s.dialog = services;
    s.show = [](ReferModel &model) {
        // Ticked and then cancelled: the option alone must not start a notice or a warning.
        model.notifyByEmail = true;
        return false;
    };
    EXPECT_FALSE(kv::inquiry::ReferInquiry(inq, s));
    EXPECT_EQ(snapshot(*inq), before);
    EXPECT_TRUE(prompter.texts().isEmpty());
}

TEST_P(Refer, PriorityNeedsTheEscalationRight)
{
    auto inq = inquiry(QVariant());
    // Changed in the database before the workstation is created, so that ADMIN starts there
    // without the right.
    exec(QStringLiteral("UPDATE USERS SET SEC_ESC_INQUIRY = 0 WHERE OPERID = 'ADMIN'"));
    auto md = workstation(QStringLiteral("ADMIN"));
    kv::inquiry::ReferServices s = referServices(QStringLiteral("TIER2"), 0, std::nullopt);
    // Replaces only the session in this copy of the services. It is a plain pointer, so md must
    // stay alive until the call is done.
    s.dialog.mainData = md.get();
    // The right governs the priority choice alone; the inquiry can still be referred.
    EXPECT_TRUE(kv::inquiry::ReferInquiry(inq, s));
    EXPECT_FALSE(priorityEnabled);
    exec(QStringLiteral("UPDATE USERS SET SEC_ESC_INQUIRY = 1 WHERE OPERID = 'ADMIN'"));
    // A second workstation is created after the update, so the restored right does not depend on
    // the first one reading its user again.
    auto md2 = workstation(QStringLiteral("ADMIN"));
    s.dialog.mainData = md2.get();
    EXPECT_TRUE(kv::inquiry::ReferInquiry(inq, s));
    EXPECT_TRUE(priorityEnabled);
}

TEST_P(Refer, Notice)
{
    // Declared first and so destroyed last: the folder and the messages in it are removed after
    // the post office that writes to it is gone.
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    kv::mail::PostOfficeSender sender;
    sender.hasUser = true;
    sender.opName = QStringLiteral("Admin");
    sender.managedEmailAddress = QStringLiteral("desk@example.test");
    sender.outFolder = out.path();
    // Takes the time from the fixture's clock through a callback.
    kv::mail::TEmailPostOfficeSystem postOffice(sender, [this] { return clockNow; });

    QList<kv::inquiry::NoteRequest> asked;
    // A value is the note the user typed and an empty optional is a cancelled note. The callback
    // below holds it by reference, so each part of the test can set the next reply.
    std::optional<kv::inquiry::NoteResult> note = kv::inquiry::NoteResult{QStringLiteral("Please call back"), false};
    // This local name hides the fixture's services, which is why the model below has to use
    // this->services.
    auto services = [&](const QString &dept, int userIndex) {
        auto s = referServices(dept, userIndex, std::nullopt, true);
        s.emailSystem = &postOffice;
        s.askNote = [&](const kv::inquiry::NoteRequest &r) {
            asked.append(r);
            return note;
        };
        return s;
    };
    // Reads the folder afresh on each call, so the result shows what has been written up to then.
    const auto files = [&] { return QDir(out.path()).entryList(QDir::Files); };

    // A department: the addresses of its active and inactive users, by name, without empty ones.
    ReferModel model(this->services);
    // A reference into the model, which must therefore stay alive while dept is used.
    const auto &dept = model.departments().at(deptIndex(model, QStringLiteral("TIER2")));
    // Gone is included although the tree leaves inactive users out, and Bob's empty address leaves
    // no stray separator.
    EXPECT_EQ(kv::inquiry::ReferRecipients(dept.node), QStringLiteral("amy@example.test; gone@example.test"));

    // Bob has no address: a warning, no note asked, no message.
    prompter.answer(Answer::Yes); // Bob is off line
    // The referral succeeds even though the notice cannot be sent; a missing address costs only
    // the message.
    EXPECT_TRUE(kv::inquiry::ReferInquiry(inquiry(QVariant()), services(QStringLiteral("TIER2"), 1)));
    // The first text is the question about Bob being off line and the second is the warning, so an
    // ASSERT guards the access to both.
    ASSERT_EQ(prompter.texts().size(), 2);
    EXPECT_TRUE(prompter.texts().at(1).startsWith(QStringLiteral("Unable to refer the inquiry by e-mail as the\r\n")));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(files().isEmpty());

    // The note cancelled: referred, no message.
    note.reset();
    // Cancelling the note gives up the message but not the referral, so the result is still true.
    EXPECT_TRUE(kv::inquiry::ReferInquiry(inquiry(QVariant()), services(QStringLiteral("TIER2"), 0)));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.front().caption, QStringLiteral("Refer Inquiry Notes"));
    EXPECT_EQ(asked.front().updateCaption, QStringLiteral("&Send"));
    EXPECT_TRUE(asked.front().showInstructions);
    EXPECT_TRUE(files().isEmpty());

    // Sent to Amy.
    note = kv::inquiry::NoteResult{QStringLiteral("Please call back"), false};
    // The folder was empty until now, so the one file found below comes from this call.
    EXPECT_TRUE(kv::inquiry::ReferInquiry(inquiry(QVariant()), services(QStringLiteral("TIER2"), 0)));
    ASSERT_EQ(files().size(), 1);
    QFile file(QDir(out.path()).filePath(files().front()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray message = file.readAll();
    // The subject names the user by id, AMY, and not by the name Amy that the tree shows.
    EXPECT_TRUE(message.contains("Subject: Inquiry # 1-0009 has been referred to AMY")) << message.toStdString();
    EXPECT_TRUE(message.contains("amy@example.test"));
}

TEST_P(Refer, NoticeBody)
{
    auto inq = inquiry(QVariant());
    // The second address line is not set, so its label must be missing from the body.
    inq->CONADDR1().SetAsString(QStringLiteral("1 Main St"));
    inq->CONCITY().SetAsString(QStringLiteral("Springfield"));
    inq->CONSTATE().SetAsString(QStringLiteral("IL"));
    inq->CONZIP().SetAsString(QStringLiteral("62701"));
    inq->ORIGPROB().SetAsString(QStringLiteral("It jams."));
    // Split at the line breaks, so the checks below compare whole lines and not parts of them.
    const QStringList withNotes = kv::inquiry::ReferNoticeBody(*inq, QStringLiteral("Call her"), *rules).split(QStringLiteral("\r\n"));
    ASSERT_GE(withNotes.size(), 8);
    // The notes come first under their own heading and are followed by an empty line before the
    // contact details.
    EXPECT_EQ(withNotes.mid(0, 8), (QStringList{"Referring Notes", "===============", "Call her", "", "Contact Details",
                                                "===============", "", "Contact    : Dee Doe"}));
    // City, state and zip share one line, with a space before the comma.
    EXPECT_TRUE(withNotes.contains(QStringLiteral("City,St    : Springfield ,IL 62701")));
    EXPECT_FALSE(withNotes.join(QLatin1Char('|')).contains(QStringLiteral("Address2"))) << "an empty second address line is left out";
    EXPECT_TRUE(withNotes.contains(QStringLiteral("Description: Printer jams")));
    EXPECT_EQ(withNotes.last(), QString()) << "NOTES is empty";
    // Without notes the whole first block goes, heading and underline included. The body then
    // begins with an empty line, so the contact heading is the second one.
    const QStringList noNotes = kv::inquiry::ReferNoticeBody(*inq, QString(), *rules).split(QStringLiteral("\r\n"));
    EXPECT_EQ(noNotes.first(), QString());
    EXPECT_EQ(noNotes.at(1), QStringLiteral("Contact Details"));
}

TEST_P(Refer, ReferTask)
{
    // One task goes through both cases, so the owner picked in the second case is the one checked
    // after the loop.
    auto task = kv::data::As<kv::data::ITASKS>(kv::data::NewObject(QStringLiteral("Tasks")));
    struct Case {
        const char *name;
        QString owner;
        const char *pickDept;
        int pickUser;
        bool expectPreselected;
    };
    // Only a user can be preselected: a task owned by TIER2 opens with nothing selected, in line
    // with SelectById in the Tree test.
    const Case cases[] = {
        {"owned by Bob", QStringLiteral("BOB"), "TIER2", 1, true},
        {"owned by a department", QStringLiteral("TIER2"), "TIER2", 0, false},
    };
    for (const Case &c : cases) {
        prompter.clear();
        task->NOPERID().SetAsString(c.owner);
        kv::inquiry::ReferServices s;
        s.dialog = services;
        // Copied out of the model inside the callback, because the model is not at hand once
        // ReferTask has returned.
        ReferNodePath preselected;
        s.show = [&](ReferModel &model) {
            EXPECT_EQ(model.caption(), QStringLiteral("Assign new task to"));
            // A task has neither a priority choice nor a notice here, so the options are hidden.
            EXPECT_FALSE(model.optionsVisible());
            preselected = model.preselected;
            return model.accept({deptIndex(model, QLatin1String(c.pickDept)), c.pickUser});
        };
        EXPECT_TRUE(kv::inquiry::ReferTask(task, s)) << c.name;
        EXPECT_EQ(preselected.valid(), c.expectPreselected) << c.name;
        EXPECT_TRUE(prompter.texts().isEmpty()) << c.name << ": an off-line user is picked without a question";
        // SOPERID gets the user the services run for, whoever is picked as the owner.
        EXPECT_EQ(task->SOPERID().AsString(), QStringLiteral("ADMIN")) << c.name;
    }
    EXPECT_EQ(task->NOPERID().AsString(), QStringLiteral("AMY"));

    kv::inquiry::ReferServices cancel;
    cancel.dialog = services;
    cancel.show = [](ReferModel &) { return false; };
    EXPECT_FALSE(kv::inquiry::ReferTask(task, cancel));
    // The owner from the last accepted pick stays, so a cancelled dialog leaves the task alone.
    EXPECT_EQ(task->NOPERID().AsString(), QStringLiteral("AMY"));
}

KV_DB_INSTANTIATE(Refer);

} // namespace
} // namespace kvtest
