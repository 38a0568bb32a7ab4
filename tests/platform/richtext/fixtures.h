#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kvtest {

// Folder of this test's data files (tests/platform/richtext/data).
QString richTextDataDir();
QByteArray readDataFile(const QString &name);
// The names of the files in a sub-folder of the data folder, sorted.
QStringList dataFiles(const QString &subFolder, const QString &pattern);

} // namespace kvtest
