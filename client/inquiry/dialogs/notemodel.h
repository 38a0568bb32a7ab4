#pragma once

// The note dialog (TAddNoteFrm) without its window: what a caller asks for
// (caption, instructions, the update button's caption, the "Append to
// Inquiry Notes" option) and what it gets back after Update. Pasting turns
// HTML on the clipboard into plain text.

#include <QString>

#include <functional>
#include <optional>

namespace kv::inquiry {

// Plain text of an HTML fragment: line breaks and tags dropped, runs of
// blanks before blanks, breaks and tags dropped, then the common entities
// decoded (tags go first, so "&lt;b&gt;" stays as the text "<b>").
QString PlainTextFromHtml(const QString &text);

struct NoteRequest {
    QString caption = QStringLiteral("Add Note");
    QString instructions = defaultInstructions();
    bool showInstructions = false;
    QString updateCaption = QStringLiteral("&Update");
    bool showAppendOption = false; // ShowAppendOption
    QString text;                  // the memo's first text

    static QString defaultInstructions();
};

struct NoteResult {
    QString text;
    bool appendToLinked = false; // only meaningful when the option was shown
};

// Shows the note dialog modally; nullopt when it was cancelled.
using NoteAsker = std::function<std::optional<NoteResult>(const NoteRequest &)>;

// Ctrl+V in the memo: the text that replaces the selection, or nullopt when
// the clipboard holds no text (nothing happens). The caller empties the
// clipboard after using it.
std::optional<QString> notePasteText(const QString &clipboardText);

} // namespace kv::inquiry
