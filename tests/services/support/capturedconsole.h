#pragma once

#include <services/common/console.h>

#include <QString>

#include <cstdio>

namespace kvtest {

// A job program's console whose output the test reads back (no colours).
struct CapturedConsole {
    CapturedConsole();
    ~CapturedConsole();
    CapturedConsole(const CapturedConsole &) = delete;
    CapturedConsole &operator=(const CapturedConsole &) = delete;

    // Everything written so far.
    QString text();

    std::FILE *file;
    kv::services::Console console;
};

} // namespace kvtest
