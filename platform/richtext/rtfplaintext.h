#pragma once

#include <QByteArrayView>
#include <QString>

namespace kv::richtext {

// The text of an RTF document for searching and previews, read straight from
// the RTF without building a document: paragraphs and rows end with "\n",
// tabs and cells give "\t", \line gives "\n". Skips the header tables,
// pictures, field instructions and every unknown \* group. Input that is not
// RTF is returned as it is (decoded as Windows-1252). `maxChars` > 0 stops
// after that many characters (a preview needs only its first lines).
QString rtfToPlainText(QByteArrayView rtf, qsizetype maxChars = 0);

} // namespace kv::richtext
