/*
 * Looks up a colour's menu name in a table indexed in FlagColour's order.
 */
#include "emailflags.h"

namespace kv::tables {

const char *flagColourName(int colour)
{
    static const char *const names[] = {"", "Red", "Yellow", "Green", "Cyan", "Blue", "Grey", "White"};
    return colour >= 0 && colour < 8 ? names[colour] : "";
}

} // namespace kv::tables
