#pragma once
// Address lists as the composer's edits hold them.
#include <QString>

namespace kv::mail {

// Every "," outside double quotes becomes ";" (a double quote toggles being
// inside), so a display name such as "Baker, Tom" keeps its comma while the
// commas between addresses become separators.
QString FixupEmailCommas(const QString &text);

} // namespace kv::mail
