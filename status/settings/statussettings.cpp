/*
 * Helpers for finding, loading and saving the settings XML and for reading typed values from it.
 * The two list readers at the end go through loadXmlFile(), which passes on read and parse
 * failures, and then turn the elements directly under the root into entries in file order. The
 * attribute helpers accept a null element, so callers can pass on the result of a search without
 * testing it.
 */
#include "statussettings.h"

#include <core/atomicfile.h>
#include <foundation/ansitext.h>
#include <xml/xmldocumentfile.h>

#include <QDir>
#include <QFileInfo>

namespace kv::status {

// Finds a file or folder even if its name differs in case, which matters on file systems that tell
// case apart. The exact spelling wins; if nothing matches, the path as asked for is returned, so a
// later error names the expected file.
QString findInFolder(const QString &folder, const QString &name)
{
    QDir dir(folder);
    const QString spelled = dir.filePath(name);
    if (QFileInfo::exists(spelled))
        return spelled;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return spelled;
}

// Accepts only a name that stays inside its folder. The colon is refused because Windows uses it
// for drives and streams, and format characters because they are invisible or change the reading
// direction.
bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20
            || c.category() == QChar::Other_Format)
            return false;
    }
    // Two dots are refused anywhere, so "a..b" fails as well.
    return !name.contains(QLatin1String(".."));
}

Result<std::unique_ptr<TXMLParser>> loadXmlFile(const QString &path)
{
    auto text = ReadXMLDocumentText(path);
    if (!text)
        return text.failure();
    auto document = std::make_unique<TXMLParser>();
    // Parser messages do not depend on the path here, so it is put in front. Parse failures become
    // InvalidInput; read failures above keep their own kind.
    if (auto parsed = document->TryParse(*text); !parsed)
        return parsed.failure().reworded(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), parsed.error()))
            .as(ErrorKind::InvalidInput);
    return document;
}

Result<void> saveXmlFile(const TXMLParser &document, const QString &path)
{
    return WriteXMLDocumentText(path, document.XML());
}

int intAttribute(const TXMLElement *element, const QString &name, int fallback)
{
    if (!element)
        return fallback;
    const QString value = element->Attributes().Values(name).trimmed();
    bool ok = false;
    const int number = value.toInt(&ok);
    // The whole text must be a number: " 12 " gives 12, while "12px", an empty text or a value
    // beyond the int range gives the fallback.
    return ok ? number : fallback;
}

QString attribute(const TXMLElement *element, const QString &name)
{
    return element ? element->Attributes().Values(name) : QString();
}

// "True", "1" and "-1" count as true; "0", "yes" and an empty text do not.
bool isTrueText(const QString &value)
{
    const QString v = value.trimmed();
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok && n != 0;
}

// Base64 carries line breaks and markup characters through an XML attribute unchanged.
QString encodeHelpText(const QString &text)
{
    return QString::fromLatin1(toAnsi(text).toBase64());
}

QString decodeHelpText(const QString &stored)
{
    // Decoding is lenient: characters that are not Base64 are skipped, so damaged text gives an
    // odd help text rather than an error.
    return fromAnsi(QByteArray::fromBase64(stored.trimmed().toLatin1()));
}

Result<InquiryFieldList> readInquiryFields(const QString &path)
{
    auto document = loadXmlFile(path);
    if (!document)
        return document.failure();
    InquiryFieldList list;
    const TXMLElement *root = (*document)->RootElement();
    list.viewName = root->Attributes().Values(QStringLiteral("VIEWNAME")).trimmed();
    if (list.viewName.isEmpty())
        list.viewName = defaultInquiryView();
    // Every child element counts as a field, whatever its tag name.
    for (const TXMLElement *child : root->Elements())
        list.fields.append(child->Attributes());
    return list;
}

Result<QList<GridColumn>> readGridColumns(const QString &path)
{
    auto document = loadXmlFile(path);
    if (!document)
        return document.failure();
    QList<GridColumn> columns;
    for (const TXMLElement *child : (*document)->RootElement()->Elements()) {
        const TXMLAttributes &a = child->Attributes();
        // Only the field name is trimmed; caption and alignment stay as written. The three values
        // must follow the member order of GridColumn.
        columns.append({a.Values(QStringLiteral("fieldname")).trimmed(), a.Values(QStringLiteral("Caption")),
                        a.Values(QStringLiteral("align"))});
    }
    return columns;
}

} // namespace kv::status
