/*
 * Warns before it aborts, so a strict run also logs the failed condition and its place.
 */
#include "softassert.h"

#include <QtGlobal>

#include <cstdlib>

namespace kv {

void softAssertFailed(const char *condition, const char *file, int line)
{
    qWarning("SOFT ASSERT: \"%s\" in %s:%d", condition, file, line);
    if (qEnvironmentVariableIsSet("KV_STRICT_ASSERT"))
        std::abort();
}

} // namespace kv
