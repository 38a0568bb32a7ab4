#pragma once

// The "My Kelvaro" page of the client's main window, with its services taken
// from the client's data module and the main window.

#include <functional>
#include <memory>

#include <QString>

class QWidget;

namespace kv::maindata {
class TMainData;
}
namespace kv::prompt {
class Prompter;
}
namespace kv::launch {
class Launcher;
}
namespace kv::client {
class TMainForm;
}

namespace kv::inquiry {
struct DialogServices;
}

namespace kv::mykelvaro {

// The refer window as a list of the users on line ("User/Department List").
void showOnlineUsers(const inquiry::DialogServices &services, QWidget *parent);


class TfrmMainMyKelvaroInternal;
class StickyNotes;

// The sticky-note store of the logged-in operator, with the defaults kept in
// the settings store (what the inquiry window's notes are made in).
std::unique_ptr<StickyNotes> clientStickyNotes(maindata::TMainData &mainData);

QWidget *createMyKelvaroPage(maindata::TMainData &mainData, prompt::Prompter &prompter, launch::Launcher *launcher, client::TMainForm &mainForm,
                                               std::function<void(const QString &tipId)> openHotTip, std::function<void()> showUsers,
                                               QWidget *parent, std::function<void(const QString &bugName)> openKnownIssue = {});

} // namespace kv::mykelvaro
