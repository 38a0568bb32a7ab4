#pragma once
// Filling the publisher's HTML template files and making the texts that go
// into them safe: every tip id and description is escaped for the HTML or
// script it goes into, and a tip id becomes a file name only after cleaning.
#include <QHash>
#include <QString>

namespace kv::tippublisher {

// Replaces every "<#NAME ...>" tag of `text` (names without regard to case) by
// its value; unknown tags become nothing. Values are inserted as they are and
// never scanned again.
QString fillTemplate(const QString &text, const QHash<QString, QString> &values);

// Fills the "%s" of a format one after another ("%%" is one "%"); missing
// arguments give nothing.
QString formatString(const QString &format, const QStringList &arguments);

QString htmlEscape(const QString &text);
// A double-quoted script string literal that is also safe inside a <script>
// element ("<", ">", "&" and the line separators written as \u escapes).
QString scriptString(const QString &text);

// The page file name of a tip, without ".htm": letters, digits, "-" and "_"
// kept, anything else (path separators, dots, markup) turned into "_".
QString tipFileName(const QString &tipId);
// The file name of an attachment path (Windows or local separators), cleaned
// so that it never leaves the attachment folder.
QString attachmentFileName(const QString &path);

} // namespace kv::tippublisher
