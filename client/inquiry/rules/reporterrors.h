#pragma once

// The edge between the inquiry windows' buttons and the rules they run: an
// error raised by a rule (a setting that names no priority, a lost
// connection, a lock taken meanwhile) is shown to the operator in an error
// box and the window stays as it was. Qt cannot carry an exception out of a
// slot, so every button that runs a rule goes through here.

#include <functional>

namespace kv::prompt {
class Prompter;
}

namespace kv::inquiry {

// Runs `body`; an exception it raises is shown through `prompter` (caption
// "Error") and swallowed. True when `body` ended normally.
bool RunReportingErrors(prompt::Prompter *prompter, const std::function<void()> &body);

} // namespace kv::inquiry
