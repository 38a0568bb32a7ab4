/*
 * Steps through the captures in one capture file and edits, deletes or exports the one shown. Each
 * operation that touches the capture file opens it, reads the directory lines or streams it needs,
 * and closes it before finishing. Navigation gathers everything in locals first and assigns the
 * members last, so an early return leaves the old state whole. Saving a JPEG works from the
 * picture already in memory and doesn't open the capture file.
 */
#include "screenviewer.h"

#include <capturefile/capturefile.h>
#include <prompter/prompter.h>

#include <QFileInfo>
#include <QImageWriter>

namespace kv::screenview {

using capture::CaptureFile;

namespace {

struct Shown {
    QImage picture;
    QString comment;
};

// Reads both streams of one capture. The number is the capture's own, taken from its directory
// line, not its index in the list. Either failure is returned before anything is shown.
Result<Shown> readEntry(const CaptureFile &file, int number)
{
    auto bitmap = file.bitmap(number);
    if (!bitmap)
        return bitmap.failure();
    auto comment = file.comment(number);
    if (!comment)
        return comment.failure();
    Shown shown;
    shown.picture = QImage::fromData(*bitmap, "BMP");
    shown.comment = *comment;
    return shown;
}

} // namespace

ScreenViewer::ScreenViewer(QString path, prompt::Prompter &prompter) : m_path(std::move(path)), m_prompter(prompter) {}

// The bounds check covers the -1 of an empty list as well as a position beyond the end, so the
// list is not indexed with either.
int ScreenViewer::currentNumber() const
{
    if (m_position < 0 || m_position >= m_list.size())
        return 0;
    return CaptureFile::numberOfLine(m_list[m_position]);
}

QString ScreenViewer::caption() const
{
    return viewerCaption() + QStringLiteral(" (Image %1 of %2)").arg(m_position + 1).arg(m_list.size());
}

// Works from the list as last read. Empty: all six are off. One capture at position 0: just edit
// is on, so the tool bar can't remove the last remaining capture. Three captures at position 1:
// all are on.
ButtonStates ScreenViewer::buttons() const
{
    ButtonStates b;
    const auto count = m_list.size();
    b.first = b.previous = count > 0 && m_position != 0;
    b.next = b.last = count >= 2 && m_position + 1 != count;
    b.edit = count > 0;
    b.remove = count > 1;
    return b;
}

Result<void> ScreenViewer::open()
{
    auto file = CaptureFile::open(m_path);
    if (!file)
        return file.failure();
    auto lines = (*file)->dirLines();
    if (!lines)
        return lines.failure();
    Shown shown;
    int position = -1;
    if (!lines->isEmpty()) {
        position = 0;
        auto entry = readEntry(**file, CaptureFile::numberOfLine(lines->first()));
        if (!entry)
            return entry.failure();
        shown = *entry;
    }
    if (auto closed = (*file)->close(); !closed)
        return closed;
    // Nothing from here on can fail. Keep every fallible step, the close included, above these
    // assignments, or an error would leave list and picture out of step.
    m_list = *lines;
    m_position = position;
    m_picture = shown.picture;
    m_comment = shown.comment;
    return {};
}

// The directory is read afresh, so `position` is tested against the new list, not m_list. At
// position 1, next() asks for 2, which may be a different capture than before if the file has
// changed.
Result<void> ScreenViewer::move(int position)
{
    auto file = CaptureFile::open(m_path);
    if (!file)
        return file.failure();
    auto lines = (*file)->dirLines();
    if (!lines)
        return lines.failure();
    std::optional<Shown> shown;
    if (position >= 0 && position < lines->size()) {
        auto entry = readEntry(**file, CaptureFile::numberOfLine(lines->at(position)));
        if (!entry)
            return entry.failure();
        shown = *entry;
    }
    if (auto closed = (*file)->close(); !closed)
        return closed;
    m_list = *lines;
    m_position = position;
    if (shown) {
        m_picture = shown->picture;
        m_comment = shown->comment;
    }
    return {};
}

// Needs the current length before it can name a position: five lines give move(4). The file is
// closed before move() opens it again, because opening is exclusive.
Result<void> ScreenViewer::last()
{
    auto file = CaptureFile::open(m_path);
    if (!file)
        return file.failure();
    auto lines = (*file)->dirLines();
    (void)(*file)->close();
    if (!lines)
        return lines.failure();
    return move(int(lines->size()) - 1);
}

Result<void> ScreenViewer::editComment(const QString &text)
{
    auto file = CaptureFile::open(m_path);
    if (!file)
        return file.failure();
    if (!m_list.isEmpty()) {
        if (auto written = (*file)->setComment(currentNumber(), text); !written)
            return written;
    }
    if (auto closed = (*file)->close(); !closed)
        return closed;
    // Passing the text through the same encoding and back shows the comment as the encoding keeps
    // it, without a second read of the file.
    m_comment = capture::decodeComment(capture::encodeComment(text));
    return {};
}

Result<void> ScreenViewer::deleteCurrent()
{
    const QString question = QStringLiteral("Are you sure you wish to delete the current screenshot?\r\n"
                                            "This operation can not be undone.");
    if (!m_prompter.confirm(viewerCaption(), question))
        return {};
    {
        // The block ends this file object's life before open() below opens the same path.
        auto file = CaptureFile::open(m_path);
        if (!file)
            return file.failure();
        if (!m_list.isEmpty()) {
            const int number = currentNumber();
            auto lines = (*file)->dirLines();
            if (!lines)
                return lines.failure();
            int at = m_position;
            // The file may have changed since m_list was read, so the index is trusted just when
            // its line still carries the same number. If number 7 was at index 2 but is now at
            // index 1, the search finds it there; if it is gone, `at` stays -1 and nothing is
            // removed.
            if (at >= lines->size() || CaptureFile::numberOfLine(lines->at(at)) != number) {
                at = -1;
                for (int i = 0; i < lines->size(); ++i)
                    if (CaptureFile::numberOfLine(lines->at(i)) == number) {
                        at = i;
                        break;
                    }
            }
            if (at >= 0) {
                lines->removeAt(at);
                if (auto removed = (*file)->removeStreams(number); !removed)
                    return removed;
                if (auto written = (*file)->writeDir(*lines); !written)
                    return written;
            }
        }
        if (auto closed = (*file)->close(); !closed)
            return closed;
    }
    return open();
}

Result<void> ScreenViewer::exportJpeg(const QString &fileName) const
{
    QImageWriter writer(fileName, "JPEG");
    if (!writer.write(m_picture))
        return makeError(QStringLiteral("Unable to write %1: %2").arg(fileName, writer.errorString()));
    return {};
}

Result<void> ScreenViewer::saveAs()
{
    const auto chosen = m_prompter.saveFileName(QStringLiteral("Save As"), QString(), QStringLiteral("Jpeg Files (*.JPG)"));
    if (!chosen)
        return {};
    // The default extension, as the dialog gives it where the user typed none.
    QString fileName = *chosen;
    // "shot" becomes "shot.JPG", while "shot.jpeg" is kept as typed.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".JPG");
    return exportJpeg(fileName);
}

} // namespace kv::screenview
