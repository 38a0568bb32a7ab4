#pragma once
// The editor's commands on its document, without widgets: list levels,
// hyperlinks, table borders and cells, find and replace, and fonts. The
// window hands in its cursor; each command changes the document through it
// as one undo step.
#include <QFont>
#include <QList>
#include <QRectF>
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
// "Increase Indent" (+1) and "Decrease Indent" (-1): list paragraphs change
// their level as above; other paragraphs move by one indent step (never
// below the margin).
void changeIndent(QTextCursor &cursor, int delta);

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

// A new table of `rows` by `columns` at the cursor; the cursor moves into its
// first cell, so typing goes into the table.
void insertTable(QTextCursor &cursor, int rows = 2, int columns = 2);
// The Table menu's commands on the table at the cursor (rows and columns
// go in after the cursor's cell; merging takes the selected cells); false
// when the cursor is in no table or there is nothing to do.
enum class TableCommand { InsertRow, InsertColumn, DeleteRow, DeleteColumn, MergeCells, SplitCell };
bool applyTableCommand(QTextCursor &cursor, TableCommand command);

// The cells of the tables drawn without borders, in document coordinates as
// laid out, so an editor can show their grid lines while one edits them
// ("Show Invisible Gridlines"); nothing of it is written into the document.
QList<QRectF> invisibleGridCells(QTextDocument &document);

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
