#pragma once

// The saved inputs of a fuzz target: every file of the named folders, in name
// order, so a replay runs them the same way each time.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace kvtest {

inline QList<std::pair<QString, QByteArray>> fuzzInputs(const QStringList &paths)
{
    QList<std::pair<QString, QByteArray>> inputs;
    const auto add = [&](const QString &file) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            inputs.append({file, f.readAll()});
        else
            inputs.append({file, QByteArray()});
    };
    for (const QString &path : paths) {
        if (!QFileInfo(path).isDir()) {
            add(path);
            continue;
        }
        const QDir dir(path);
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
            add(dir.filePath(name));
    }
    return inputs;
}

} // namespace kvtest
