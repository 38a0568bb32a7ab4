/*
 * Lists an inquiry's tasks in a table and carries out the user's actions on them. SetTasks and
 * SetShowCompleted lead to Refresh, which filters the full list and gives the result to
 * TasksTableModel. A row action goes the other way: the row yields a task id, find looks that up
 * in the full list, and after the change the table is filled anew. Tasks that are deleted or lose
 * their inquiry leave the list and are handed to m_deleted or m_resave where these are set, so an
 * action must keep the lists in step before it refreshes.
 */
#include "taskstab.h"

#include "tabroles.h"
#include "taskdetails.h"

#include <rules/frameworkevents.h>
#include <maindata/globaldata.h>
#include <tables/kelvarodminterfaces.h>

#include <core/exception.h>
#include <framework/framework.h>
#include <prompter/prompter.h>

#include <algorithm>

namespace kv::inquiry {

using data::fromTDateTime;

const QList<TaskColumn> &TaskColumns()
{
    // The order is fixed by the column numbers in TasksTableModel::data; a column moved here has
    // to be moved there too.
    static const QList<TaskColumn> columns = {
        {QStringLiteral("Flag_Id"), QStringLiteral("Flag"), 35},          {QStringLiteral("Complete"), QStringLiteral("Complete"), 35},
        {QStringLiteral("Descript"), QStringLiteral("Description"), 100}, {QStringLiteral("SOperId"), QStringLiteral("Created By"), 75},
        {QStringLiteral("CreatedDate"), QStringLiteral("Created On"), 75}, {QStringLiteral("NOperId"), QStringLiteral("Assigned To"), 75},
        {QStringLiteral("LOperId"), QStringLiteral("Last By"), 75},       {QStringLiteral("LastDate"), QStringLiteral("Last Date"), 75},
        {QStringLiteral("DueDate"), QStringLiteral("Due Date"), 75},      {QStringLiteral("EscDesc"), QStringLiteral("Priority"), 75},
        {QStringLiteral("Progress"), QStringLiteral("Progress"), 75},     {QStringLiteral("Status"), QStringLiteral("Status"), 75},
        {QStringLiteral("Category"), QStringLiteral("Category"), 75}};
    return columns;
}

// ---------------------------------------------------------------- table

void TasksTableModel::loadPriorities()
{
    // Emptied first, so a priority that no longer exists does not linger from the previous load.
    m_priorities.clear();
    for (auto &row : data::SelectObjects(QStringLiteral("Priority"), QString(), QStringLiteral("Importance"), 0)) {
        auto p = data::As<data::IPRIORITY>(row);
        PriorityLook look;
        look.text = p->ESCDESC().AsString();
        look.importance = p->IMPORTANCE().AsInteger();
        look.normalText = p->NORMALTEXT().AsInteger();
        look.normalBack = p->NORMALBACK().AsInteger();
        look.highText = p->HIGHTEXT().AsInteger();
        look.highBack = p->HIGHBACK().AsInteger();
        m_priorities.insert(p->PRIORITY_ID().AsInteger(), look);
    }
}

// Rows, date forms and priorities change inside one model reset, so a view does not see new rows
// with old colours. Priorities are read again each time, which lets a changed colour appear at the
// next refresh.
void TasksTableModel::setRows(QList<std::shared_ptr<data::ITASKS>> rows, const FormatSettings &fs)
{
    beginResetModel();
    m_fs = fs;
    m_rows = std::move(rows);
    loadPriorities();
    endResetModel();
}

// Returns null for a row outside the table, including -1 for no selection. The page's row actions
// rely on this as their guard.
std::shared_ptr<data::ITASKS> TasksTableModel::task(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row] : nullptr; }

// Finds where a task stands among the shown rows; -1 also covers a completed task that is filtered
// out at the moment.
int TasksTableModel::rowOfKey(int tasksId) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i]->TASKS_ID().AsInteger() == tasksId)
            return i;
    return -1;
}

// A valid parent gets 0 because the table is flat and its cells have no children.
int TasksTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
int TasksTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(TaskColumns().size()); }

QVariant TasksTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < TaskColumns().size())
        return TaskColumns()[section].caption;
    if (orientation == Qt::Horizontal && role == Qt::SizeHintRole && section >= 0 && section < TaskColumns().size())
        return TaskColumns()[section].width;
    return {};
}

QVariant TasksTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    auto &t = *m_rows[index.row()];
    // Looked up ahead of the roles because the four colours, the priority's text and its
    // importance all come from it. A priority id that is not in the map gives a default look.
    const PriorityLook look = m_priorities.value(t.PRIORITY_ID().AsInteger());
    switch (role) {
    case RowKeyRole: return t.TASKS_ID().AsInteger();
    case FlagRole: return t.FLAG_ID().AsInteger();
    case CompleteRole: return t.COMPLETE().AsBoolean();
    case NormalTextRole: return look.normalText;
    case NormalBackRole: return look.normalBack;
    case HighTextRole: return look.highText;
    case HighBackRole: return look.highBack;
    default: break;
    }
    // The roles that concern the whole row are answered above, whatever the column; from here on
    // the column decides.
    if (role != Qt::DisplayRole && role != SortKeyRole)
        return {};
    auto date = [this](data::TPDField &f) {
        if (f.IsNull() || f.IsUnassigned() || f.AsDateTime() == 0)
            return QString();
        return m_fs.formatDateTime(m_fs.shortDateFormat, fromTDateTime(f.AsDateTime()));
    };
    switch (index.column()) {
    // Flag 0 is shown as an empty cell rather than "No Flag", though it still sorts as 0. The
    // bound keeps an id such as 12 inside the list, where it shows as "White".
    case 0: return role == SortKeyRole ? QVariant(t.FLAG_ID().AsInteger()) : QVariant(t.FLAG_ID().AsInteger() > 0 ? TaskFlags()[qBound(0, t.FLAG_ID().AsInteger(), 7)].caption : QString());
    case 1: return role == SortKeyRole ? QVariant(t.COMPLETE().AsBoolean()) : QVariant(t.COMPLETE().AsBoolean() ? QStringLiteral("Yes") : QString());
    case 2: return t.DESCRIPT().AsString();
    case 3: return t.SOPERID().AsString();
    case 4: return date(t.CreatedDate());
    case 5: return t.NOPERID().AsString();
    case 6: return t.LOPERID().AsString();
    case 7: return date(t.LastDate());
    case 8: return date(t.DueDate());
    // Priorities sort by their importance and not by the alphabet, so the sort key differs from
    // the text in the cell.
    case 9: return role == SortKeyRole ? QVariant(look.importance) : QVariant(look.text);
    case 10: return QStringLiteral("%1%").arg(t.PROGRESS().AsInteger());
    case 11: return t.STATUS().AsString();
    case 12: return t.CATEGORY().AsString();
    default: return {};
    }
}

// ---------------------------------------------------------------- page

TInqTab_TasksModel::TInqTab_TasksModel(TabServices services) : m_services(std::move(services)) {}

TInqTab_TasksModel::~TInqTab_TasksModel() = default;

// An object that is not an inquiry leaves the page without one, which the methods below allow for.
void TInqTab_TasksModel::SetInquiry(const data::IInterfacePtr &inquiry) { m_inquiry = data::Supports<data::IINQUIRY>(inquiry); }

void TInqTab_TasksModel::SetTasks(const RecordList &list)
{
    m_tasks = list;
    Refresh();
}

void TInqTab_TasksModel::SetShowCompleted(bool on)
{
    m_showCompleted = on;
    Refresh();
}

// Builds the table from the full list, leaving out completed tasks unless they are wanted. The
// list itself is not changed, so hidden tasks are still found by id. With no list set the table
// becomes empty.
void TInqTab_TasksModel::Refresh()
{
    QList<std::shared_ptr<data::ITASKS>> shown;
    if (m_tasks)
        for (auto &obj : *m_tasks) {
            auto task = data::Supports<data::ITASKS>(obj);
            // A foreign object in the list is an error and not skipped, so a wrongly filled list
            // shows up at once.
            if (!task)
                throw Exception(QStringLiteral("Task does not support required ITasks interface."));
            if (task->COMPLETE().AsBoolean() && !m_showCompleted)
                continue;
            shown << task;
        }
    m_table.setRows(shown, m_services.dialog().formatSettings);
}

// 0 means that there is no such row.
int TInqTab_TasksModel::rowKey(int row) const
{
    auto task = m_table.task(row);
    return task ? task->TASKS_ID().AsInteger() : 0;
}

// Searches the full list and not the table, so OpenTask also reaches a completed task that is
// hidden. If nothing matches, a non-empty `missing` is thrown as the message, while an empty one
// makes the result null.
std::shared_ptr<data::ITASKS> TInqTab_TasksModel::find(int tasksId, const QString &missing) const
{
    if (m_tasks)
        for (auto &obj : *m_tasks) {
            auto task = data::Supports<data::ITASKS>(obj);
            if (!task)
                throw Exception(QStringLiteral("Task does not support the ITasks interface."));
            if (task->TASKS_ID().AsInteger() == tasksId)
                return task;
        }
    if (!missing.isEmpty())
        throw Exception(missing);
    return nullptr;
}

// Runs after a cancelled dialog as well, because a note added to the inquiry stays there without
// OK.
void TInqTab_TasksModel::afterDialog()
{
    // The task dialog may have put a note in front of the inquiry's notes.
    if (m_notes)
        m_notes->ReloadNotes();
    Refresh();
}

// True tells that the row existed and the dialog was asked for, not that the user pressed OK.
bool TInqTab_TasksModel::OpenRow(int row)
{
    if (!m_table.task(row))
        return false;
    OpenTask(rowKey(row));
    return true;
}

void TInqTab_TasksModel::OpenTask(int taskId)
{
    auto task = find(taskId, QStringLiteral("Unable to locate the task to edit"));
    // The page's read-only state is passed on, so a locked inquiry's tasks can still be looked at.
    EditTask(task, m_inquiry, m_readOnly, true, m_services);
    afterDialog();
}

// Creates a task in three steps: choose the owner, fill in the dialog, then put the task into a
// list. Leaving either dialog drops the new record, since no list holds it yet.
bool TInqTab_TasksModel::AddTask()
{
    if (!CanChange() || !m_tasks)
        return false;
    auto task = data::Supports<data::ITASKS>(data::NewObject(QStringLiteral("TASKS")));
    if (!task)
        throw Exception(QStringLiteral("Unable to locate ITasks framework interface"));
    // The new task is given its owner first, then described.
    if (!m_services.tasks.refer || !m_services.tasks.refer(task))
        return false;
    if (!NewInquiryTask(task, m_inquiry, m_services)) {
        // Even a cancelled dialog may have added to the inquiry's notes, so the page is brought up
        // to date before giving up.
        afterDialog();
        return false;
    }
    // The row actions find tasks by id, so each new one needs its own. Counting down gives two
    // tasks added in a row different ids, and a cancelled one uses up none.
    task->TASKS_ID().SetAsInteger(m_nextTempId--);
    const int inquiryId = m_inquiry ? m_inquiry->INQUIRY_ID().AsInteger() : 0;
    // If the user unticked the link box, INQUIRY_ID is null here and the task goes to m_resave
    // instead of the inquiry's list.
    if (!task->INQUIRY_ID().IsNull() && task->INQUIRY_ID().AsInteger() == inquiryId)
        m_tasks->push_back(task);
    else if (m_resave)
        m_resave->push_back(task);
    afterDialog();
    return true;
}

bool TInqTab_TasksModel::ReferRow(int row)
{
    if (!CanRefer() || !m_table.task(row))
        return false;
    auto task = find(rowKey(row), QStringLiteral("Unable to locate the task to edit"));
    if (!m_services.tasks.refer(task))
        return false;
    const QString me = m_services.dialog().mainData->User().operId();
    // Worked out after the refer callback, when NOPERID already names the new owner: bit 15 is set
    // if the task went to somebody else and cleared if it came to the operator.
    task->SYSFLAG().SetAsInteger(TaskOwnerFlag(task->SYSFLAG().AsInteger(), task->NOPERID().AsString(), me));
    afterDialog();
    return true;
}

bool TInqTab_TasksModel::DeleteRow(int row)
{
    if (!CanChange() || !m_table.task(row))
        return false;
    auto task = find(rowKey(row), QStringLiteral("Unable to locate the task to delete"));
    if (!m_services.dialog().prompter->confirm(QStringLiteral("Confirm"), QStringLiteral("Are you sure you wish to delete the selected task?")))
        return false;
    // Entries are matched by being the same object, not by id. m_tasks cannot be null here,
    // because find has just found the task in it.
    m_tasks->erase(std::remove(m_tasks->begin(), m_tasks->end(), data::IInterfacePtr(task)), m_tasks->end());
    if (m_deleted)
        m_deleted->push_back(task);
    Refresh();
    return true;
}

bool TInqTab_TasksModel::UnlinkRow(int row)
{
    if (!CanChange() || !m_table.task(row))
        return false;
    // With an empty message a task that has vanished ends the action quietly, where the other row
    // actions throw.
    auto task = find(rowKey(row), QString());
    if (!task)
        return false;
    if (!m_services.dialog().prompter->confirm(
            QStringLiteral("Confirm"),
            QStringLiteral("Are you sure you wish to unlink the selected task?\r\nOnce complete, it can not be relinked to the inquiry.")))
        return false;
    // The link is cleared before the task changes lists, so m_resave receives it already without
    // an inquiry. It is not put into m_deleted, as the task itself lives on.
    task->INQUIRY_ID().SetValue(data::nullVariant());
    m_tasks->erase(std::remove(m_tasks->begin(), m_tasks->end(), data::IInterfacePtr(task)), m_tasks->end());
    if (m_resave)
        m_resave->push_back(task);
    Refresh();
    return true;
}

} // namespace kv::inquiry
