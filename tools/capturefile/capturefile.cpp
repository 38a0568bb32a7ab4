/*
 * Keeps numbered screenshots and their comments as streams in one compound file.
 * CaptureFile::open() hands out an object holding the root storage, the stream methods go through
 * readStream() and writeStream() on it, and close() commits the lot and drops the root, so close()
 * comes last. addCapture() ties the streams together: it takes the next number from "idx", stores
 * the picture and comment under it, then updates "idx" and "dir". Around that,
 * reserveSessionFile() claims a new file name before a session and removeWhenEmpty() deletes the
 * file afterwards when nothing was captured.
 */
#include "capturefile.h"

#include <docfile/docfile.h>
#include <foundation/ansitext.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>
#include <QtEndian>

namespace kv::capture {

namespace {

// The same bits as kNewMode; the call decides the meaning. Passed to an opening call they need an
// existing element, passed to a creating call they make a new one.
constexpr std::uint32_t kOpenMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
// STGM_CREATE replaces an element of the same name, so this mode is for streams written anew and
// for a file already found to be absent.
constexpr std::uint32_t kCreateMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr std::uint32_t kNewMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE; // create; fails when it exists

const QString kIdx = QStringLiteral("idx");
const QString kDir = QStringLiteral("dir");

// A sharing violation gets its own text, since the user can cure it by closing the other program;
// other codes get the general text.
Error openFailure(HRESULT hr, const QString &path)
{
    if (hr == STG_E_SHAREVIOLATION)
        return makeError(QStringLiteral("The screenshot file is currently opened by another user/process. (%1)").arg(path));
    return makeError(DocFileErrorText(hr, path));
}

QStringList splitLines(const QString &text)
{
    // split() would turn an empty text into one empty line, and an empty comment would then be
    // stored as a line break.
    if (text.isEmpty())
        return {};
    // CR LF is tried first so that it counts as one break, not two.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    // "a\r\nb\r\n" splits into "a", "b" and "", and the last is dropped. Only one empty line goes:
    // "a\n\n" still gives "a" and "".
    QStringList lines = text.split(lineEnd);
    // A text ending in a line break has no further (empty) line.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray joinLines(const QStringList &lines)
{
    // An empty list gives no bytes at all, which splitLines() turns back into an empty list.
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += toAnsi(line) + "\r\n";
    return bytes;
}

} // namespace

QString bitmapStreamName(int number) { return QStringLiteral("bitmap") + QString::number(number); }
QString descrStreamName(int number) { return QStringLiteral("descr") + QString::number(number); }

QByteArray encodeComment(const QString &text) { return joinLines(splitLines(text)); }

QString decodeComment(const QByteArray &bytes) { return splitLines(fromAnsi(bytes)).join(QLatin1Char('\n')); }

QByteArray bitmapFile(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "BMP");
    // An empty array stands for failure here, as a written BMP has at least its header.
    if (image.isNull() || !writer.write(image))
        return {};
    return bytes;
}

// ---- CaptureFile ----------------------------------------------------------------

CaptureFile::CaptureFile(QString path, std::unique_ptr<TDocFileStorage> root)
    : m_path(std::move(path)), m_root(std::move(root))
{
}

CaptureFile::~CaptureFile() = default;

Result<std::unique_ptr<CaptureFile>> CaptureFile::open(const QString &path, Mode mode)
{
    IStoragePtr storage;
    HRESULT hr = OpenDocFileEx(path, kOpenMode, false, &storage);
    // Only a missing file leads to creation. On another failure, such as a sharing violation,
    // kCreateMode must not be tried, because it would replace a file that exists.
    if (hr < 0 && mode == Mode::OpenOrCreate && hr == STG_E_FILENOTFOUND)
        hr = OpenDocFileEx(path, kCreateMode, true, &storage);
    if (hr < 0)
        return openFailure(hr, path);
    return std::unique_ptr<CaptureFile>(new CaptureFile(path, std::make_unique<TDocFileStorage>(std::move(storage))));
}

Result<QByteArray> CaptureFile::readStream(const QString &name) const
{
    auto stream = m_root->OpenStream(name, kOpenMode);
    if (!stream)
        return makeError(QStringLiteral("Stream %1 of %2: %3").arg(name, m_path, m_root->sLastError()));
    // ReadString() reads from the current position, so the position is set to the start first.
    stream->Seek(0, TSeekOrigin::soBeginning);
    return stream->ReadString();
}

Result<void> CaptureFile::writeStream(const QString &name, const QByteArray &bytes)
{
    // Replaced whole, as the format's writers create each stream anew.
    auto stream = m_root->CreateStream(name, kCreateMode);
    if (!stream)
        return makeError(QStringLiteral("Stream %1 of %2: %3").arg(name, m_path, m_root->sLastError()));
    // A short write counts as a failure, and the reason is then held by the stream, not by the
    // root.
    if (stream->WriteString(bytes) != bytes.size())
        return makeError(QStringLiteral("Stream %1 of %2: %3").arg(name, m_path, stream->sLastError()));
    return {};
}

// A failed open of whatever kind counts as no "dir". The stream opened for the test is released on
// return, before dirLines() opens it again.
bool CaptureFile::hasDir() const { return m_root->OpenStream(kDir, kOpenMode) != nullptr; }

Result<QStringList> CaptureFile::dirLines() const
{
    if (!hasDir())
        return QStringList();
    auto bytes = readStream(kDir);
    if (!bytes)
        return bytes.failure();
    return splitLines(fromAnsi(*bytes));
}

// "12=abc" and " 12 " both give 12; text that is no number gives 0.
int CaptureFile::numberOfLine(const QString &line) { return line.section(QLatin1Char('='), 0, 0).trimmed().toInt(); }

Result<void> CaptureFile::writeDir(const QStringList &lines) { return writeStream(kDir, joinLines(lines)); }

int CaptureFile::lastNumber() const
{
    // Without a usable "idx" the result is 0, so the first capture gets number 1. Only the first
    // four bytes count: 05 01 00 00 is 5 + 256 = 261.
    auto bytes = readStream(kIdx);
    if (!bytes || bytes->size() < 4)
        return 0;
    return qFromLittleEndian<qint32>(bytes->constData());
}

Result<int> CaptureFile::addCapture(const QByteArray &bitmapFileBytes, const QString &comment)
{
    // With 7 in "idx" and "3", "7" in "dir", this call writes "bitmap8" and "descr8", sets "idx"
    // to 8 and leaves "3", "7", "8" in "dir". "dir" comes last, so a step that fails earlier
    // leaves no line pointing at an incomplete capture.
    const int number = lastNumber() + 1;
    // A new number never names streams already there: "idx" only grows.
    auto bitmapStream = m_root->CreateStream(bitmapStreamName(number), kNewMode);
    if (!bitmapStream)
        return makeError(QStringLiteral("Stream %1 of %2: %3")
                                            .arg(bitmapStreamName(number), m_path, m_root->sLastError()));
    if (bitmapStream->WriteString(bitmapFileBytes) != bitmapFileBytes.size())
        return makeError(QStringLiteral("Stream %1 of %2: %3")
                                            .arg(bitmapStreamName(number), m_path, bitmapStream->sLastError()));
    // Releases the bitmap stream before the next ones are created, so one stream is open at a
    // time.
    bitmapStream.reset();
    if (auto written = writeStream(descrStreamName(number), encodeComment(comment)); !written)
        return written.failure();
    // Exactly four bytes in fixed byte order, whatever the machine's own order, to match
    // lastNumber().
    QByteArray idx(4, '\0');
    qToLittleEndian<qint32>(number, idx.data());
    if (auto written = writeStream(kIdx, idx); !written)
        return written.failure();
    auto lines = dirLines();
    if (!lines)
        return lines.failure();
    lines->append(QString::number(number));
    if (auto written = writeDir(*lines); !written)
        return written.failure();
    return number;
}

Result<QByteArray> CaptureFile::bitmap(int number) const { return readStream(bitmapStreamName(number)); }

Result<QString> CaptureFile::comment(int number) const
{
    auto bytes = readStream(descrStreamName(number));
    if (!bytes)
        return bytes.failure();
    return decodeComment(*bytes);
}

Result<void> CaptureFile::setComment(int number, const QString &text)
{
    return writeStream(descrStreamName(number), encodeComment(text));
}

Result<void> CaptureFile::removeStreams(int number)
{
    for (const QString &name : {bitmapStreamName(number), descrStreamName(number)}) {
        // A stream that isn't there is skipped, so a half-present capture can be removed too. The
        // first deletion that fails ends the loop, leaving the later stream in place.
        if (m_root->OpenStream(name, kOpenMode) && !m_root->DeleteElement(name))
            return makeError(QStringLiteral("Stream %1 of %2: %3").arg(name, m_path, m_root->sLastError()));
    }
    return {};
}

Result<void> CaptureFile::close()
{
    // A second close() succeeds and does nothing. The other stream methods use m_root without this
    // test, so they must not be called after close().
    if (!m_root)
        return {};
    const bool committed = m_root->Commit();
    // The error text belongs to the root and must be copied before reset() destroys it. The root
    // goes even when the commit failed, so close() can't be retried.
    const QString why = m_root->sLastError();
    m_root.reset();
    if (!committed)
        return makeError(QStringLiteral("Unable to write %1: %2").arg(m_path, why));
    return {};
}

// ---- sessions -------------------------------------------------------------------

Result<SessionFile> reserveSessionFile(const QString &linksFolder, const QString &inquiry)
{
    const QString folder = QDir(linksFolder).absolutePath();
    // Takes the lowest free number, so gaps are filled: with -1 and -3 present the new file is -2.
    // The search ends after 99999.
    for (int n = 1; n < 100000; ++n) {
        const QString path = folder + QLatin1Char('/') + inquiry + QLatin1Char('-') + QString::number(n) +
                             QStringLiteral(".ksc");
        // Merely saves a creation attempt; the exclusive creation below decides who gets the name.
        if (QFileInfo::exists(path))
            continue;
        IStoragePtr storage;
        const HRESULT hr = OpenDocFileEx(path, kNewMode, true, &storage);
        if (hr == STG_E_FILEALREADYEXISTS)
            continue; // another program took the name meanwhile
        if (hr < 0)
            return openFailure(hr, path);
        // The exclusive hold must end here, or the caller could not open the file by its path.
        storage.reset();
        return SessionFile{path, n};
    }
    return makeError(QStringLiteral("No free capture file name for %1 in %2.").arg(inquiry, folder));
}

bool removeWhenEmpty(const QString &path)
{
    auto file = CaptureFile::open(path);
    if (!file)
        return false;
    // Asked before close(), which drops the root. The file is closed before QFile::remove()
    // because Windows refuses to delete a file that is held open.
    const bool empty = !(*file)->hasDir();
    (void)(*file)->close();
    return empty && QFile::remove(path);
}

} // namespace kv::capture
