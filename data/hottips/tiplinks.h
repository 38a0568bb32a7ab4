#pragma once
// Links of hot tips (in a tip's text and its attachment lines) end up in web
// pages that browsers open, and in the client's viewers. A browser removes
// tabs and line breaks inside an address and control characters and blanks
// around it, and decodes character references in attributes, so
// "java<TAB>script:" and "&#106;avascript:" run as script. Links are therefore
// judged as a browser reads them: character references decoded, every
// control and white-space character removed, and the scheme then checked
// against an allow-list (http, https, ftp, ftps, mailto, news). A link
// without a scheme (relative, "#top", "page.htm") is safe.
#include <QString>

namespace kv::hottips {

// The link as a browser reads its scheme: character references decoded and
// every control and white-space character removed.
QString linkAsBrowserReadsIt(const QString &link);
// The link's scheme in lower case (empty: none, a relative address).
QString linkScheme(const QString &link);
// True for a relative link or one whose scheme is on the allow-list.
bool isSafeTipLink(const QString &link);
// True for a link with a scheme on the allow-list (not a relative one).
bool isAllowedWebLink(const QString &link);
// The HTML with every href, src, action and background attribute (in any
// quoting) whose link is not safe replaced by "#".
QString withSafeTipLinks(const QString &html);

} // namespace kv::hottips
