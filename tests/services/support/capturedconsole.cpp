/*
 * Runs a console over an anonymous temporary file, so a test can read its output back as text.
 */
#include "capturedconsole.h"

#include <QByteArray>

namespace kvtest {

CapturedConsole::CapturedConsole() : file(std::tmpfile()), console(file, false) {}

CapturedConsole::~CapturedConsole() { std::fclose(file); }

QString CapturedConsole::text()
{
    // Buffered output must reach the file before it is reread.
    std::fflush(file);
    std::rewind(file);
    QByteArray bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.append(buffer, qsizetype(n));
    return QString::fromUtf8(bytes);
}

} // namespace kvtest
