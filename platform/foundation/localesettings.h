#pragma once

#include <core/formatsettings.h>

namespace kv {

// The process's locale formatting values, used by every routine of this
// library that reads or writes dates for the user or for SQL text. They start
// as the system locale's; a program (or a test) injects other values once at
// start-up. Each routine also has an overload that takes the values directly.
FormatSettings CurrentFormatSettings();
void SetCurrentFormatSettings(const FormatSettings &settings);

} // namespace kv
