#pragma once

#include <prompter/scriptedprompter.h>

#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

#include <ostream>

class QWidget;

// Readable QString values in test failures.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '{';
    for (const QString &text : list)
        *os << " \"" << text.toStdString() << '"';
    *os << " }";
}

namespace kvtest {

// The text of the last question or message a scripted prompter was given; empty when none.
inline QString lastText(const kv::prompt::ScriptedPrompter &prompter)
{
    const QStringList texts = prompter.texts();
    return texts.isEmpty() ? QString() : texts.last();
}

// The one QApplication of a test program (offscreen under CTest).
void ensureApplication();

// A compound file as an independent reader (Debian's python3-olefile) lists
// it: stream name -> "<size>|<sha256 hex>". Empty map with `error` set when
// the reader fails or the file is no compound file.
QMap<QString, QString> olefileStreams(const QString &path, QString *error = nullptr);
// "<size>|<sha256 hex>" of bytes, as olefileStreams gives it.
QString streamDigest(const QByteArray &bytes);

// A picture of `size` filled with `colour`, a different mark in each corner.
QImage testPicture(QSize size, QColor colour);

// Writes `<build>/gallery/<program>.<className>.png` of the window.
void writeGallery(QWidget *window, const QString &program, const QString &className);

} // namespace kvtest
