/*
 * Holds the filter state of a task list, turns it into one SQL statement and carries out the
 * actions on the focused task. The public fields are plain inputs: changing them has no effect
 * until load() builds the statement from them and refills the grid. The actions take the task id
 * from the grid, work through the database or the host's callbacks, and load again when the list
 * may have changed. Construction sets the defaults but loads nothing.
 */
#include "tasksqueue.h"

#include "queuealerts.h"
#include "queuelayouts.h"

#include <core/exception.h>
#include <db/connection.h>
#include <db/recordset.h>
#include <prompter/prompter.h>

namespace kv::queues {

namespace {

const QString kKey = QStringLiteral("TASKS_ID");
const QString kCaption = QStringLiteral("Quenlix Kelvaro");


} // namespace

TasksQueuePage::TasksQueuePage(TasksQueueContext context, QObject *parent) : QObject(parent), m_context(std::move(context))
{
    m_filters = FilterList(GetTaskQueueFilters(*m_context.connection, m_context.user));
    // Needs the filters read just above. An operator who is not among them starts with an empty
    // display name.
    display = m_filters.indexOf(m_context.user.operId) >= 0 ? m_context.user.operId : QString();
    m_grid = std::make_unique<grid::tGridSupport>(tasksQueueDefaultLayout(), QStringLiteral("TASKSQUEUE"), m_context.layoutStore,
                                                  m_context.user.supervisor);
    m_grid->AlterSortField(QStringLiteral("EscDesc"), QStringLiteral("Importance"));
    m_grid->ColorizeGrid(QStringLiteral("NormalText"), QStringLiteral("NormalBack"), QStringLiteral("HighText"),
                         QStringLiteral("HighBack"));
    endDate = m_context.today ? m_context.today() : QDate::currentDate();
    // The default range reaches back one week from the end date: an end of 15 March gives a start
    // of 8 March.
    startDate = endDate.addDays(-7);
}

TasksQueuePage::~TasksQueuePage() = default;

void TasksQueuePage::load()
{
    TasksInput input;
    input.condition = m_filters.condition(display);
    input.completed = completed;
    input.byCompletion = byCompletion;
    input.start = startDate;
    input.end = endDate;
    input.alsoPending = alsoPending;
    input.mode = m_context.connection->sqlMode();
    // Stored before it runs, so lastSql() also shows a statement that the database refused.
    m_lastSql = tasksQueueBase() + tasksConditions(input);
    // A failed query throws here, and the host's task count is then not refreshed.
    valueOrThrow(m_grid->LoadQuery(m_context.connection, m_lastSql, {}, kKey));
    if (m_context.host.refreshTasksCount)
        m_context.host.refreshTasksCount();
}

QString TasksQueuePage::focusedNotes() const
{
    const int key = SelectedTaskId();
    if (key <= 0)
        return {};
    auto rs = valueOrThrow(m_context.connection->query(QStringLiteral("SELECT NOTES FROM TASKS WHERE TASKS_ID = :id"), {{QStringLiteral(":id"), key}}));
    // The row may have been deleted since the grid was loaded; that gives empty notes, not an
    // error.
    return rs->eof() ? QString() : rs->value(0).toString();
}

void TasksQueuePage::openTask()
{
    const int key = SelectedTaskId();
    if (key <= 0)
        return;
    auto inquiry = valueOrThrow(m_context.connection->scalar(QStringLiteral("SELECT INQUIRY_ID FROM TASKS WHERE TASKS_ID = :id"),
                                                        {{QStringLiteral(":id"), key}}));
    // An invalid QVariant also answers true to isNull(), so this test has to come first; otherwise
    // the case would be handled as a task without an inquiry.
    if (!inquiry.isValid())
        throw kv::Exception(QStringLiteral("Unable to locate ITasks framework interface"));
    if (inquiry.isNull() || inquiry.toInt() < 1) {
        // A task without an inquiry is edited on its own, and the list is read again only when the
        // host reports success. The linked branch below reloads whatever the answer was.
        if (m_context.host.editTask && m_context.host.editTask(key))
            load();
        return;
    }
    if (m_context.prompter &&
        m_context.prompter->message(prompt::Kind::Confirmation, kCaption,
                                    QStringLiteral("The task you requested is linked to an inquiry.  \r\n"
                                                   "Would you like to open the inquiry to view the task?"),
                                    prompt::Buttons::YesNo) == prompt::Answer::Yes &&
        m_context.host.openTaskInquiry)
        m_context.host.openTaskInquiry(key);
    load();
}

void TasksQueuePage::newTask()
{
    if (m_context.host.newTask && m_context.host.newTask())
        load();
}

void TasksQueuePage::referTask()
{
    const int key = SelectedTaskId();
    if (key <= 0 || !m_context.host.referTask)
        return;
    const auto assignee = m_context.host.referTask(key);
    if (!assignee)
        return;
    // Referred to somebody else: the alert bit; referred to oneself: cleared.
    const bool other = assignee->compare(m_context.user.operId, Qt::CaseInsensitive) != 0;
    // 32768 is a single bit, so the other flags survive: SYSFLAG 5 becomes 32773 when the bit is
    // set and 5 again when it is cleared. COALESCE is needed because a NULL operand would make the
    // whole expression NULL.
    valueOrThrow(m_context.connection->execute(
        other ? QStringLiteral("UPDATE TASKS SET NOPERID = :oper, SYSFLAG = (COALESCE(SYSFLAG, 0) | 32768) WHERE TASKS_ID = :id")
              : QStringLiteral("UPDATE TASKS SET NOPERID = :oper, SYSFLAG = (COALESCE(SYSFLAG, 0) & ~32768) WHERE TASKS_ID = :id"),
        {{QStringLiteral(":oper"), *assignee}, {QStringLiteral(":id"), key}}));
    load();
}

void TasksQueuePage::deleteTask()
{
    const int key = SelectedTaskId();
    if (key <= 0)
        return;
    if (m_context.prompter &&
        m_context.prompter->message(prompt::Kind::Confirmation, kCaption,
                                    QStringLiteral("Are you sure you wish to delete the selected task?\r\n"
                                                   "This operation can not be reversed."),
                                    prompt::Buttons::YesNo) != prompt::Answer::Yes)
        return;
    valueOrThrow(m_context.connection->execute(QStringLiteral("DELETE FROM TASKS WHERE TASKS_ID = :id"), {{QStringLiteral(":id"), key}}));
    load();
}

} // namespace kv::queues
