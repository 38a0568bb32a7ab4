#pragma once

// What the queue pages' windows share: errors of a command shown as a message,
// the row menu opened on the row under the mouse, and menu items by name.

#include <QString>

#include <functional>

class QAbstractItemView;
class QAction;
class QMenu;
class QPoint;

namespace kv::prompt {
class Prompter;
}

namespace kv::queueswidgets {

// Runs `body`; an exception it raises is shown as an error message (nothing
// shown without a prompter).
void runShowingErrors(prompt::Prompter *prompter, const std::function<void()> &body);

// Makes the row at `pos` current, lets `prepare` set the menu's items up and
// opens `menu` there.
void popupRowMenu(QAbstractItemView *view, QMenu *menu, const QPoint &pos, const std::function<void()> &prepare);

// The item of `menu` named `objectName`, or nullptr.
QAction *menuAction(const QMenu *menu, const QString &objectName);

} // namespace kv::queueswidgets
