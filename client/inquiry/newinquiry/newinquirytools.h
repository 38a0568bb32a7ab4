#pragma once

// The new-inquiry window's smaller rules without widgets: the outside contact
// tool of "QNKVNIS.INI", the saved column layout of the results grid, the
// default database match and the order of the inquiry lists.

#include <core/formatsettings.h>

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace kv::inquiry {

// The outside program that adds or edits contacts (section CONTROL of
// Configuration/QNKVNIS.INI in the server folder); every flag is true only
// for "Y".
struct OutsideContactTool {
    bool present = false; // the file exists
    bool allowAdd = false, addRequiresSearch = false, addReturnsData = false;
    bool allowEdit = false, editReturnsData = false, clearResultsOnRead = false;
    QString addCommand, editCommand, resultsDirectory, addPrompt, editPrompt;

    static OutsideContactTool read(const QString &serverFolder);

    // The values of the command macros.
    struct Macros {
        QString userName;  // OPERID, blanks removed
        QString cmUser;    // OP_CM_USERID
        QString serverDir;
        QString contact;   // the focused result row's contact id
    };
    // <#USERNAME>, <#CMUSER>, <#SERVERDIR> and <#CONTACT> replaced. The
    // contact manager's password is never put on a command line, where other
    // users of the machine can read it: <#CMPASSWORD> becomes nothing.
    static QString expand(const QString &text, const Macros &macros);
    // The program (the first blank-separated word, or the text between the
    // first pair of double quotes) and its parameters (the rest, trimmed, a
    // trailing double quote removed, split as a command line splits them).
    static std::pair<QString, QStringList> split(const QString &commandLine);
    // The results file: the results folder, the user's OPERID without blanks and ".INI".
    QString resultsFile(const Macros &macros) const;
};

// What the results file tells: section AUTOSEARCH.
struct ContactToolResults {
    QString searchBy, searchValue, contactId;
    // Empty optional when there is no such file. With `clear` the file is deleted.
    static std::optional<ContactToolResults> read(const QString &path, bool clear);
};

// The results grid's column descriptions: "caption;w;string;1" per result
// caption, w = size * 5 limited to 40..200; every line of the saved group
// (caption=description) whose caption is a current one replaces the default.
// The text of the merged lines (CR LF separated) is what the group should hold.
struct ResultGridLayout {
    QStringList lines; // "caption=description", in result-field order
    QString text() const { return lines.join(QStringLiteral("\r\n")); }
    int width(int column) const;
};
ResultGridLayout mergeResultGridLayout(const QStringList &captions, const QList<int> &sizes, const QStringList &savedLines);

// Whether a database entry matches the link's DefaultDatabase setting: with
// both "MSSQL:" and ":dbo" in the default, the first of each is taken out
// (case ignored) and the rest must occur in the entry; otherwise the two
// must be equal, case ignored.
bool matchesDefaultDatabase(const QString &defaultDatabase, const QString &entry);

// The order of two list texts: both dates, as dates; else both date-times, as
// date-times; else without regard to case. Negative, 0 or positive.
int compareListTexts(const QString &a, const QString &b, const FormatSettings &fs, const QDateTime &now);

} // namespace kv::inquiry
