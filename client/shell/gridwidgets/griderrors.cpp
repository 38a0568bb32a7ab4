/*
 * Wraps grid actions so that a thrown exception ends as a call of a message handler.
 */
#include "griderrors.h"

#include <core/exception.h>

#include <prompter/widgetprompter.h>

#include <QPointer>

namespace kv::gridwidgets {

ErrorHandler messageBoxErrors(QWidget *parent)
{
    // QPointer turns null when the parent is destroyed, so a handler that outlives it holds no
    // dangling widget.
    QPointer<QWidget> guard(parent);
    return [guard](const QString &message) { prompt::WidgetPrompter(guard).error(QString(), message); };
}

void runGuarded(const std::function<void()> &action, const ErrorHandler &onError)
{
    try {
        action();
    } catch (const kv::Exception &e) {
        if (onError)
            onError(e.message());
    } catch (const std::exception &e) {
        if (onError)
            onError(QString::fromUtf8(e.what()));
    }
}

} // namespace kv::gridwidgets
