#pragma once

#include <core/result.h>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

class TDocFileStorage;

namespace kv::capture {

// One capture file: a compound file whose root holds
//   "idx"       4 bytes, little-endian int32: the highest capture number used so
//               far (absent before the first capture); numbers are never reused;
//   "bitmap"+n  capture n as a whole BMP file;
//   "descr"+n   its comment in the ANSI code page, every line ended by CR LF;
//   "dir"       the captures present, one number a line (CR LF), in the order
//               taken; a reader takes the part of a line before its first "=".
// A file without "dir" holds no capture.
//
// An object holds the file open exclusively (no other program, neither the
// capture tool nor the viewer, can open it meanwhile); changes are kept in
// memory and written back whole by close(), which replaces the file through a
// temporary file, so a failure leaves the previous file as it was.
class CaptureFile {
public:
    enum class Mode { OpenExisting, OpenOrCreate };

    // Fails when another program has the file open ("The screenshot file is
    // currently opened by another user/process."), when it does not exist
    // (OpenExisting) or is no compound file, with the reason.
    static Result<std::unique_ptr<CaptureFile>> open(const QString &path, Mode mode = Mode::OpenExisting);
    ~CaptureFile();

    const QString &path() const { return m_path; }

    bool hasDir() const;
    // The lines of "dir"; empty when it is missing.
    Result<QStringList> dirLines() const;
    // The capture number of a "dir" line: its part before the first "=".
    static int numberOfLine(const QString &line);
    // "dir" replaced by these lines.
    Result<void> writeDir(const QStringList &lines);
    // The number in "idx"; 0 when it is missing or unreadable.
    int lastNumber() const;

    // Stores a capture under the next number and lists it in "dir"; the number.
    Result<int> addCapture(const QByteArray &bitmapFile, const QString &comment);
    Result<QByteArray> bitmap(int number) const;
    Result<QString> comment(int number) const;
    // "descr"+n replaced by the lines of `text`.
    Result<void> setComment(int number, const QString &text);
    // Removes "bitmap"+n and "descr"+n (what exists of them); "dir" and "idx" are the caller's.
    Result<void> removeStreams(int number);

    // Writes the file back and closes it; the object is then spent.
    Result<void> close();

private:
    CaptureFile(QString path, std::unique_ptr<TDocFileStorage> root);
    Result<QByteArray> readStream(const QString &name) const;
    Result<void> writeStream(const QString &name, const QByteArray &bytes);

    QString m_path;
    std::unique_ptr<TDocFileStorage> m_root;
};

// Stream names.
QString bitmapStreamName(int number);
QString descrStreamName(int number);

// A comment as stored: its lines (split at CR LF, CR or LF) in the ANSI code
// page, each followed by CR LF, the last included. Reading gives the lines
// joined by "\n".
QByteArray encodeComment(const QString &text);
QString decodeComment(const QByteArray &bytes);

// A whole BMP file of the picture; an empty array when it cannot be encoded.
QByteArray bitmapFile(const QImage &image);

// The capture file of a new session: the first "<inquiry>-<n>.ksc" (n = 1, 2,
// ...) in `linksFolder` that does not exist, created exclusively at once and
// closed, so that another program cannot take the same name.
struct SessionFile {
    QString path;
    int number = 0;
};
Result<SessionFile> reserveSessionFile(const QString &linksFolder, const QString &inquiry);

// Ends a session's file: removes it when it holds no "dir". A file that cannot
// be opened stays where it is. True when the file was removed.
bool removeWhenEmpty(const QString &path);

} // namespace kv::capture
