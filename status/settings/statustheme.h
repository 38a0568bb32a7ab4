#pragma once

#include <core/result.h>

#include <QList>
#include <QString>

namespace kv::status {

// A theme: statustemplates/<name>.xml with its folder statustemplates/<name>/.
struct ThemeVariable {
    QString name;
    QString defaultValue;
    QString prompt;
};

struct StatusTheme {
    QString fileName;          // the theme's name: its file name without ".xml"
    QString displayName;       // root `name`, else the file name
    int flags = 0;             // root `flags`
    QString description;       // "(description unavailable)" when absent
    bool hasOptions = false;
    bool allowFieldChooser = true; // `options` `allowfieldchooser` not "false"
    QList<ThemeVariable> variables;
    QStringList copiedFiles;   // `image` and `file` entries, in order
    QString templateFile;      // `files` `template` filename
    QString folder;            // the theme's folder (with '/' at the end)
};

// Reads the theme `name` of the status root `rootDir`. A missing file is an
// error of kind NotFound; file names that are not plain names are refused.
Result<StatusTheme> readTheme(const QString &rootDir, const QString &name);
// The names of every theme file of the root (without ".xml"), sorted.
QStringList themeNames(const QString &rootDir);

} // namespace kv::status
