#pragma once

#include <QString>

namespace kv::status {

// The keys from which the site's file names are made. The search pages'
// script computes the same keys in the browser (searchforms.cpp).

// Digits of the number with "-" before the digit at position length(number)-5,
// then the first five ASCII letters or digits of the company, upper-cased;
// empty when either is empty. "12-3456" + "acme inc" -> "12-3456ACMEI".
QString inquiryKey(const QString &inquiryNumber, const QString &company);
// '@', '.', '/', '\', '?' and '*' replaced by '_' (index page names).
QString emailKey(const QString &address);
// '@' and '.' replaced by '_' (marker names, as the search script makes them).
QString markerEmailKey(const QString &address);
// Digits; a "1" before the first kept digit is dropped, a blank after more
// than seven digits ends the number, a leading "011" is dropped.
QString phoneKey(const QString &phone);
// Only '-', '_', digits and ASCII letters.
QString companyKey(const QString &company);

} // namespace kv::status
