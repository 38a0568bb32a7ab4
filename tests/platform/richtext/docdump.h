#pragma once

#include <QString>
#include <QStringList>

class QTextDocument;

namespace kvtest {

// A readable description of a document's text and of the formatting a reader
// or writer must keep: one line per block ("[table r,c]" for cells) with its
// paragraph properties, then one line per run of equally formatted text.
// Two documents that look the same give the same lines.
QStringList dumpDocument(const QTextDocument &document);

} // namespace kvtest
