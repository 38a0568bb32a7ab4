#pragma once

// What the inquiry window's tab pages receive from the client when they are
// registered: the main data module (connection, settings, the operator), the
// contact-manager link, the prompter, the launcher, the note dialog, the task
// dialogs and the windows of other subsystems that a page opens. A page
// never makes these itself, so tests hand in real ones over a test database
// and scripted dialogs.

#include <dialogs/dialogservices.h>
#include <dialogs/notemodel.h>

#include <functional>
#include <memory>

namespace kv::cmlinks {
class TCMLinks;
}
namespace kv::launch {
class Launcher;
}
namespace kv::data {
class ITASKS;
}

namespace kv::inquiry {

class TaskDetailsModel;

// How the reopen question before editing a completed task was answered.
enum class ReopenChoice { Edit, ReadOnly, Cancel };

struct TaskDialogs {
    // The task dialog over its model: true when it closed with OK or Refer.
    std::function<bool(TaskDetailsModel &model)> show;
    // The reopen question; none: asked through the prompter with the same buttons.
    std::function<ReopenChoice()> askReopen;
    // The refer dialog for a task: true when the task got a new owner.
    std::function<bool(const std::shared_ptr<data::ITASKS> &task)> refer;
};

struct TabServices {
    // The dialogs' services: main data, prompter, rule book (default list
    // values), clock and date forms. Asked for each time a page needs them, so
    // the rule book may start after the pages were registered.
    std::function<DialogServices()> dialog;
    cmlinks::TCMLinks *links = nullptr;   // required
    launch::Launcher *launcher = nullptr; // none: launch buttons report that nothing can be started
    NoteAsker askNote;                    // none: the add-note buttons do nothing
    TaskDialogs tasks;
    // The time-log browser of a finished inquiry (the history page's
    // Properties); none: the button stays disabled.
    std::function<void(int inquiryId)> showInquiryTimeLogs;
};

} // namespace kv::inquiry
