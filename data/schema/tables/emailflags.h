#pragma once

// EMAILINBOX.FLAG packs the unread mark (bit 0) and a colour flag (bits 8 to
// 11) into one integer; TASKS.FLAG_ID holds the same colour numbers alone.

namespace kv::tables {

enum class FlagColour : int { None = 0, Red = 1, Yellow = 2, Green = 3, Cyan = 4, Blue = 5, Grey = 6, White = 7 };

inline constexpr int kEmailUnreadBit = 0x0001;
// What setting a colour keeps of the old value (it clears bits 8 to 11).
inline constexpr int kEmailColourKeepMask = 0xF0FF;

// The colour as grids show it: the value shifted right by 8.
constexpr int emailFlagColour(int flag) { return flag >> 8; }
constexpr bool emailFlagUnread(int flag) { return (flag & kEmailUnreadBit) != 0; }

// The new value after choosing a colour (FlagColour::None clears it).
constexpr int withEmailFlagColour(int flag, FlagColour colour)
{
    return (flag & kEmailColourKeepMask) | (int(colour) << 8);
}
constexpr int withEmailUnread(int flag, bool unread)
{
    return unread ? (flag | kEmailUnreadBit) : (flag & ~kEmailUnreadBit);
}

// The name of a colour flag as the menus show it; empty for None and for
// numbers outside 0 to 7.
const char *flagColourName(int colour);

} // namespace kv::tables
