#pragma once

#include <core/result.h>
#include <xml/xmlparser.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace kv::status {

// File and folder names inside the status root folder.
inline QString settingsFileName() { return QStringLiteral("qnkvstatcfg.xml"); }
inline QString fieldsFileName() { return QStringLiteral("qnkvstatflds.xml"); }
inline QString gridFileName() { return QStringLiteral("gridrow.xml"); }
inline QString themesFolderName() { return QStringLiteral("statustemplates"); }
inline QString buildFolderName() { return QStringLiteral("build"); }
inline QString sortFolderName() { return QStringLiteral("sortwork"); }
inline QString blankImageName() { return QStringLiteral("blank.gif"); }
inline QString rootDirValue() { return QStringLiteral("IspRootDir"); }
inline QString defaultInquiryView() { return QStringLiteral("VIEWINQUIRY"); }

// `name` inside `folder`, found without regard to case (the files may have
// been copied from another system); the spelled path when nothing matches.
QString findInFolder(const QString &folder, const QString &name);

// A plain file name from a settings or theme file: no folder part, no "..",
// no control characters. Names that are not are refused rather than cleaned,
// so that a theme can never copy a file from outside its folder.
bool isPlainFileName(const QString &name);

// Reads an XML file of the root folder (byte-order mark detected; UTF-8, else
// Windows-1252) into a new document.
Result<std::unique_ptr<TXMLParser>> loadXmlFile(const QString &path);
// Writes a document under a temporary name and renames it into place.
Result<void> saveXmlFile(const TXMLParser &document, const QString &path);

// An integer attribute; `fallback` when absent or not a number.
int intAttribute(const TXMLElement *element, const QString &name, int fallback = 0);
// An attribute of an optional element; empty when the element is missing.
QString attribute(const TXMLElement *element, const QString &name);
// True for "1", "-1", "true" or any non-zero number (the settings' Boolean forms).
bool isTrueText(const QString &value);

// The help texts are stored as Base64 of their Windows-1252 bytes.
QString encodeHelpText(const QString &text);
QString decodeHelpText(const QString &stored);

// The inquiry fields that may be shown (qnkvstatflds.xml).
struct InquiryFieldList {
    QString viewName;                // VIEWNAME, default "VIEWINQUIRY"
    QList<TXMLAttributes> fields;    // each with at least FieldName and name
};
Result<InquiryFieldList> readInquiryFields(const QString &path);

// One column of the index pages (gridrow.xml).
struct GridColumn {
    QString fieldName;
    QString caption;
    QString align;
};
Result<QList<GridColumn>> readGridColumns(const QString &path);

} // namespace kv::status
