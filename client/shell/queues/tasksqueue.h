#pragma once

// The tasks page without widgets (TFrmMainTasks' state and rules): pending
// tasks, or tasks completed or created in a date range, of a user, a
// department or the operator's own selection, read from the view viewtasks;
// the notes of the focused task; new, open, refer and delete.

#include "queuefilters.h"
#include "queuehost.h"
#include "queuesql.h"

#include <grid/gridsupport.h>

#include <QDate>
#include <QObject>

#include <functional>
#include <memory>

namespace kv::db {
class Connection;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::queues {

struct TasksQueueContext {
    std::shared_ptr<db::Connection> connection;
    QueueUser user;
    prompt::Prompter *prompter = nullptr;
    grid::IGridLayoutStore *layoutStore = nullptr; // the stored "TASKSQUEUE" layout
    std::function<QDate()> today; // empty: the current date
    QueueHost host;
};

class TasksQueuePage : public QObject {
    Q_OBJECT
public:
    explicit TasksQueuePage(TasksQueueContext context, QObject *parent = nullptr);
    ~TasksQueuePage() override;

    grid::tGridSupport &grid() { return *m_grid; }
    const FilterList &filters() const { return m_filters; }

    QString display;           // the name shown in the Display box
    bool completed = false;    // Completed Tasks (else Pending Tasks)
    bool byCompletion = true;  // date kind "Completed" (else "Created")
    QDate startDate;
    QDate endDate;
    bool alsoPending = false;  // "List Pending Tasks"

    // btn_Refresh: reads the tasks again. Raises kv::Exception with the
    // database's message.
    void load();
    QString lastSql() const { return m_lastSql; }

    int SelectedTaskId() const { return m_grid->SelectedId(); }
    // The focused task's NOTES (empty without a focused task).
    QString focusedNotes() const;

    bool mayAddTask() const { return m_context.user.addTask && bool(m_context.host.newTask); }
    bool deleteVisible() const { return m_context.user.deleteTask; }
    bool referVisible() const { return m_context.user.referTask; }

    void openTask();
    void newTask();
    void referTask();
    void deleteTask();

private:
    TasksQueueContext m_context;
    std::unique_ptr<grid::tGridSupport> m_grid;
    FilterList m_filters;
    QString m_lastSql;
};

} // namespace kv::queues
