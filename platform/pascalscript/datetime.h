#pragma once

#include <QDateTime>
#include <QString>

namespace kv::pascalscript {

// TDateTime: days since 30 December 1899, the fraction being the time of day.
double encodeDate(int y, int m, int d);            // throws EConvertError when invalid
double encodeTime(int h, int n, int s, int ms);    // throws EConvertError when invalid
void decodeDate(double dt, int &y, int &m, int &d);
void decodeTime(double dt, int &h, int &n, int &s, int &ms);
double fromQDateTime(const QDateTime &dt);
QDateTime toQDateTime(double dt);
int dayOfWeek(double dt); // 1 = Sunday .. 7 = Saturday

// Formats with the specifiers of FormatDateTime (d, dd, ddd, dddd, m, mm, mmm,
// mmmm, yy, yyyy, h, hh, n, nn, s, ss, z, zzz, am/pm, a/p, c, t, tt, ddddd,
// dddddd, quoted text).
QString formatDateTime(const QString &fmt, double dt);
QString dateToStr(double dt);     // yyyy-mm-dd
QString timeToStr(double dt);     // hh:nn:ss
QString dateTimeToStr(double dt); // date, and the time when it is not midnight
bool parseDateTime(const QString &s, double &out); // yyyy-mm-dd [hh:nn[:ss[.zzz]]] or hh:nn[:ss]

} // namespace kv::pascalscript
