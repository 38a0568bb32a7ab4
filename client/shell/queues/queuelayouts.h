#pragma once

// The built-in column layouts of the queue pages, as CR LF layout texts of the
// grid: the current queue's factory layout (41 lines), the history page's
// default (stored name "QUEHIST") and the tasks page's (stored name
// "TASKSQUEUE").

#include <QString>

namespace kv::queues {

QString currentQueueFactoryLayout();
QString historyQueueDefaultLayout();
QString tasksQueueDefaultLayout();

} // namespace kv::queues
