#pragma once

// TASKS.SYSFLAG bits.

namespace kv::tables {

// Set when the task's owner differs from the user who last saved or assigned it.
inline constexpr int kTaskOwnerChangedBit = 0x8000;

constexpr bool taskOwnerChanged(int sysFlag) { return (sysFlag & kTaskOwnerChangedBit) != 0; }
constexpr int withTaskOwnerChanged(int sysFlag, bool changed)
{
    return changed ? (sysFlag | kTaskOwnerChangedBit) : (sysFlag & ~kTaskOwnerChangedBit);
}

// TASKS.PROGRESS runs from 0 to 100 in steps of 10.
inline constexpr int kTaskProgressStep = 10;

} // namespace kv::tables
