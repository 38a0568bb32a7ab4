/*
 * Stores the refresh age and clock; the caching itself is header-only.
 */
#include "lookupcache.h"

namespace kv::inquiry {

LookupCache::LookupCache(int refreshSeconds, Clock clock) : m_refreshSeconds(refreshSeconds), m_clock(std::move(clock)) {}

} // namespace kv::inquiry
