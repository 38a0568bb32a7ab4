#pragma once

// Runs a grid operation started from a click or a menu item: a failure (a
// database error, a missing key column) is handed to the error handler as its
// message instead of crossing the event loop.

#include <QString>

#include <functional>

class QWidget;

namespace kv::gridwidgets {

using ErrorHandler = std::function<void(const QString &message)>;

// Shows the message in a critical message box over `parent`.
ErrorHandler messageBoxErrors(QWidget *parent);

// Runs `action`; a kv::Exception or std::exception goes to `onError`.
void runGuarded(const std::function<void()> &action, const ErrorHandler &onError);

} // namespace kv::gridwidgets
