#pragma once

// KV_CHECK(cond): for "cannot happen" states. In a release run it logs the place
// and evaluates to false so the caller takes its safe fallback; when the
// environment variable KV_STRICT_ASSERT is set (tests, CI) it aborts.
//   if (!KV_CHECK(index >= 0)) return {};
#define KV_CHECK(cond) ((cond) ? true : (::kv::softAssertFailed(#cond, __FILE__, __LINE__), false))

namespace kv {
void softAssertFailed(const char *condition, const char *file, int line);
}
