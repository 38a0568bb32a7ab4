#pragma once
// What every knowledge-base window of the client receives from the program:
// the connection, the logged-in user's hot-tip rights, the server folder (edit
// locks and the tips' attachment folders), the counter of new tip numbers,
// the clock, and the prompter and launcher through which questions are asked
// and attachments opened. Pointers are not owned.
#include <data/hottips/hottip.h>

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace kv::db {
class Connection;
}
namespace kv::prompt {
class Prompter;
}
namespace kv::launch {
class Launcher;
}

namespace kv::hottips {

struct HotTipContext {
    std::shared_ptr<db::Connection> connection;
    HotTipRights rights;
    QString serverFolder;
    // The next number of the "HOTTIPS"/"TIPID" counter (used up when taken).
    std::function<QString()> nextTipNumber;
    std::function<QDateTime()> clock; // empty: now
    prompt::Prompter *prompter = nullptr;
    launch::Launcher *launcher = nullptr;
    // The process-wide tagged list unless a test hands its own.
    TaggedHotTips *tagged = nullptr;

    QDateTime now() const { return clock ? clock() : QDateTime::currentDateTime(); }
    TaggedHotTips &taggedList() const { return tagged ? *tagged : stlTaggedHotTips(); }
};

// The caption of the system's message boxes.
QString messageCaption();

} // namespace kv::hottips
