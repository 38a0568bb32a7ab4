#pragma once

// What the inquiry dialogs receive from their caller: the main data module
// (connection, settings, logged-in operator, time line), the rule book for
// its look-ups, the prompter for every message, a clock and the date formats.
// The dialogs never create these themselves, so tests hand them real ones
// over a test database and a scripted prompter.

#include <core/formatsettings.h>

#include <QDateTime>

#include <functional>

namespace kv::maindata {
class TMainData;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::inquiry {

class TdmFrameworkEvents;

struct DialogServices {
    maindata::TMainData *mainData = nullptr; // required
    prompt::Prompter *prompter = nullptr;    // required
    TdmFrameworkEvents *rules = nullptr;     // required by the finish dialog and the refer notice
    std::function<QDateTime()> clock;        // none: the current time
    FormatSettings formatSettings = FormatSettings::system();
    // Shows (true) and restores (false) the hourglass cursor; none: nothing.
    std::function<void(bool)> hourglass;

    QDateTime now() const { return clock ? clock() : QDateTime::currentDateTime(); }
};

// The hourglass for one scope: restored on every exit, errors included.
class HourglassScope {
public:
    explicit HourglassScope(const DialogServices &services);
    ~HourglassScope();
    HourglassScope(const HourglassScope &) = delete;
    HourglassScope &operator=(const HourglassScope &) = delete;

private:
    const std::function<void(bool)> &m_show;
};

// The caption of the dialogs' error boxes.
QString errorCaption();

// True when `text` passes the blank and list-only rules of the pick list of
// (table, field); else tells the user (with `caption` in the message) and
// answers false. A field without a list restricts nothing.
bool CheckListText(const DialogServices &services, const QString &table, const QString &field, const QString &text,
                   const QString &caption);

// A date or time pattern of the formatting settings (d, m, yyyy, h, n, s,
// AM/PM, "/" and ":" for the separators) in Qt's letters, for the date and
// time pickers: they then show a moment as the dialogs' text fields write it.
QString QtDisplayFormat(const QString &pattern, const FormatSettings &fs);

} // namespace kv::inquiry
