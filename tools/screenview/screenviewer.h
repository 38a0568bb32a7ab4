#pragma once

#include <core/result.h>

#include <QImage>
#include <QString>
#include <QStringList>

namespace kv::prompt {
class Prompter;
}

namespace kv::screenview {

// Which tool-bar buttons act.
struct ButtonStates {
    bool first = false;
    bool previous = false;
    bool next = false;
    bool last = false;
    bool edit = false;
    bool remove = false;
};

// The viewer's state and rules over one capture file: the capture list as
// "dir" last gave it, the position in it (-1 when empty), and the capture shown.
// The file is opened (exclusively) for each operation and closed again, so the
// capture tool can add captures between operations. An operation that fails
// leaves list, position and picture as they were and returns the reason.
class ScreenViewer {
public:
    ScreenViewer(QString path, prompt::Prompter &prompter);

    const QString &path() const { return m_path; }
    const QStringList &list() const { return m_list; }
    int position() const { return m_position; }
    const QImage &picture() const { return m_picture; }
    const QString &comment() const { return m_comment; }
    // The capture number at the position; 0 when none.
    int currentNumber() const;

    QString caption() const;
    ButtonStates buttons() const;

    // Open (also "First"), "Next", "Previous", "Last".
    Result<void> open();
    Result<void> next() { return move(m_position + 1); }
    Result<void> previous() { return move(m_position - 1); }
    Result<void> last();
    // Stores `text` as the current capture's comment (after the dialog's OK).
    Result<void> editComment(const QString &text);
    // Asks, then removes the current capture and opens the file again; nothing
    // happens on No. "idx" is left alone, so numbers are never reused.
    Result<void> deleteCurrent();
    // Asks for a file and writes the picture there as a JPEG image.
    Result<void> saveAs();
    // Writes the picture to `fileName` as a JPEG image.
    Result<void> exportJpeg(const QString &fileName) const;

private:
    Result<void> move(int position);

    QString m_path;
    prompt::Prompter &m_prompter;
    QStringList m_list;
    int m_position = -1;
    QImage m_picture;
    QString m_comment;
};

inline QString viewerCaption() { return QStringLiteral("Quenlix Kelvaro Screen Capture Viewer"); }

} // namespace kv::screenview
