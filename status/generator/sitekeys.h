#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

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

namespace kv::status {

// A key made fit for a file name and a link. A key of at most 100 ASCII
// letters, digits, '-', '_' and '+' stays as it is (the names above); any
// other key (a '/' or '#' in an address, non-Latin letters, 300 characters)
// gets its other characters turned into '_', is cut to 60 characters and
// ends with '~' and the eight hex digits of the FNV-1a hash of its UTF-16
// code units, so it is a short plain name and still differs from every other
// key. The search pages' script computes the same (searchforms.cpp).
QString fileSafeKey(const QString &key);

// Eight lower-case hex digits of the 32-bit FNV-1a hash of the text's UTF-16
// code units (the script's kvHash gives the same).
QString shortHash(const QString &text);

// The key of an inquiry's page. With a company it is inquiryKey (the number
// and the company's first letters, which the inquiry search computes);
// without one the number is followed by '~' and a hash of the contact and
// the number, so that private customers' pages never share one name.
QString inquiryPageKey(const QString &inquiryNumber, const QString &company, const QString &contactId);

// The index page file of each company of a run, by the company text as the
// company sort keeps it (trimmed and cut). Companies are grouped as the
// index pages group them: in the sort's byte order, neighbours equal
// ignoring case share one page named after the first. A group gets
// "index_contact_" + companyKey + ".htm" when no other group's name equals
// it ignoring case, otherwise that key + '~' + a hash of the group's
// company, so "Acme Inc" and "Acme, Inc." never share a page.
QHash<QString, QString> companyPageNames(const QStringList &companies);

// The key of each e-mail address of a run (as the e-mail sort keeps it),
// from which its index page and marker are named. Grouped as the index pages
// group addresses; a group gets fileSafeKey(markerEmailKey(address)) when no
// other group's key equals it ignoring case ("a.b@x.com" and "a@b.x.com"
// both give "a_b_x_com"), otherwise that key + '~' + shortHash of the
// address in lower case. The e-mail search tries the first form, then the
// second.
QHash<QString, QString> emailPageKeys(const QStringList &addresses);

} // namespace kv::status
