#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace kv::status {

class TQualifyEditors;

// The overview page's summary of the settings, in words: the last run, the
// contact and inquiry filters, the theme and the lookups. Lines that begin
// "//" are headings. `fits` tells whether a text fits on one line of the list
// (the field names wrap onto lines that start with four blanks).
QStringList overviewLines(TQualifyEditors &editors, const std::function<bool(const QString &)> &fits);

// What "Execute Now" starts: the settings are saved, then KvStatusGen in
// the wizard's program folder with "/gui".
QString statusGenProgramName();

} // namespace kv::status
