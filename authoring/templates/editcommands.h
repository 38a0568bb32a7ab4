#pragma once
// The editor's commands on its document, without widgets: list levels,
// hyperlinks, table borders and cells, find and replace, and fonts. The
// window hands in its cursor; each command changes the document through it
// as one undo step.
#include <QFont>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>

#include <optional>

namespace kv::authoring {

// Next Level (+1) and Prior Level (-1) of the list paragraphs the cursor
// touches. A paragraph outside a list is first made a bulleted item; a first-
// level item taken a level back leaves its list. Each level has its own list,
// with the bullet or number style of its depth.
void changeListLevel(QTextCursor &cursor, int delta);

struct Hyperlink {
    QString address;
    QString text;
};
// The link under the cursor (or the selection's first character), whole.
std::optional<Hyperlink> hyperlinkAt(const QTextCursor &cursor);
// Makes the selection, or the link under the cursor, a link with `link`'s
// text and address; with no selection and no link it inserts the text. An
// empty address removes the link and keeps the text. An address without a
// scheme is taken as a web address ("http://" in front); other schemes than
// http, https, mailto and ftp are refused (false), so a document cannot carry
// a link that runs something.
bool setHyperlink(QTextCursor &cursor, const Hyperlink &link);

// The "Select Borders" choices.
enum class BorderChoice { On, Off, Top, Left, Right, Bottom, InnerAndOuter };
// Applies the choice to the table at the cursor (the selected cells, or the
// cell at the cursor, for the sides); false when the cursor is in no table.
bool applyBorders(QTextCursor &cursor, BorderChoice choice);
// Splits the merged cell at the cursor back into single cells; false when
// the cursor is in no table or the cell is not merged.
bool splitCell(QTextCursor &cursor);

struct FindOptions {
    bool matchCase = false;
    bool wholeWords = false;
    bool backwards = false;
};
// Selects the next match from the cursor, wrapping around the document once;
// false (cursor unchanged) when the text does not occur.
bool findNext(const QTextDocument &document, QTextCursor &cursor, const QString &text, const FindOptions &options);
// Replaces the selection when it is a match, then finds the next one; true
// when a replacement was made.
bool replaceCurrent(const QTextDocument &document, QTextCursor &cursor, const QString &text, const QString &with,
                    const FindOptions &options);
// Replaces every match in one undo step; the number replaced.
int replaceAll(QTextDocument &document, const QString &text, const QString &with, const FindOptions &options);

// The font dialog's choice on the selection (or the word at the cursor).
void applyFont(QTextCursor &cursor, const QFont &font);

} // namespace kv::authoring
