/*
 * Keeps one set of format settings for the process behind a mutex, taking the system's on the
 * first read if none was set before.
 */
#include "localesettings.h"

#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace kv {

namespace {

QMutex &settingsMutex()
{
    static QMutex mutex;
    return mutex;
}

std::optional<FormatSettings> &storedSettings()
{
    static std::optional<FormatSettings> settings;
    return settings;
}

} // namespace

FormatSettings CurrentFormatSettings()
{
    QMutexLocker lock(&settingsMutex());
    if (!storedSettings())
        storedSettings() = FormatSettings::system();
    // Copied while the lock is held, so a later change cannot touch a caller's values.
    return *storedSettings();
}

void SetCurrentFormatSettings(const FormatSettings &settings)
{
    QMutexLocker lock(&settingsMutex());
    storedSettings() = settings;
}

} // namespace kv
