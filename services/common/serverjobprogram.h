#pragma once

// The start shared by the job programs that work in the registry's server
// folder: find the folder (and open its database when asked), show the
// start-up error when that fails, and hand the body a frame that reports to
// that folder's scheduler. Escaping exceptions end the program as
// runJobProgram describes.

#include "crashreport.h"
#include "jobprogram.h"
#include "maindata.h"

#include <functional>

namespace kv::services {

struct ServerJobStart {
    TMainData::Database database = TMainData::Database::None;
    QString noServerMessage = NoServerRunMessage;
    CrashReport crashReport = CrashReport::None;
};

using ServerJobBody = std::function<int(TMainData &data, JobProgramFrame &frame)>;

int runServerJobProgram(Console &console, const ServerJobStart &start, const ServerJobBody &body);

} // namespace kv::services
