#pragma once
// Drives modal dialogs from a test: `whenModal<T>(fn)` waits (polling the
// event loop) until a T is the active modal widget and then runs fn on it.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace kvtest {

template <typename T>
void whenModal(std::function<void(T &)> fn, int triesLeft = 500)
{
    QTimer::singleShot(10, [fn = std::move(fn), triesLeft]() mutable {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            fn(*w);
            return;
        }
        if (triesLeft > 0)
            whenModal<T>(std::move(fn), triesLeft - 1);
    });
}

} // namespace kvtest
