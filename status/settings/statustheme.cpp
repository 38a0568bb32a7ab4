/*
 * Turns a theme's XML file into a StatusTheme value and lists the themes that a root folder
 * offers. Both functions start from the same themes folder, found without regard to case.
 * readTheme then loads the named file and takes its attributes, options, variables and file
 * entries in turn, and one bad file name fails the whole read. Nothing is cached, so each call
 * goes to the disk again.
 */
#include "statustheme.h"

#include "statussettings.h"

#include <QDir>
#include <QFileInfo>

namespace kv::status {

Result<StatusTheme> readTheme(const QString &rootDir, const QString &name)
{
    // The name becomes part of two paths below, so it is checked before either is built.
    if (!isPlainFileName(name))
        return makeError(ErrorKind::InvalidInput, QStringLiteral("\"%1\" is not a theme name.").arg(name));
    const QString themes = findInFolder(rootDir, themesFolderName());
    const QString path = findInFolder(themes, name + QStringLiteral(".xml"));
    if (!QFileInfo::exists(path))
        return makeError(ErrorKind::NotFound, QStringLiteral("The theme file %1 does not exist.").arg(QDir::toNativeSeparators(path)));
    auto document = loadXmlFile(path);
    if (!document)
        return document.failure();
    const TXMLElement *root = (*document)->RootElement();
    StatusTheme theme;
    theme.fileName = name;
    theme.displayName = root->Attributes().Values(QStringLiteral("name"));
    if (theme.displayName.isEmpty())
        theme.displayName = name;
    theme.flags = intAttribute(root, QStringLiteral("flags"));
    const TXMLElement *description = root->GetElement(QStringLiteral("description"));
    theme.description = description ? description->Text() : QStringLiteral("(description unavailable)");
    if (const TXMLElement *options = root->GetElement(QStringLiteral("options"))) {
        theme.hasOptions = true;
        // A missing attribute reads as empty text, which differs from "false", so the chooser
        // stays allowed; "False" or "FALSE" turns it off.
        theme.allowFieldChooser = attribute(options, QStringLiteral("allowfieldchooser")).compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    }
    if (const TXMLElement *variables = root->GetElement(QStringLiteral("variables"))) {
        for (const TXMLElement *v : variables->Elements())
            theme.variables.append({attribute(v, QStringLiteral("name")), attribute(v, QStringLiteral("default")),
                                    attribute(v, QStringLiteral("prompt"))});
    }
    if (const TXMLElement *files = root->GetElement(QStringLiteral("files"))) {
        for (const TXMLElement *f : files->Elements()) {
            const QString fileName = attribute(f, QStringLiteral("filename"));
            const bool copied = f->Name().compare(QLatin1String("image"), Qt::CaseInsensitive) == 0
                                || f->Name().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
            const bool isTemplate = f->Name().compare(QLatin1String("template"), Qt::CaseInsensitive) == 0;
            // Entries of other kinds are skipped before the name check, so they cannot make the
            // theme fail.
            if (!copied && !isTemplate)
                continue;
            if (!isPlainFileName(fileName))
                return makeError(ErrorKind::InvalidInput,
                                 QStringLiteral("The theme %1 names the file \"%2\", which is not a plain file name.").arg(name, fileName));
            // Copied files keep their order and duplicates, but only the first template counts:
            // after a.htm, a later b.htm is checked and then ignored.
            if (copied)
                theme.copiedFiles.append(fileName);
            else if (theme.templateFile.isEmpty())
                theme.templateFile = fileName;
        }
    }
    // The folder is not tested for existence here; when nothing matches, this is the path as
    // spelled.
    theme.folder = findInFolder(themes, name) + QLatin1Char('/');
    return theme;
}

QStringList themeNames(const QString &rootDir)
{
    QDir dir(findInFolder(rootDir, themesFolderName()));
    QStringList names;
    for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files, QDir::Name))
        names.append(info.completeBaseName());
    // On a file system that tells case apart, blue.xml and blue.XML both yield "blue", which is
    // listed once.
    names.removeDuplicates();
    return names;
}

} // namespace kv::status
