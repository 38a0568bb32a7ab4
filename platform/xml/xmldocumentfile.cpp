/*
 * Reading decodes a file's bytes in memory, testing for marks before guessing; writing encodes the
 * whole text first, then hands the bytes to the atomic writer.
 */
#include "xmldocumentfile.h"

#include <core/atomicfile.h>
#include <ini/windows1252.h>

#include <QFile>
#include <QStringDecoder>

namespace {

QString decodeUtf16(const QByteArray &bytes, QStringConverter::Encoding encoding)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes.mid(2));
}

} // namespace

QString DecodeXMLDocumentText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return decodeUtf16(bytes, QStringConverter::Utf16LE);
    if (bytes.startsWith("\xFE\xFF"))
        return decodeUtf16(bytes, QStringConverter::Utf16BE);
    // Stateless makes a sequence cut off at the end an error too, so a final lone E9 byte falls
    // through to Windows-1252.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // Keep the QString type: decode() converts only on assignment, and hasError() depends on that
    // having happened.
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return kv::text::fromWindows1252(bytes);
}

kv::Result<QString> ReadXMLDocumentText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return kv::makeError(QStringLiteral("Cannot read %1: %2").arg(path, f.errorString()));
    return DecodeXMLDocumentText(f.readAll());
}

kv::Result<void> WriteXMLDocumentText(const QString &path, const QString &text)
{
    // Empty text still gives a three-byte file, which reads back as empty.
    return kv::writeFileAtomically(path, QByteArray("\xEF\xBB\xBF") + text.toUtf8());
}
