/*
 * Runs a job's body and turns its failures into an exit code and a report. Exceptions are caught
 * in runJobProgram and reported by writeBugReport with ordinary Qt code. Fatal signals go to
 * crashHandler, which relies on the path and heading that installCrashHandler stored beforehand.
 * Both append to the same file, each report starting with "---".
 */
#include "crashreport.h"

#include <core/atomicfile.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace kv::services {

namespace {

// Prepared before any crash, so the signal handler only calls
// async-signal-safe functions.
char g_reportPath[4096];
char g_reportHead[512];

// Goes on after a partial write, and gives up quietly on an error, since a crashing program has
// nowhere to report it.
void writeAll(int fd, const char *text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// After the report the default action is restored and the signal raised again, so the process
// still ends by that signal and its parent can see which one.
extern "C" void crashHandler(int signal)
{
    // Appending keeps earlier reports, and O_NOFOLLOW refuses a link at the report's name.
    const int fd = ::open(g_reportPath, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
        writeAll(fd, g_reportHead);
        writeAll(fd, "Fatal signal: ");
        writeAll(fd, sigdescr_np(signal) ? sigdescr_np(signal) : "unknown");
        writeAll(fd, "\nStack:\n");
        void *frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        writeAll(fd, "\n");
        ::close(fd);
    }
    // Written straight to the descriptor, because stdio may not be used in a signal handler.
    writeAll(STDOUT_FILENO, "Fatal error: the program crashed; a report was written.\n");
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void installCrashHandler(const QString &reportPath)
{
    const QByteArray path = QFile::encodeName(reportPath);
    std::snprintf(g_reportPath, sizeof(g_reportPath), "%s", path.constData());
    const QByteArray head = QStringLiteral("Program: %1\nProcess: %2\n")
                                .arg(QFileInfo(QFile::decodeName(QByteArray(program_invocation_name))).fileName())
                                .arg(::getpid())
                                .toUtf8();
    std::snprintf(g_reportHead, sizeof(g_reportHead), "---\n%s", head.constData());
    // Load the unwinder now: backtrace() may allocate on its first call.
    void *warm[1];
    ::backtrace(warm, 1);
    // SIGABRT is included so that std::terminate and failed assertions, which end in abort, leave
    // a report too.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        ::signal(sig, crashHandler);
}

} // namespace

QString programFolder()
{
    // The link names the executable itself, however the program was started; if it cannot be read,
    // the current folder is used.
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return exe.isEmpty() ? QStringLiteral(".") : QFileInfo(exe).absolutePath();
}

QString bugReportPath() { return programFolder() + QStringLiteral("/bugreport.txt"); }

void writeBugReport(const QString &path, const QString &message)
{
    // The three values are filled in by one arg call, so a "%1" inside the message is not taken
    // for a placeholder.
    QString text = QStringLiteral("---\nProgram: %1\nTime: %2\nError: %3\nStack:\n")
                       .arg(QFileInfo(QFile::decodeName(QByteArray(program_invocation_name))).fileName(),
                            QDateTime::currentDateTime().toString(Qt::ISODateWithMs), message);
    void *frames[64];
    const int count = ::backtrace(frames, 64);
    if (char **symbols = ::backtrace_symbols(frames, count)) {
        for (int i = 0; i < count; ++i)
            text += QString::fromLocal8Bit(symbols[i]) + QLatin1Char('\n');
        // backtrace_symbols returns one allocated block holding the strings as well, so only the
        // array is freed. If it returns null, the report is written without a stack.
        std::free(symbols);
    }
    (void)appendToFile(path, text.toUtf8(), 0644);
}

int runJobProgram(Console &console, const std::function<int()> &body, CrashReport report, const QString &reportPath)
{
    // Installed before the body runs, so a crash anywhere in it is covered. With CrashReport::None
    // the signals keep their present handling.
    if (report == CrashReport::BugReportFile)
        installCrashHandler(reportPath);
    QString failure;
    try {
        return body();
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("Unknown exception");
    }
    console.writeLine(failure, ConsoleColour::LightRed);
    // When the output is not a terminal the line may still be held, so it is written out before
    // the report is attempted.
    console.flush();
    if (report == CrashReport::BugReportFile)
        writeBugReport(reportPath, failure);
    return 1;
}

} // namespace kv::services
