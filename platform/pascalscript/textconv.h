#pragma once

#include "value.h"

#include <QString>

#include <vector>

namespace kv::pascalscript {

// Number text the way the script routines read and write it (invariant
// format: '.' as the decimal separator).
qint64 parseInteger(const QString &s, bool *ok); // decimal, optional sign, $hex
double parseFloat(const QString &s, bool *ok);
QString formatFloatGeneral(double d); // FloatToStr: 15 significant digits
QString formatFloatPattern(const QString &pattern, double d); // FormatFloat

// Format(fmt, [args]); throws EConvertError on a bad format or argument.
QString formatString(const QString &fmt, const std::vector<Value> &args);

} // namespace kv::pascalscript
