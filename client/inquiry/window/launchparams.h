#pragma once

// The parameters of a launch item (a custom tab's launch button, the inquiry
// window's launch pad): markers in the stored text stand for values of the
// open inquiry and its contact. "\h" followed by a column name (up to the
// next blank) is that column of the inquiry; "\cm" followed by a field name
// is the contact-manager field of that name.
//
// Only the markers written in the stored text are expanded: a value that
// itself holds a marker is taken as it stands, so a value can never make the
// expansion run on without end. The program is then started with an
// argument list (the stored text split where a shell would split it, each
// argument expanded on its own), so a value with blanks or quotes stays one
// argument and nothing is ever handed to a shell.

#include <core/result.h>

#include <QString>
#include <QStringList>

#include <functional>

namespace kv::launch {
class Launcher;
}

namespace kv::inquiry {

struct LaunchValues {
    // The text of an inquiry column; raises (kv::Exception) for a column
    // the inquiry does not have.
    std::function<QString(const QString &column)> inquiryColumn;
    // A contact-manager field of the inquiry's contact.
    std::function<QString(const QString &field)> contactField;
};

// The parameter text with its markers replaced; the error text of the first
// value that could not be read.
Result<QString> ExpandLaunchParams(const QString &params, const LaunchValues &values);
// The parameter text as the argument list of the program.
Result<QStringList> ExpandLaunchArguments(const QString &params, const LaunchValues &values);

// The two error boxes' texts.
QString launchParseErrorText(const QString &error);
QString launchStartErrorText(const QString &error);

// Expands and starts `target` through the launcher (a web address opens in
// the browser, a program starts with the argument list, another file opens
// with the desktop's handler). The error is the box's whole text.
Result<void> StartLaunchItem(launch::Launcher &launcher, const QString &target, const QString &params, const LaunchValues &values);

} // namespace kv::inquiry
