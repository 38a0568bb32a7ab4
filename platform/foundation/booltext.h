#pragma once

#include <QString>

#include <optional>

namespace kv {

// The text-to-Boolean conversion of settings and stored flags: a whole number
// is true when it is not 0; otherwise the text is compared, ignoring case,
// with the true words ("True" and whatever was added) and the false word
// "False"; any other text does not convert.
std::optional<bool> TryStrToBool(const QString &text);
bool StrToBoolDef(const QString &text, bool defaultValue);

// Adds a word to the process-wide true words (the client adds "Y" at start-up,
// the script module "YES"). Adding a word twice changes nothing.
void AddBoolTrueWord(const QString &word);

// How Boolean settings are written: "-1" for true, "0" for false.
QString BoolToSettingText(bool value);

} // namespace kv
