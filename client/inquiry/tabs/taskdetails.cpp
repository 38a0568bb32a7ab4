/*
 * Copies a TASKS record into plain fields for a dialog to edit, and copies them back once the user
 * accepts. EditTask is the way in: it settles the question of a completed task, builds a
 * TaskDetailsModel and passes it to the show callback; NewTask and NewInquiryTask fill the record
 * first and then go the same way. While the dialog is open, the window calls Accept, Refer,
 * AddNote or EditNotes on the model, and each of them returns false without effect when the
 * operator may not use it. The records are shared with the caller, who sees changes without a
 * reload.
 */
#include "taskdetails.h"

#include <rules/frameworkevents.h>
#include <maindata/globaldata.h>
#include <tables/kelvarodminterfaces.h>

#include <core/exception.h>
#include <foundation/dateconvert.h>
#include <foundation/notestamp.h>
#include <framework/framework.h>
#include <picklist/picklistdata.h>
#include <picklist/listeditcontroller.h>
#include <prompter/prompter.h>

namespace kv::inquiry {

using data::fromTDateTime;
using data::toTDateTime;

const QList<TaskFlag> &TaskFlags()
{
    // A flag's place in this list must equal its id, because the tasks table uses FLAG_ID as the
    // index to find the caption.
    static const QList<TaskFlag> flags = {{0, QStringLiteral("No Flag")}, {1, QStringLiteral("Red")},  {2, QStringLiteral("Yellow")},
                                          {3, QStringLiteral("Green")},   {4, QStringLiteral("Cyan")}, {5, QStringLiteral("Blue")},
                                          {6, QStringLiteral("Grey")},    {7, QStringLiteral("White")}};
    return flags;
}

// With sysflag 5 and user "ann", owner "ANN" leaves 5, while owner "BOB" gives 0x8005. Nothing is
// stored here; the caller writes the result back.
int TaskOwnerFlag(int sysflag, const QString &owner, const QString &user)
{
    return owner.compare(user, Qt::CaseInsensitive) == 0 ? (sysflag & ~0x8000) : (sysflag | 0x8000);
}

namespace {

// Reads a right from the operator's user record by column name. Without a user record, or without
// such a column in it, the right counts as refused.
bool userRight(const DialogServices &d, const char *column)
{
    auto user = data::Supports<data::IMetaData>(d.mainData->CurrentUser());
    if (!user)
        return false;
    const int index = user->IndexOfField(QLatin1String(column));
    return index >= 0 && user->FieldByIndex(index).AsBoolean();
}

QString dateText(const DialogServices &d, data::TPDField &field, bool withTime)
{
    // A date of 0 is treated like an empty column; otherwise the field would show 30 December
    // 1899, the zero day of TDateTime.
    if (field.IsNull() || field.IsUnassigned() || field.AsDateTime() == 0)
        return QString();
    const QDateTime when = fromTDateTime(field.AsDateTime());
    const FormatSettings &fs = d.formatSettings;
    return withTime ? fs.formatDateTime(fs.shortDateFormat + QLatin1Char(' ') + fs.shortTimeFormat, when)
                    : fs.formatDateTime(fs.shortDateFormat, when);
}

} // namespace

TaskDetailsModel::TaskDetailsModel(TabServices services, std::shared_ptr<data::ITASKS> task, std::shared_ptr<data::IINQUIRY> inquiry,
                                   bool readOnly, bool allowRefer)
    : m_services(std::move(services)), m_task(std::move(task)), m_inquiry(std::move(inquiry)), m_readOnly(readOnly), m_allowRefer(allowRefer)
{
    if (!m_task)
        throw EFrameworkAssertion(QStringLiteral("Task does not support required ITasks interface."));
    // Fetched once and kept, so the checks, date forms and clock of one dialog come from the same
    // set of services.
    m_dialog = m_services.dialog();
    for (auto &row : data::SelectObjects(QStringLiteral("Priority"), QString(), QStringLiteral("Importance"), 0)) {
        auto p = data::As<data::IPRIORITY>(row);
        m_priorities.push_back({p->PRIORITY_ID().AsInteger(), p->ESCDESC().AsString()});
    }
    auto &t = *m_task;
    // A stored value outside 0 to 7 is pulled to the nearest end: 9 is offered as 7, and Accept
    // then writes 7 because it differs from the record.
    flagId = qBound(0, t.FLAG_ID().AsInteger(), 7);
    inquiryNumber = m_inquiry ? m_inquiry->INQNO().AsString() : QString();
    category = t.CATEGORY().AsString();
    status = t.STATUS().AsString();
    notes = t.NOTES().AsString();
    subject = t.DESCRIPT().AsString();
    dueDate = dateText(m_dialog, t.DueDate(), false);
    // -1 stands for "no priority"; Accept leaves the column alone for it, so an empty priority is
    // not turned into a number.
    priorityId = t.PRIORITY_ID().IsNull() || t.PRIORITY_ID().IsUnassigned() ? -1 : t.PRIORITY_ID().AsInteger();
    lastBy = t.LOPERID().AsString();
    lastDate = dateText(m_dialog, t.LastDate(), true);
    owner = t.NOPERID().AsString();
    progress = qBound(0, t.PROGRESS().AsInteger(), 100);
    complete = t.COMPLETE().AsBoolean();
    // An id that is empty, zero or negative means the task is not stored yet. Caption uses the
    // same test, and the link box is offered just for such a task when there is an inquiry.
    const bool stored = !t.TASKS_ID().IsNull() && !t.TASKS_ID().IsUnassigned() && t.TASKS_ID().AsInteger() > 0;
    m_linkVisible = m_inquiry && !stored;
    m_editNotesRight = userRight(m_dialog, "SEC_NOTE_TASK");
    m_referRight = userRight(m_dialog, "SEC_REFER_TASK");
    // Only the creator, the owner or a user who may edit any task changes it.
    const QString me = operId();
    // FillNewTask enters the operator as SOPERID, so a user without SEC_EDIT_TASK can still fill
    // in a task he is creating.
    if (!userRight(m_dialog, "SEC_EDIT_TASK") && t.SOPERID().AsString().compare(me, Qt::CaseInsensitive) != 0
        && t.NOPERID().AsString().compare(me, Qt::CaseInsensitive) != 0)
        m_mayChange = false;
}

QString TaskDetailsModel::operId() const { return m_dialog.mainData->User().operId(); }

bool TaskDetailsModel::ReferEnabled() const
{
    return m_allowRefer && !m_readOnly && m_referRight && m_mayChange && m_services.tasks.refer != nullptr;
}

// COMPLETE is read from the record and not from the edited field, so ticking the box does not
// alter the caption before Accept has copied it.
QString TaskDetailsModel::Caption() const
{
    const bool stored = !m_task->TASKS_ID().IsNull() && !m_task->TASKS_ID().IsUnassigned() && m_task->TASKS_ID().AsInteger() > 0;
    QString caption = stored ? QStringLiteral("Edit Task") : QStringLiteral("New Task");
    if (m_task->COMPLETE().AsBoolean())
        caption += QStringLiteral(" [COMPLETE]");
    return caption;
}

// Checks the edited category and status, not the stored ones, and stops at the first that fails,
// so the user sees one message at a time. Accept and Refer call it before they touch the record.
bool TaskDetailsModel::checkLists()
{
    // Cleared first, so that a control named by an earlier refusal does not take the focus again.
    focusControl.clear();
    picklist::PickListStore store(m_dialog.mainData->Connection());
    const struct {
        const char *field;
        const QString &text;
        const char *message;
        const char *control;
    } lists[] = {{"CATEGORY", category, "Invalid category.", "edCategory"}, {"STATUS", status, "Invalid status.", "edStatus"}};
    for (const auto &l : lists) {
        picklist::ListEditController edit(store, *m_dialog.prompter);
        edit.setListTable(QStringLiteral("TASKS"));
        edit.setListField(QLatin1String(l.field));
        auto found = store.find(QStringLiteral("TASKS"), QLatin1String(l.field));
        if (found.ok() && !found.value().has_value())
            continue; // no list: nothing to check against
        auto valid = edit.isValid(l.text);
        // A check that could not be carried out refuses the text just as an invalid value does.
        if (!valid.ok() || !*valid) {
            m_dialog.prompter->error(errorCaption(), QLatin1String(l.message));
            focusControl = QLatin1String(l.control);
            return false;
        }
    }
    return true;
}

// Marks the operator as the last to change the task. Accept and Refer call it at their end, so a
// refused or cancelled action leaves the old name and time.
void TaskDetailsModel::stamp()
{
    m_task->LastDate().SetAsDateTime(toTDateTime(m_dialog.now()));
    m_task->LOPERID().SetAsString(operId());
}

// All checks that can refuse come before the first write, so a false result leaves the record
// untouched and the dialog can stay open with the user's entries.
bool TaskDetailsModel::Accept()
{
    if (!OkEnabled() || !checkLists())
        return false;
    // A due date that reads as no date refuses OK before anything is copied.
    const QString due = dueDate.trimmed();
    std::optional<QDate> date;
    // Blank text means "no due date" and is not parsed; the column is then emptied further down.
    if (!due.isEmpty())
        date = TryLocaleStrToDate(due, m_dialog.formatSettings, m_dialog.now());
    if (!due.isEmpty() && !date) {
        m_dialog.prompter->error(errorCaption(), QStringLiteral("%1 is not a valid date").arg(due));
        focusControl = QStringLiteral("dtDueDate");
        return false;
    }
    auto &t = *m_task;
    // Only what the dialog changed is marked changed, so saving this copy
    // never writes back a column another workstation changed meanwhile.
    auto text = [](data::TPDField &f, const QString &v) {
        // A null column and an empty text count as equal, so a field the user left empty stays
        // null instead of becoming an empty string.
        if (f.IsNull() || f.IsUnassigned() ? !v.isEmpty() : f.AsString() != v)
            f.SetAsString(v);
    };
    // An empty number counts as 0, as the dialog shows it.
    auto number = [](data::TPDField &f, int v) {
        if ((f.IsNull() || f.IsUnassigned() ? 0 : f.AsInteger()) != v)
            f.SetAsInteger(v);
    };
    auto flag = [](data::TPDField &f, bool v) {
        // Unlike the two helpers above, this one writes to an empty column even when the value is
        // false, so COMPLETE holds a definite value after OK.
        if (f.IsNull() || f.IsUnassigned() || f.AsBoolean() != v)
            f.SetAsBoolean(v);
    };
    // Progress 100 % completes the task by itself; ticking "Task Complete"
    // below it makes the user who completes it the owner.
    const bool completeByProgress = progress == 100;
    number(t.SYSFLAG(), TaskOwnerFlag(t.SYSFLAG().AsInteger(), t.NOPERID().AsString(), operId()));
    text(t.DESCRIPT(), subject);
    text(t.CATEGORY(), category);
    text(t.STATUS(), status);
    if (priorityId >= 0)
        number(t.PRIORITY_ID(), priorityId);
    if (date) {
        // Only the day is compared: a stored 5 May 14:30 keeps its time when the dialog still says
        // 5 May. A changed day is stored as its start, without a time.
        if (t.DueDate().IsNull() || t.DueDate().IsUnassigned() || fromTDateTime(t.DueDate().AsDateTime()).date() != *date)
            t.DueDate().SetAsDateTime(toTDateTime(date->startOfDay()));
    } else if (!t.DueDate().IsNull()) {
        t.DueDate().SetValue(data::nullVariant());
    }
    number(t.FLAG_ID(), flagId);
    if (!completeByProgress && complete)
        text(t.NOPERID(), operId());
    flag(t.COMPLETE(), complete);
    number(t.PROGRESS(), progress);
    text(t.NOTES(), notes);
    // A new task of an inquiry whose "Link to Inquiry" box was unticked
    // belongs to no inquiry: the tasks page keeps it apart from the inquiry's.
    if (m_linkVisible && !linkToInquiry)
        t.INQUIRY_ID().SetValue(data::nullVariant());
    stamp();
    return true;
}

bool TaskDetailsModel::Refer()
{
    if (!ReferEnabled() || !checkLists())
        return false;
    // The callback puts the new owner into the record itself. The flag and the shown owner are
    // therefore worked out after it returns; before it they would still describe the old owner.
    if (!m_services.tasks.refer(m_task))
        return false;
    m_task->SYSFLAG().SetAsInteger(TaskOwnerFlag(m_task->SYSFLAG().AsInteger(), m_task->NOPERID().AsString(), operId()));
    owner = m_task->NOPERID().AsString();
    stamp();
    return true;
}

// The new note goes on top of the task's notes in the model, with a blank line between: "B" added
// to "A" gives "B", an empty line, "A". The final trim removes that gap when there were no earlier
// notes.
bool TaskDetailsModel::AddNote()
{
    if (!AddNoteEnabled())
        return false;
    NoteRequest request;
    request.caption = QStringLiteral("Add Task Notes");
    request.text = GetNoteStamp(operId(), m_dialog.now(), m_dialog.formatSettings) + QStringLiteral("\r\n");
    request.showAppendOption = m_inquiry != nullptr;
    const auto result = m_services.askNote(request);
    if (!result)
        return false;
    const QString note = result->text.trimmed();
    notes = (note + QStringLiteral("\r\n\r\n") + notes).trimmed();
    // The inquiry's notes are written at once and do not wait for OK, so they keep the note even
    // if the task dialog is cancelled afterwards.
    if (m_inquiry && result->appendToLinked) {
        const QString inquiryNotes = (QStringLiteral("[TASK NOTES]") + note + QStringLiteral("\r\n\r\n") + m_inquiry->NOTES().AsString()).trimmed();
        m_inquiry->NOTES().SetAsString(inquiryNotes);
    }
    return true;
}

bool TaskDetailsModel::EditNotes()
{
    if (!EditNotesEnabled())
        return false;
    NoteRequest request;
    request.caption = QStringLiteral("Edit Task Notes");
    request.text = notes;
    const auto result = m_services.askNote(request);
    if (!result)
        return false;
    // The returned text replaces the notes as a whole, with no stamp and no trimming. The record
    // gets it on Accept.
    notes = result->text;
    return true;
}

bool EditTask(const std::shared_ptr<data::ITASKS> &task, const std::shared_ptr<data::IINQUIRY> &inquiry, bool readOnly, bool allowRefer,
              const TabServices &services)
{
    if (!task)
        throw EFrameworkAssertion(QStringLiteral("Task does not support required ITasks interface."));
    // Tested before the reopen question, so the user is not asked about a dialog that cannot be
    // shown.
    if (!services.tasks.show)
        return false;
    if (!readOnly && task->COMPLETE().AsBoolean()) {
        ReopenChoice choice = ReopenChoice::Cancel;
        if (services.tasks.askReopen) {
            choice = services.tasks.askReopen();
        } else {
            prompt::Choice question;
            question.buttons = {QStringLiteral("Open Task for Editing"), QStringLiteral("Open Task Read-Only"), QStringLiteral("Cancel ")};
            question.escapeButton = 2;
            const int answer = services.dialog().prompter->choose(
                prompt::Kind::Confirmation, QStringLiteral("Open Completed Task Confirmation"),
                QStringLiteral("The task has already been marked completed, would you like\r\nto reopen the task for editing?"), question);
            // An answer other than the first two buttons counts as Cancel. Choosing to edit does
            // not clear COMPLETE; the box starts ticked and the user has to untick it.
            choice = answer == 0 ? ReopenChoice::Edit : answer == 1 ? ReopenChoice::ReadOnly : ReopenChoice::Cancel;
        }
        if (choice == ReopenChoice::Cancel)
            return false;
        readOnly = choice == ReopenChoice::ReadOnly;
    }
    // The model lives only for this call, so the show callback must be finished with it when it
    // returns.
    TaskDetailsModel model(services, task, inquiry, readOnly, allowRefer);
    return services.tasks.show(model);
}

// NOPERID is left alone, so an owner chosen beforehand survives. Without a rule book, category and
// status also keep what they had.
void FillNewTask(data::ITASKS &task, const DialogServices &dialog)
{
    task.CreatedDate().SetAsDateTime(toTDateTime(dialog.now()));
    task.SOPERID().SetAsString(dialog.mainData->User().operId());
    task.PRIORITY_ID().SetAsInteger(1);
    task.PROGRESS().SetAsInteger(0);
    if (dialog.rules) {
        task.CATEGORY().SetAsString(dialog.rules->GetDefaultListValue(QStringLiteral("TASKS"), QStringLiteral("CATEGORY")));
        task.STATUS().SetAsString(dialog.rules->GetDefaultListValue(QStringLiteral("TASKS"), QStringLiteral("STATUS")));
    }
}

bool NewTask(const std::shared_ptr<data::ITASKS> &task, const TabServices &services)
{
    // The record is dereferenced here, ahead of EditTask's null check, so the caller must pass a
    // real task.
    FillNewTask(*task, services.dialog());
    return EditTask(task, nullptr, false, false, services);
}

bool NewInquiryTask(const std::shared_ptr<data::ITASKS> &task, const std::shared_ptr<data::IINQUIRY> &inquiry, const TabServices &services)
{
    FillNewTask(*task, services.dialog());
    // The link is set before the dialog opens, so that Accept can remove it again when the user
    // unticks the link box.
    if (inquiry)
        task->INQUIRY_ID().SetAsInteger(inquiry->INQUIRY_ID().AsInteger());
    return EditTask(task, inquiry, false, false, services);
}

} // namespace kv::inquiry
