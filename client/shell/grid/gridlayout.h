#pragma once

// Column layout lines of a grid: FIELD=Caption;Width;Render;Visible;Position.
// Other programs read and write these texts (stored defaults in
// GLOBALSETTINGS, named layouts of the queue), so parsing and writing keep
// every token exactly as it came.

#include <QString>
#include <QStringList>

#include <vector>

namespace kv::grid {

struct TGridLayoutLine {
    QString field;    // text before the first "="
    QString caption;  // token 1, with any "!" part
    QString width;    // token 2 as written
    QString render;   // token 3 as written
    QString visible;  // token 4 as written
    QString position; // token 5 as written

    // Token 1 before "!": the caption of the Add Column menu item.
    QString menuCaption() const;
    // Header text: empty when the caption has a "!" part.
    QString headerText() const;
    // A caption with a "!" part has a fixed width of 25 and cannot be resized.
    bool fixedHeader() const;
    // Header image n of "Text!IMGn" (-1 when n is not a number); -2 when the
    // caption asks for no header image.
    int headerImage() const;
    // Width in pixels: 25 when the token is not a number, and for fixed headers.
    int pixelWidth() const;
    bool isVisible() const { return visible == QLatin1String("1"); }
    // The render kind before "[", lower-cased, and its arguments.
    QString renderKind() const;
    QStringList renderArgs() const;
    // The integer of the Position token; false when empty or not a number.
    bool positionValue(int *out) const;

    // FIELD=Caption;Width;Render;Visible;Position (further tokens dropped).
    QString toText() const;
};

// Splits one line: FIELD up to the first "=", the rest up to a second "="
// cut at ";" (a missing token reads as empty).
TGridLayoutLine parseLayoutLine(const QString &line);

// A layout text: lines separated by CR LF (LF or CR alone are accepted); a
// final line break ends the last line and starts no empty one.
std::vector<TGridLayoutLine> parseLayoutText(const QString &text);
QStringList splitLayoutText(const QString &text);

// Resource strings keep a layout in one line with TAB between the lines.
QString tabbedLayoutToText(const QString &tabbed);

// The lines joined by CR LF, each line ending with CR LF.
QString joinLayoutLines(const std::vector<TGridLayoutLine> &lines);

// Header column state that writing a layout back needs.
struct TGridHeaderState {
    int tag;      // line index
    int width;    // current width
    int position; // current display position
};

// Rewrites the lines as the layout is written back: every line hidden with its
// own caption, width, render and position tokens, then each header column's
// line visible with its current width and display position.
void rewriteLayout(std::vector<TGridLayoutLine> &lines, const std::vector<TGridHeaderState> &columns);

// Line indexes of the header columns that applying a layout makes, in the
// order they are created: keyed by Position as "%4.4d" (9999 when empty or not
// a number), a later line with the same key replacing the earlier one, keys
// sorted as text.
std::vector<int> appliedColumnOrder(const std::vector<TGridLayoutLine> &lines);

} // namespace kv::grid
