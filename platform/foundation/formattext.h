#pragma once

#include <QString>
#include <QVariantList>

namespace kv {

// printf-like formatting with the placeholders the stored message texts use:
// %s (text), %d (signed), %u (unsigned), %x (hex), %f (fixed, 2 digits unless a
// precision is given) and %%; each may carry "-", a width and ".precision"
// ("%.2d" pads a number with zeros to two digits). A placeholder without a
// matching argument, or of an unknown kind, is copied as it stands so that a
// broken message still shows its text.
//
// A width or precision above kFormatTextMaxField is read as that bound, so a
// stored text cannot ask for a billion digits or spaces.
QString formatText(const QString &format, const QVariantList &args);

inline constexpr int kFormatTextMaxField = 255;

// Empty when every width and precision in `format` is at most
// kFormatTextMaxField; otherwise what is too large, for an error message
// ("the precision 999999999 is larger than 255").
QString formatTextLimitProblem(const QString &format);

} // namespace kv
