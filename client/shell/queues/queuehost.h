#pragma once

// What the queue pages ask of the main window: its inquiry and task actions,
// the relink dialog and the tab captions. Every member may be empty; a page
// then leaves the matching command disabled (or, for the relink, raises the
// "Application does not support IInquiryRelink" error).

#include <QString>

#include <functional>
#include <optional>

namespace kv::queues {

struct QueueHost {
    // Runs one of the main window's actions by name ("act_OpenInquiry",
    // "act_DeleteInquiry", "act_Refer", "actSchedule", "actPrint",
    // "act_Links", "btnNew").
    std::function<void(const QString &action)> executeAction;
    // Whether running that action does something (none: every action does).
    std::function<bool(const QString &action)> actionAnswered;
    std::function<void(const QString &inqNo)> openInquiryByNumber;
    // The relink dialog for an inquiry; returns when it closed.
    std::function<void(int inquiryId)> relinkInquiry;
    std::function<void()> refreshCurrentCount;
    std::function<void()> refreshTasksCount;
    // 0 none, 1 new messages, 2 special alert.
    std::function<int()> bulletinBoardState;
    // The task's inquiry, opened at the task.
    std::function<void(int taskId)> openTaskInquiry;
    // The task window for a task without inquiry; true when it was accepted
    // (and saved).
    std::function<bool(int taskId)> editTask;
    // A new task: the assignee and the task window; true when it was saved.
    std::function<bool()> newTask;
    // The assignee picker; the NOPERID chosen, nullopt when cancelled.
    std::function<std::optional<QString>(int taskId)> referTask;
};

} // namespace kv::queues
