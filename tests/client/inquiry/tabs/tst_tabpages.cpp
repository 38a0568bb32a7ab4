// Each of the inquiry window's own tab pages over the demo help desk, on
// SQLite and PostgreSQL: the window loads a demo inquiry, the page is edited
// as a user would, the window saves in its one transaction, and a window
// opened again shows the change. A failed save writes nothing, and the next
// attempt writes each row once.

#include "tabsdemofixture.h"

#include <tabs/contracttab.h>
#include <tabs/customtab.h>
#include <tabs/historytab.h>
#include <tabs/statustab.h>
#include <tabs/systemview.h>
#include <tabs/taskstab.h>

#include <core/exception.h>
#include <db/connection.h>
#include <framework/framework.h>

#include <testsupport.h>

using namespace kv::inquiry;

namespace kvtest {
namespace {

QString inquiryText(TabsDemoTest *, const std::shared_ptr<kv::data::IINQUIRY> &inquiry, const QString &column)
{
    return kv::data::As<kv::data::IMetaData>(inquiry)->FieldByName(column).AsString();
}

class TabPages : public TabsDemoTest {};

// Tasks: the demo inquiry's open tasks are listed; Add Task asks for the
// owner, then describes the task (a note appended to the inquiry's notes as
// well); the window's OK stores it with a real key, bit 15 set (the owner is
// not the user who added it) and the note in front of the inquiry's notes.
TEST_P(TabPages, TasksAddedWithANoteAreSavedWithTheInquiry)
{
    const int id = demoInquiry();
    ASSERT_GT(id, 0);
    // Two counts are needed because the page hides completed tasks at first: the open count is its
    // first row count, the full count the one after SetShowCompleted(true).
    const int tasksBefore = count(QStringLiteral("SELECT COUNT(*) FROM TASKS WHERE INQUIRY_ID = :i"), {{QStringLiteral(":i"), id}});
    const int openBefore = count(QStringLiteral("SELECT COUNT(*) FROM TASKS WHERE INQUIRY_ID = :i AND COMPLETE = 0"), {{QStringLiteral(":i"), id}});
    auto window = openWindow(id);
    auto *page = dynamic_cast<TInqTab_TasksModel *>(selectKind(*window, QStringLiteral("tasks")));
    ASSERT_NE(page, nullptr) << "the demo switches tasks on";
    EXPECT_EQ(page->Table().rowCount(), openBefore);
    page->SetShowCompleted(true);
    EXPECT_EQ(page->Table().rowCount(), tasksBefore);

    // Adding a task takes one answer from each queue: the refer dialog names the owner, the task
    // dialog fills in the rest, and the note answer is used up inside it by AddNote. The queues
    // are separate, so order matters only within each of them.
    referAnswers << QStringLiteral("LCHEN");
    noteAnswers << [](const NoteRequest &request) -> std::optional<NoteResult> {
        EXPECT_EQ(request.caption, QStringLiteral("Add Task Notes"));
        EXPECT_TRUE(request.showAppendOption);
        EXPECT_TRUE(request.text.startsWith(QLatin1String("*** TBAKER ***")));
        // The blanks around the text are there to be trimmed: both the inquiry's notes and the
        // stored NOTES are expected without them. The answer also replaces the proposed text, so
        // the "*** TBAKER ***" stamp is not in the stored note.
        return NoteResult{QStringLiteral("  Called the customer back.  "), true};
    };
    taskAnswers << [](TaskDetailsModel &task) {
        EXPECT_EQ(task.Caption(), QStringLiteral("New Task"));
        EXPECT_TRUE(task.LinkToInquiryVisible());
        task.subject = QStringLiteral("Replace the fuser");
        task.dueDate = QStringLiteral("12/24/2026");
        EXPECT_TRUE(task.AddNote());
        return task.Accept();
    };
    ASSERT_TRUE(page->AddTask()) << prompter.texts().join(u'|').toStdString();
    // The task joins the window's list at once, at its back, although no row exists yet.
    EXPECT_EQ(window->Tasks()->size(), size_t(tasksBefore + 1));
    auto added = kv::data::As<kv::data::ITASKS>(window->Tasks()->back());
    // Until the save the task carries the key -2, which is no database key; the row read back
    // after Ok() must have a positive one.
    EXPECT_EQ(added->TASKS_ID().AsInteger(), -2);
    EXPECT_TRUE(window->ResolutionNotes().startsWith(QLatin1String("[TASK NOTES]Called the customer back.")));

    EXPECT_EQ(window->Ok(), mrOk) << prompter.texts().join(u'|').toStdString();
    // The new row is found as the highest key of this inquiry, which relies on the database
    // handing out rising keys.
    const int taskId = scalar(QStringLiteral("SELECT MAX(TASKS_ID) FROM TASKS WHERE INQUIRY_ID = :i"), {{QStringLiteral(":i"), id}}).toInt();
    ASSERT_GT(taskId, 0);
    const kv::db::Params key{{QStringLiteral(":t"), taskId}};
    EXPECT_EQ(scalar(QStringLiteral("SELECT DESCRIPT FROM TASKS WHERE TASKS_ID = :t"), key).toString(), QStringLiteral("Replace the fuser"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOPERID FROM TASKS WHERE TASKS_ID = :t"), key).toString(), QStringLiteral("LCHEN"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT SOPERID FROM TASKS WHERE TASKS_ID = :t"), key).toString(), QStringLiteral("TBAKER"));
    // The mask cuts out the one bit, so other flags in SYSFLAG do not matter: a value of 0x8001
    // would pass, 0x0001 would not. It is set here because the owner is LCHEN while TBAKER added
    // the task.
    EXPECT_EQ(scalar(QStringLiteral("SELECT SYSFLAG FROM TASKS WHERE TASKS_ID = :t"), key).toInt() & 0x8000, 0x8000);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOTES FROM TASKS WHERE TASKS_ID = :t"), key).toString(), QStringLiteral("Called the customer back."));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TASKS WHERE INQUIRY_ID = :i"), {{QStringLiteral(":i"), id}}), tasksBefore + 1);

    // Opened again: the task is listed and the inquiry's notes begin with it.
    auto again = openWindow(id);
    EXPECT_TRUE(again->ResolutionNotes().startsWith(QLatin1String("[TASK NOTES]Called the customer back.")));
    auto *page2 = dynamic_cast<TInqTab_TasksModel *>(selectKind(*again, QStringLiteral("tasks")));
    ASSERT_NE(page2, nullptr);
    // rowOfKey turns a database key into a row of the table as it is now shown, and gives -1 for a
    // task that is not listed.
    const int row = page2->Table().rowOfKey(taskId);
    ASSERT_GE(row, 0);

    // A second note goes in front of the first; a user without the right to
    // rewrite notes cannot use Edit Notes.
    noteAnswers << [](const NoteRequest &) -> std::optional<NoteResult> { return NoteResult{QStringLiteral("Parts ordered."), false}; };
    // AddNote uses up the one queued note. EditNotes must come back false by itself, so no answer
    // is queued for it.
    taskAnswers << [](TaskDetailsModel &task) {
        EXPECT_EQ(task.Caption(), QStringLiteral("Edit Task"));
        EXPECT_TRUE(task.AddNote());
        EXPECT_FALSE(task.EditNotes());
        return task.Accept();
    };
    ASSERT_TRUE(page2->OpenRow(row));
    EXPECT_EQ(again->Ok(), mrOk);
    // The new text, a blank line made of two CRLF pairs, then the old text. The query uses the key
    // from the first save, so this also shows that the same row was updated.
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOTES FROM TASKS WHERE TASKS_ID = :t"), key).toString(),
              QStringLiteral("Parts ordered.\r\n\r\nCalled the customer back."));
}

// A new task whose "Link to Inquiry" box is unticked is kept apart from the
// inquiry's tasks and saved, with the inquiry, as a task of no inquiry.
TEST_P(TabPages, ANewTaskLeftUnlinkedBelongsToNoInquiry)
{
    const int id = demoInquiry();
    ASSERT_GT(id, 0);
    auto window = openWindow(id);
    auto *page = dynamic_cast<TInqTab_TasksModel *>(selectKind(*window, QStringLiteral("tasks")));
    ASSERT_NE(page, nullptr);
    // Taken before AddTask, to show that the window's own task list does not grow although AddTask
    // succeeds.
    const size_t before = window->Tasks()->size();
    referAnswers << QStringLiteral("TBAKER");
    taskAnswers << [](TaskDetailsModel &task) {
        task.subject = QStringLiteral("Order spare rollers");
        task.linkToInquiry = false;
        return task.Accept();
    };
    ASSERT_TRUE(page->AddTask());
    EXPECT_EQ(window->Tasks()->size(), before);
    ASSERT_EQ(window->Ok(), mrOk) << prompter.texts().join(u'|').toStdString();
    // The subject is unique to this test, so a count of 1 shows both that the task was stored once
    // and that it has no inquiry.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TASKS WHERE DESCRIPT = 'Order spare rollers' AND INQUIRY_ID IS NULL")), 1);
    // Cancelling the refer dialog adds nothing.
    auto again = openWindow(id);
    auto *page2 = dynamic_cast<TInqTab_TasksModel *>(selectKind(*again, QStringLiteral("tasks")));
    ASSERT_NE(page2, nullptr);
    // An empty owner makes the refer callback return false. No task answer is queued, because
    // AddTask has to stop before the task dialog.
    referAnswers << QString();
    EXPECT_FALSE(page2->AddTask());
    // The earlier count still holds after loading again: the task saved above has no INQUIRY_ID
    // and so does not come back with this inquiry.
    EXPECT_EQ(again->Tasks()->size(), before);
}

// Delete and unlink move tasks into the window's lists; nothing is written
// until the inquiry is saved, and Cancel writes nothing at all.
TEST_P(TabPages, DeleteAndUnlinkWaitForTheSave)
{
    const int id = demoInquiry();
    ASSERT_GT(id, 0);
    // Two tasks to work on.
    for (const char *subject : {"First", "Second"}) {
        // The rows go in through the check connection, so they have to be there before openWindow
        // loads the inquiry's tasks.
        auto k = db->insert(QStringLiteral("TASKS"), QStringLiteral("TASKS_ID"),
                            {{QStringLiteral("INQUIRY_ID"), id}, {QStringLiteral("DESCRIPT"), QLatin1String(subject)},
                             {QStringLiteral("SOPERID"), QStringLiteral("TBAKER")}, {QStringLiteral("NOPERID"), QStringLiteral("TBAKER")},
                             {QStringLiteral("COMPLETE"), 0}, {QStringLiteral("PRIORITY_ID"), 1}});
        ASSERT_TRUE(k.ok()) << k.error().toStdString();
    }
    const kv::db::Params inq{{QStringLiteral(":i"), id}};
    const int first = scalar(QStringLiteral("SELECT TASKS_ID FROM TASKS WHERE INQUIRY_ID = :i AND DESCRIPT = 'First'"), inq).toInt();
    const int second = scalar(QStringLiteral("SELECT TASKS_ID FROM TASKS WHERE INQUIRY_ID = :i AND DESCRIPT = 'Second'"), inq).toInt();
    {
        // This window lives in its own block and is gone before the second one loads the same
        // inquiry, so the deletion it dropped cannot carry over.
        auto window = openWindow(id);
        auto *page = dynamic_cast<TInqTab_TasksModel *>(selectKind(*window, QStringLiteral("tasks")));
        ASSERT_NE(page, nullptr);
        // The prompter is scripted, so the answer to the confirmation has to be queued before the
        // call that asks for it.
        prompter.answer(kv::prompt::Answer::Yes);
        ASSERT_TRUE(page->DeleteRow(page->Table().rowOfKey(first)));
        window->Cancel();
    }
    // The deletion was confirmed with Yes, yet the row must still be there, because the window was
    // left through Cancel.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TASKS WHERE TASKS_ID = :t"), {{QStringLiteral(":t"), first}}), 1);
    auto window = openWindow(id);
    auto *page = dynamic_cast<TInqTab_TasksModel *>(selectKind(*window, QStringLiteral("tasks")));
    ASSERT_NE(page, nullptr);
    // Answering No must leave the task in the table; the next DeleteRow looks up the same key
    // again and needs to find it.
    prompter.answer(kv::prompt::Answer::No);
    EXPECT_FALSE(page->DeleteRow(page->Table().rowOfKey(first)));
    prompter.answer(kv::prompt::Answer::Yes);
    ASSERT_TRUE(page->DeleteRow(page->Table().rowOfKey(first)));
    prompter.answer(kv::prompt::Answer::Yes);
    // The row is looked up anew for each call, since removing the first task can shift the rows
    // below it.
    ASSERT_TRUE(page->UnlinkRow(page->Table().rowOfKey(second)));
    EXPECT_TRUE(prompter.texts().contains(
        QStringLiteral("Are you sure you wish to unlink the selected task?\r\nOnce complete, it can not be relinked to the inquiry.")));
    EXPECT_EQ(page->Table().rowOfKey(second), -1);
    // Both tasks have left the page, but the other connection still counts two rows: the changes
    // are held in memory until Ok().
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TASKS WHERE TASKS_ID IN (:a, :b)"),
                    {{QStringLiteral(":a"), first}, {QStringLiteral(":b"), second}}),
              2);
    ASSERT_EQ(window->Ok(), mrOk) << prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TASKS WHERE TASKS_ID = :t"), {{QStringLiteral(":t"), first}}), 0);
    // Deleting removes the row, while unlinking keeps it and sets its INQUIRY_ID to NULL.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT INQUIRY_ID FROM TASKS WHERE TASKS_ID = :t"), {{QStringLiteral(":t"), second}}).isNull());
}

// A completed task asks before it opens: read-only keeps every input off.
TEST_P(TabPages, ACompletedTaskOpensOnlyAfterTheQuestion)
{
    const int id = demoInquiry();
    ASSERT_GT(id, 0);
    // TBAKER neither made nor owns this task; the last part of the test depends on that once the
    // right to edit tasks is taken away.
    auto k = db->insert(QStringLiteral("TASKS"), QStringLiteral("TASKS_ID"),
                        {{QStringLiteral("INQUIRY_ID"), id}, {QStringLiteral("DESCRIPT"), QStringLiteral("Done already")},
                         {QStringLiteral("SOPERID"), QStringLiteral("LCHEN")}, {QStringLiteral("NOPERID"), QStringLiteral("LCHEN")},
                         {QStringLiteral("COMPLETE"), 1}, {QStringLiteral("PROGRESS"), 100}, {QStringLiteral("PRIORITY_ID"), 1}});
    ASSERT_TRUE(k.ok());
    auto window = openWindow(id);
    auto *page = dynamic_cast<TInqTab_TasksModel *>(selectKind(*window, QStringLiteral("tasks")));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Table().rowOfKey(int(*k)), -1); // completed tasks are hidden at first
    page->SetShowCompleted(true);
    const int row = page->Table().rowOfKey(int(*k));
    ASSERT_GE(row, 0);
    reopen = ReopenChoice::Cancel;
    // Queued as a probe: if Cancel opened the dialog after all, the answer would be taken and the
    // queue would be empty.
    taskAnswers << [](TaskDetailsModel &) { return true; };
    page->OpenRow(row);
    EXPECT_EQ(reopenAsked, 1);
    EXPECT_EQ(taskAnswers.size(), 1); // not shown
    reopen = ReopenChoice::ReadOnly;
    // Both flags start with the opposite of what is expected, so the checks also fail if the
    // dialog never opens.
    bool readOnly = false, okEnabled = true;
    QString caption;
    // Replaces the probe that is still in the queue. Appending would leave the probe first in
    // line, and it would run instead of this answer.
    taskAnswers.first() = [&](TaskDetailsModel &task) {
        readOnly = task.ReadOnly();
        okEnabled = task.OkEnabled();
        caption = task.Caption();
        return task.Accept();
    };
    page->OpenRow(row);
    EXPECT_TRUE(readOnly);
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(caption, QStringLiteral("Edit Task [COMPLETE]"));
    // Without the right to edit any task, TBAKER (who neither made nor owns
    // it) may open it for editing but change nothing.
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE USERS SET SEC_EDIT_TASK = 0 WHERE OPERID = 'TBAKER'")).ok());
    // The window has to go first: logIn destroys the main data module, link client and rule book
    // that the window points to.
    window.reset();
    // Logging in again loads the USERS row afresh; the operator object of the first login was read
    // before SEC_EDIT_TASK was set to 0.
    logIn(QStringLiteral("TBAKER"));
    window = openWindow(id);
    page = dynamic_cast<TInqTab_TasksModel *>(selectKind(*window, QStringLiteral("tasks")));
    ASSERT_NE(page, nullptr);
    // A new page hides completed tasks again, and without this call rowOfKey would give -1 for the
    // task.
    page->SetShowCompleted(true);
    reopen = ReopenChoice::Edit;
    // These start as true, and readOnly is still true from the read-only opening, so the three
    // expected values of false show that the dialog ran.
    bool referEnabled = true, addNoteEnabled = true;
    taskAnswers << [&](TaskDetailsModel &task) {
        readOnly = task.ReadOnly();
        okEnabled = task.OkEnabled();
        referEnabled = task.ReferEnabled();
        addNoteEnabled = task.AddNoteEnabled();
        return task.Accept();
    };
    page->OpenRow(page->Table().rowOfKey(int(*k)));
    EXPECT_FALSE(readOnly);
    EXPECT_FALSE(okEnabled);
    EXPECT_FALSE(referEnabled);
    EXPECT_FALSE(addNoteEnabled);
    // The dialog sets LOPERID when a task is completed by it, as the next test shows. An empty
    // value here means that Accept stored no such change; NULL reads as an empty string, which
    // equals QString().
    EXPECT_EQ(scalar(QStringLiteral("SELECT LOPERID FROM TASKS WHERE TASKS_ID = :t"), {{QStringLiteral(":t"), int(*k)}}).toString(), QString());
}

// The task dialog's rules: completing a task makes the user its owner unless
// the progress said 100 %; an invalid category keeps the dialog open.
TEST_P(TabPages, CompletingATaskAndCheckingItsLists)
{
    auto task = kv::data::Supports<kv::data::ITASKS>(kv::data::NewObject(QStringLiteral("TASKS")));
    ASSERT_NE(task, nullptr);
    kv::inquiry::TabServices services = tabServices();
    // tabServices leaves links null and openWindow normally fills it in. This test builds the
    // dialogs without a window, so it has to do that itself.
    services.links = links.get();
    // FillNewTask gives the bare object its defaults, among them the current operator as SOPERID
    // and priority 1. It runs before the owner is set by hand, so it cannot undo that.
    FillNewTask(*task, services.dialog());
    EXPECT_EQ(task->SOPERID().AsString(), QStringLiteral("TBAKER"));
    EXPECT_EQ(task->PRIORITY_ID().AsInteger(), 1);
    task->NOPERID().SetAsString(QStringLiteral("LCHEN"));
    {
        TaskDetailsModel dialog(services, task, nullptr, false, true);
        // At 90 the task was not finished by its owner as far as the progress says, so ticking
        // complete moves NOPERID from LCHEN to TBAKER.
        dialog.progress = 90;
        dialog.complete = true;
        ASSERT_TRUE(dialog.Accept()) << prompter.texts().join(u'|').toStdString();
        EXPECT_EQ(task->NOPERID().AsString(), QStringLiteral("TBAKER"));
        EXPECT_TRUE(task->COMPLETE().AsBoolean());
        EXPECT_EQ(task->LOPERID().AsString(), QStringLiteral("TBAKER"));
    }
    // Owner and completion are put back, so that the next dialog differs from the first only in
    // its progress.
    task->NOPERID().SetAsString(QStringLiteral("LCHEN"));
    task->COMPLETE().SetAsBoolean(false);
    {
        TaskDetailsModel dialog(services, task, nullptr, false, true);
        // At 100 the same tick leaves the owner alone: NOPERID stays LCHEN.
        dialog.progress = 100;
        dialog.complete = true;
        ASSERT_TRUE(dialog.Accept());
        EXPECT_EQ(task->NOPERID().AsString(), QStringLiteral("LCHEN"));
    }
    {
        TaskDetailsModel dialog(services, task, nullptr, false, true);
        // A progress of 100 does not complete the task by itself: with the box unticked COMPLETE
        // becomes false. An empty date text is stored as a null date and not refused.
        dialog.progress = 100;
        dialog.complete = false;
        dialog.dueDate = QString();
        ASSERT_TRUE(dialog.Accept());
        EXPECT_FALSE(task->COMPLETE().AsBoolean());
        EXPECT_TRUE(task->DueDate().IsNull());
    }
    // A stored task: OK marks only what the dialog changed, so a save writes
    // nothing else another workstation may have changed meanwhile.
    const int stored = scalar(QStringLiteral("SELECT MIN(TASKS_ID) FROM TASKS WHERE COMPLETE = 0")).toInt();
    // The check is an EXPECT with a condition behind it, so the category check below still runs if
    // the demo has no open task.
    EXPECT_GT(stored, 0) << "the demo has open tasks";
    if (stored > 0) {
        auto loaded = kv::data::Supports<kv::data::ITASKS>(kv::data::LoadObject(QStringLiteral("TASKS"), stored));
        ASSERT_NE(loaded, nullptr);
        TaskDetailsModel dialog(services, loaded, nullptr, false, true);
        dialog.subject = QStringLiteral("Changed subject");
        ASSERT_TRUE(dialog.Accept()) << prompter.texts().join(u'|').toStdString();
        EXPECT_TRUE(loaded->DESCRIPT().Modified());
        // LastDate is marked although the test did not touch it, as part of accepting a changed
        // task; it is the one exception next to the subject.
        EXPECT_TRUE(loaded->LastDate().Modified());
        // Accept handles these fields too, so an unchanged value must not be marked as modified.
        // Otherwise the save would write back what was loaded and overwrite a newer value from
        // elsewhere.
        for (kv::data::TPDField *f : {&loaded->CATEGORY(), &loaded->STATUS(), &loaded->NOTES(), &loaded->PROGRESS(), &loaded->COMPLETE(),
                                      &loaded->PRIORITY_ID(), &loaded->DueDate(), &loaded->NOPERID(), &loaded->FLAG_ID()})
            EXPECT_FALSE(f->Modified()) << f->AsString().toStdString();
    }
    // A category list that takes only its own values refuses another text.
    ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM LISTS WHERE TABLE_NAME = 'TASKS' AND FIELD_NAME = 'CATEGORY'")).ok());
    // The new list gets no entries, so every text that is not blank fails against it; VALID_ENTRY
    // is what makes that a refusal.
    auto list = db->insert(QStringLiteral("LISTS"), QStringLiteral("LISTS_ID"),
                           {{QStringLiteral("TABLE_NAME"), QStringLiteral("TASKS")}, {QStringLiteral("FIELD_NAME"), QStringLiteral("CATEGORY")},
                            {QStringLiteral("VALID_ENTRY"), 1}, {QStringLiteral("ALLOW_BLANK"), 1}});
    ASSERT_TRUE(list.ok()) << list.error().toStdString();
    {
        TaskDetailsModel dialog(services, task, nullptr, false, true);
        dialog.category = QStringLiteral("Not a category");
        // The count is taken first, so that last() below is known to be a message of this Accept
        // and not an older one.
        const int before = prompter.texts().size();
        EXPECT_FALSE(dialog.Accept());
        EXPECT_EQ(dialog.focusControl, QStringLiteral("edCategory"));
        ASSERT_GT(prompter.texts().size(), before);
        EXPECT_EQ(prompter.texts().last(), QStringLiteral("Invalid category."));
    }
}

// The customer-status page: its prompts decide what shows; the texts and a
// stamped note are stored in the inquiry's UserInqFields row, made with the
// contact id by the first save. A save that fails at its end writes no row,
// and the next one writes exactly one.
TEST_P(TabPages, CustomerStatusIsStoredOnceEvenAfterAFailedSave)
{
    // Both groups have to be written before openWindow, since they decide whether the tab exists
    // and which of its fields show.
    setGroup(QStringLiteral("Options"), QStringLiteral("UserInqFields=True\r\n"));
    setGroup(QStringLiteral("PROMPTS"), QStringLiteral("InquiryUserTab=Customer Status\r\nInquiryUserMemo=Status notes\r\n"
                                                       "InquiryUserString1=Ticket at vendor\r\nInquiryUserString3=Courier\r\n"));
    const int id = demoInquiry();
    ASSERT_GT(id, 0);
    const kv::db::Params inq{{QStringLiteral(":i"), id}};
    // The inquiry must start without a row, or the later count of 1 would not show that the save
    // created it.
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM UserInqFields WHERE Inquiry_ID = :i"), inq), 0);
    auto window = openWindow(id);
    int index = -1;
    for (int i = 0; i < int(window->Tabs().size()); ++i)
        if (window->Tabs()[i].kind == QLatin1String("statuspub"))
            index = i;
    ASSERT_GE(index, 0);
    EXPECT_EQ(window->Tabs()[index].caption, QStringLiteral("Customer Status"));
    auto *page = dynamic_cast<TInqTab_InqStatusModel *>(window->SelectTab(index));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->Visible(0));
    EXPECT_TRUE(page->Visible(1));
    // No prompt was given for InquiryUserString2. Index 0 is the memo and index n the string n, so
    // only index 2 is hidden among the four checked here.
    EXPECT_FALSE(page->Visible(2));
    EXPECT_TRUE(page->Visible(3));
    page->fields[1].text = QStringLiteral("VND-7781");
    noteAnswers << [](const NoteRequest &request) -> std::optional<NoteResult> {
        EXPECT_EQ(request.caption, QStringLiteral("Edit User Defined Inquiry Notes"));
        // The proposed text is kept and added to, so the stored memo begins with the operator's
        // stamp and ends with this sentence.
        return NoteResult{request.text + QStringLiteral("Parcel handed to the courier."), false};
    };
    ASSERT_TRUE(page->AddNote());

    int failures = 1;
    // Throws at the first "Commit" step only: the counter is 1 then and drops to 0, and the second
    // attempt compares 0 > 0. The name is tested first, so other steps do not use up the failure.
    stepHook = [&failures](const QString &step) {
        if (step == QLatin1String("Commit") && failures-- > 0)
            throw kv::Exception(QStringLiteral("the network went away"));
    };
    // The failed commit is answered with mrKeepOpen, so the same window, with its edits, can try
    // again.
    EXPECT_EQ(window->Ok(), mrKeepOpen);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM UserInqFields WHERE Inquiry_ID = :i"), inq), 0);
    EXPECT_EQ(window->Ok(), mrOk) << prompter.texts().join(u'|').toStdString();
    // A row object left over from the failed attempt must not be written next to a new one, hence
    // exactly 1 and not just some row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM UserInqFields WHERE Inquiry_ID = :i"), inq), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT UserChar1 FROM UserInqFields WHERE Inquiry_ID = :i"), inq).toString(), QStringLiteral("VND-7781"));
    // The field without a prompt was not on the page and must be stored as NULL, not as an empty
    // text.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT UserChar2 FROM UserInqFields WHERE Inquiry_ID = :i"), inq).isNull());
    EXPECT_EQ(scalar(QStringLiteral("SELECT ConId FROM UserInqFields WHERE Inquiry_ID = :i"), inq).toString(),
              scalar(QStringLiteral("SELECT ConID FROM INQUIRY WHERE INQUIRY_ID = :i"), inq).toString());

    auto again = openWindow(id);
    auto *page2 = dynamic_cast<TInqTab_InqStatusModel *>(selectKind(*again, QStringLiteral("statuspub")));
    ASSERT_NE(page2, nullptr);
    EXPECT_EQ(page2->fields[1].text, QStringLiteral("VND-7781"));
    EXPECT_TRUE(page2->fields[0].text.startsWith(QLatin1String("*** TBAKER ***")));
    EXPECT_TRUE(page2->fields[0].text.endsWith(QLatin1String("Parcel handed to the courier.")));
    // Another workstation sets the courier meanwhile; emptying a field here
    // and saving writes NULL to that field and leaves the courier.
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE UserInqFields SET UserChar3 = 'Overnight' WHERE Inquiry_ID = :i"), inq).ok());
    // This window loaded the row before the UPDATE above, so it still holds an empty courier;
    // writing the whole row would erase 'Overnight'.
    page2->fields[1].text.clear();
    EXPECT_EQ(again->Ok(), mrOk);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT UserChar1 FROM UserInqFields WHERE Inquiry_ID = :i"), inq).isNull());
    EXPECT_EQ(scalar(QStringLiteral("SELECT UserChar3 FROM UserInqFields WHERE Inquiry_ID = :i"), inq).toString(), QStringLiteral("Overnight"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM UserInqFields WHERE Inquiry_ID = :i"), inq), 1);
}

// A field view: the mapped INQDATA column is edited and stored with the
// inquiry; a contact field comes from the contact manager; a typed entry the
// validator refuses stops the save with the field's caption.
TEST_P(TabPages, AFieldViewEditsInquiryAndContactFields)
{
    auto map = [this](int position, const QString &caption, const QString &table, const QString &field, const QString &validator,
                      bool canModify) {
        // ASSERT inside the lambda ends only the lambda, so the test goes on after a failed
        // insert, though it is marked as failed.
        auto k = db->insert(QStringLiteral("FIELDMAP"), QStringLiteral("FIELDMAP_ID"),
                            {{QStringLiteral("VIEWID"), 1}, {QStringLiteral("MAP_POSITION"), position}, {QStringLiteral("CAPTION"), caption},
                             {QStringLiteral("TableName"), table}, {QStringLiteral("FieldName"), field},
                             {QStringLiteral("FIELDVALIDATOR"), validator}, {QStringLiteral("CANMODIFY"), canModify ? 1 : 0}});
        ASSERT_TRUE(k.ok()) << k.error().toStdString();
    };
    ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM FIELDMAP")).ok()); // the demo's own field view makes way
    // MAP_POSITION counts from 1 while Slots() counts from 0: position 8 is Slots()[7]. Edit()
    // takes the position, so Edit(8, ...) changes the "Units" field.
    map(1, QStringLiteral("Serial"), QStringLiteral("Inquiry"), QStringLiteral("USERFLD_TEXT01"), QStringLiteral("STRING"), true);
    map(8, QStringLiteral("Units"), QStringLiteral("Inquiry"), QStringLiteral("USERFLD_TEXT02"), QStringLiteral("INTEGER"), true);
    // CANMODIFY is set here, but the validator is empty, and that alone makes the field read-only.
    map(2, QStringLiteral("Phone"), QStringLiteral("CONTACTS"), QStringLiteral("PHONE"), QString(), true);
    const int id = demoInquiry();
    ASSERT_GT(id, 0);
    const QString conId = scalar(QStringLiteral("SELECT ConID FROM INQUIRY WHERE INQUIRY_ID = :i"), {{QStringLiteral(":i"), id}}).toString();
    // The inquiry keeps its contact's key as text, so it is turned into a number to match
    // CONTACTS_ID.
    const QString phone =
        scalar(QStringLiteral("SELECT PHONE FROM CONTACTS WHERE CONTACTS_ID = :c"), {{QStringLiteral(":c"), conId.toInt()}}).toString();
    auto window = openWindow(id);
    int index = -1;
    // The tab is picked by its kind and its view number, as other views would have the kind "view"
    // too.
    for (int i = 0; i < int(window->Tabs().size()); ++i)
        if (window->Tabs()[i].kind == QLatin1String("view") && window->Tabs()[i].viewId == 1)
            index = i;
    ASSERT_GE(index, 0) << "a view with mapped fields gets its tab";
    auto *page = dynamic_cast<TInqTab_SystemViewModel *>(window->SelectTab(index));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->Slots()[0].visible);
    EXPECT_TRUE(page->Slots()[0].editable);
    EXPECT_TRUE(page->Slots()[7].visible);
    EXPECT_FALSE(page->Slots()[1].editable); // no validator: read-only
    EXPECT_EQ(page->Slots()[1].text, phone);
    // Position 3 has no FIELDMAP row, and such a slot stays hidden.
    EXPECT_FALSE(page->Slots()[2].visible);
    page->Edit(1, QStringLiteral("SN-4411"));
    page->Edit(8, QStringLiteral("12a"));
    // A refused entry gives mrNone, unlike the mrKeepOpen of a save that failed on its way. The
    // valid "Serial" edit stays in the page and is stored by the next Ok().
    EXPECT_EQ(window->Ok(), mrNone);
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("The field \"Units\" is not a valid integer."));
    page->Edit(8, QStringLiteral("12"));
    ASSERT_EQ(window->Ok(), mrOk) << prompter.texts().join(u'|').toStdString();
    const kv::db::Params inq{{QStringLiteral(":i"), id}};
    // Both edited columns belong to the same INQDATA row, so the save must leave one row and not
    // one for each field.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM INQDATA WHERE INQUIRY_ID = :i"), inq), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT USERFLD_TEXT01 FROM INQDATA WHERE INQUIRY_ID = :i"), inq).toString(), QStringLiteral("SN-4411"));

    auto again = openWindow(id);
    auto *page2 = dynamic_cast<TInqTab_SystemViewModel *>(selectKind(*again, QStringLiteral("view")));
    ASSERT_NE(page2, nullptr);
    EXPECT_EQ(page2->Slots()[0].text, QStringLiteral("SN-4411"));
    EXPECT_EQ(page2->Slots()[7].text, QStringLiteral("12"));
}

// A custom page from the stored layout: its fields come from INQDATA, the
// UserInqFields row and the contact manager; a "yesno" entry is checked; the
// note button writes into its memo; the launch button quick-saves and starts
// its program with the inquiry's number and the contact's name as arguments.
TEST_P(TabPages, ACustomPageLoadsChecksSavesAndLaunches)
{
    // The layout has to be stored before the window opens, because the tabs are built from it.
    setGroup(QStringLiteral("INQUIRYTABS"),
             QStringLiteral("<qnkv-inquiry-tab-config><tabs>"
                            "<tab name='history' type='system:history'/>"
                            "<tab name='custom_261217100000' type='custom' caption='Site visit'>"
                            "<label caption='Engineer' top='10' left='10' height='21' width='80'/>"
                            "<edit fieldname='inquiry.USERFLD_TEXT03' canedit='-1' validator='string' top='10' left='100' height='21' width='150'/>"
                            "<edit fieldname='inquiry.USERFLD_TEXT04' canedit='-1' validator='yesno' top='40' left='100' height='21' width='60'/>"
                            "<edit fieldname='userinqfields.UserChar5' canedit='-1' top='70' left='100' height='21' width='150'/>"
                            "<memo fieldname='userinqfields.UserMemo' top='100' left='100' height='80' width='250'/>"
                            "<edit fieldname='CONTACT' top='190' left='100' height='21' width='150'/>"
                            "<edit fieldname='inquiry.NOSUCHCOLUMN' canedit='-1' top='220' left='100' height='21' width='150'/>"
                            "<button caption='Note' type='addnote' notepad='UserInqFields.UserMemo' top='100' left='10' height='25' width='80'/>"
                            "<button caption='Dial' type='launch' filename='/bin/echo' params='\\hINQNO \\cmCONTACT' top='130' left='10' height='25' width='80'/>"
                            "</tab></tabs></qnkv-inquiry-tab-config>"));
    const int id = demoInquiry();
    ASSERT_GT(id, 0);
    const kv::db::Params inq{{QStringLiteral(":i"), id}};
    const QString conId = scalar(QStringLiteral("SELECT ConID FROM INQUIRY WHERE INQUIRY_ID = :i"), inq).toString();
    const QString contact =
        scalar(QStringLiteral("SELECT CONTACT FROM CONTACTS WHERE CONTACTS_ID = :c"), {{QStringLiteral(":c"), conId.toInt()}}).toString();
    const QString inqNo = scalar(QStringLiteral("SELECT INQNO FROM INQUIRY WHERE INQUIRY_ID = :i"), inq).toString();
    auto window = openWindow(id);
    auto *page = dynamic_cast<TInqTab_CustomModel *>(selectKind(*window, QStringLiteral("custom")));
    ASSERT_NE(page, nullptr);
    const auto &controls = page->Controls();
    // The controls keep the order of the elements in the layout, labels and buttons included: 0 is
    // the label, 1 to 3 are edits, 4 is the memo, 5 the contact, 6 the unknown column, 7 "Note"
    // and 8 "Dial". The indexes below rest on this order.
    ASSERT_EQ(controls.size(), 9u);
    EXPECT_EQ(controls[2].text, QStringLiteral("No")); // an empty yesno field shows No
    EXPECT_EQ(controls[5].text, contact);
    EXPECT_TRUE(controls[4].readOnly);  // a memo without canedit
    EXPECT_TRUE(controls[5].readOnly);
    EXPECT_TRUE(controls[6].readOnly);  // a column INQDATA does not have: never written
    EXPECT_TRUE(prompter.texts().join(u'|').contains(QLatin1String("NOSUCHCOLUMN")));

    page->SetText(1, QStringLiteral("R. Patel"));
    // Only "maybe" is wrong here, yet it stops the whole save; the other two texts stay in the
    // page for the next attempt.
    page->SetText(2, QStringLiteral("maybe"));
    page->SetText(3, QStringLiteral("Gate code 1234"));
    EXPECT_EQ(window->Ok(), mrNone);
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Invalid Yes/No Field"));
    page->SetText(2, QStringLiteral("Yes"));

    noteAnswers << [](const NoteRequest &request) -> std::optional<NoteResult> {
        EXPECT_EQ(request.caption, QStringLiteral("Edit Notes"));
        return NoteResult{request.text + QStringLiteral("Visit booked."), false};
    };
    // The button's notepad attribute names the same field as the memo, so the note shows up in
    // control 4 although a user cannot type there.
    ASSERT_TRUE(page->Click(7));
    EXPECT_TRUE(page->Text(4).endsWith(QLatin1String("Visit booked.")));

    // The launch button saves first, then starts the program with an argument list.
    ASSERT_TRUE(page->Click(8)) << prompter.texts().join(u'|').toStdString();
    ASSERT_EQ(launcher.records().size(), 1);
    // The two macros are split into arguments before or apart from their values: a contact name
    // with a blank in it must still arrive as one argument.
    EXPECT_EQ(launcher.records()[0].arguments, (QStringList{inqNo, contact}));
    // The quick save wrote the page's UserInqFields row; INQDATA waits for the full save.
    EXPECT_EQ(scalar(QStringLiteral("SELECT UserChar5 FROM UserInqFields WHERE Inquiry_ID = :i"), inq).toString(), QStringLiteral("Gate code 1234"));

    ASSERT_EQ(window->Ok(), mrOk) << prompter.texts().join(u'|').toStdString();
    // The quick save has already made this row, so the full save has to update it; a second insert
    // would give 2.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM UserInqFields WHERE Inquiry_ID = :i"), inq), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT USERFLD_TEXT03 FROM INQDATA WHERE INQUIRY_ID = :i"), inq).toString(), QStringLiteral("R. Patel"));
    auto again = openWindow(id);
    auto *page2 = dynamic_cast<TInqTab_CustomModel *>(selectKind(*again, QStringLiteral("custom")));
    ASSERT_NE(page2, nullptr);
    // Reading through a new window proves the way back as well: INQDATA fills controls 1 and 2,
    // the UserInqFields row fills control 3.
    EXPECT_EQ(page2->Text(1), QStringLiteral("R. Patel"));
    EXPECT_EQ(page2->Text(2), QStringLiteral("Yes"));
    EXPECT_EQ(page2->Text(3), QStringLiteral("Gate code 1234"));
    // A memo without canedit is read-only: the note reached it in memory
    // only, so nothing of it was stored.
    EXPECT_FALSE(page2->Text(4).contains(QLatin1String("Visit booked.")));
}

// History: the contact's finished inquiries, sortable by their columns.
TEST_P(TabPages, HistoryListsTheContactsFinishedInquiries)
{
    // Starting from a contact that has a finished inquiry means that the list cannot be empty.
    const QString conId = scalar(QStringLiteral("SELECT MIN(ConID) FROM INQUIRY WHERE FINISHED = 1")).toString();
    ASSERT_FALSE(conId.isEmpty());
    const kv::db::Params con{{QStringLiteral(":c"), conId}};
    const int finished = count(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE ConID = :c AND FINISHED = 1"), con);
    // Any inquiry of the contact will do, finished or not. The expected count does not leave out
    // the opened one.
    const int id = scalar(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE ConID = :c"), con).toInt();
    auto window = openWindow(id);
    auto *page = dynamic_cast<TInqTab_HistoryModel *>(selectKind(*window, QStringLiteral("history")));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Table().rowCount(), finished);
    EXPECT_FALSE(page->PropertiesEnabled(0)); // the time-log browser is not part of this client yet
    // The first click on a column sorts it ascending and the second turns it round, so two clicks
    // are needed for the order checked below.
    page->Table().headerClicked(1);
    EXPECT_EQ(page->Table().sortOrder(), Qt::AscendingOrder);
    page->Table().headerClicked(1);
    EXPECT_EQ(page->Table().sortOrder(), Qt::DescendingOrder);
    // Each row is compared with the one before it, and equal dates are allowed. With a single row
    // the loop has nothing to compare.
    for (int r = 1; r < page->Table().rowCount(); ++r)
        EXPECT_GE(page->Table().rows()[r - 1].started, page->Table().rows()[r].started);
}

// The contract page over the contact's counted contract.
TEST_P(TabPages, TheContractPageShowsTheContractInForce)
{
    const int id = demoInquiry();
    ASSERT_GT(id, 0);
    const kv::db::Params inq{{QStringLiteral(":i"), id}};
    const QString conId = scalar(QStringLiteral("SELECT ConID FROM INQUIRY WHERE INQUIRY_ID = :i"), inq).toString();
    // Sets up a contract in force: active, begun on 1 January 2026 and ending far in the future,
    // with 10 units bought and 3 used. ConBalance is left as it is.
    auto updated = db->execute(QStringLiteral("UPDATE CONTACTS SET ConActive = 'Y', ConType = 'I', ConStartDate = :s, ConEndDate = :e, "
                                              "ConPurchased = 10, ConUsed = 3 WHERE CONTACTS_ID = :c"),
                               {{QStringLiteral(":s"), QDateTime(QDate(2026, 1, 1), QTime(0, 0))},
                                {QStringLiteral(":e"), QDateTime(QDate(2099, 12, 31), QTime(0, 0))},
                                {QStringLiteral(":c"), conId.toInt()}});
    ASSERT_TRUE(updated.ok()) << updated.error().toStdString();
    setGroup(QStringLiteral("TIMEFILE"), QStringLiteral("TimeTracking=1\r\nTimeAction=2\r\n"));
    // The MAP_CT_ lines tell the client which contact column holds which part of the contract;
    // they name the columns filled above.
    setGroup(QStringLiteral("CONTRACKING"),
             QStringLiteral("UseContractTracking=1\r\nContractType=D\r\nContract_Type_Default=F\r\n"
                            "MAP_CT_Active=ConActive\r\nMAP_CT_Type=ConType\r\nMAP_CT_StartDate=ConStartDate\r\n"
                            "MAP_CT_EndDate=ConEndDate\r\nMAP_CT_Purchased=ConPurchased\r\nMAP_CT_Used=ConUsed\r\n"
                            "MAP_CT_Balance=ConBalance\r\n"));
    // The link client was initialized at log-in, before these groups existed, so it is set up and
    // logged in again before the window uses it.
    links->Initialize();
    links->Login(QStringLiteral("TBAKER"), QString());
    auto window = openWindow(id);
    auto *page = dynamic_cast<TInqTab_ContractModel *>(selectKind(*window, QStringLiteral("contract")));
    ASSERT_NE(page, nullptr) << prompter.texts().join(u'|').toStdString();
    // The name follows the type 'I' stored with the contact, not the group's Contract_Type_Default
    // of F.
    EXPECT_EQ(page->name, QStringLiteral("Incident Contract"));
    EXPECT_TRUE(page->countsVisible);
    EXPECT_EQ(page->purchased, QStringLiteral("10"));
    EXPECT_EQ(page->used, QStringLiteral("3"));
    // Purchased less used: 10 - 3 = 7.
    EXPECT_EQ(page->balance, QStringLiteral("7"));
    EXPECT_FALSE(page->endDate.isEmpty());
}

// Runs each test of the suite once for each engine; GetParam() in the fixture's SetUp picks the
// server to create.
INSTANTIATE_TEST_SUITE_P(Engines, TabPages, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
