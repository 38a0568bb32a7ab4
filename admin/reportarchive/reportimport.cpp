/*
 * Picks reports out of an archive and merges them into the server's report catalogue, putting
 * their layout files into the reports folder. load() fills three linked members: the parsed
 * document, the files keyed by upper-cased base name, and a flat item list whose elements point
 * into that document. The caller unticks items and sets `replace`; install() then walks the list,
 * writes each layout through writeLayout() and changes the catalogue in memory, saving it once at
 * the end. open() comes first, since it makes the folder the layouts go into.
 */
#include "reportimport.h"

#include "archivetexts.h"
#include "ziparchive.h"

#include <core/atomicfile.h>
#include <fs/fileresolver.h>
#include <reportcatalogue/reportcatalogue.h>
#include <xml/xmldocumentfile.h>

#include <QDir>
#include <QFileInfo>

namespace kv::reportarchive {

ImportSwitches readImportCommandLine(const QStringList &arguments)
{
    ImportSwitches switches;
    for (const QString &argument : arguments) {
        // A Unix path also starts with "/", so an argument that names an existing file counts as
        // the archive despite its first character. Otherwise "/r" becomes "R" and sets `replace`,
        // while an unknown word such as "/x" is passed over.
        const bool isSwitch = argument.size() >= 2 &&
                              (argument.startsWith(u'/') || argument.startsWith(u'-') || argument.startsWith(u'\\')) &&
                              !QFileInfo::exists(argument);
        if (isSwitch) {
            const QString word = argument.mid(1).toUpper();
            if (word == QLatin1String("R"))
                switches.replace = true;
            else if (word == QLatin1String("A"))
                switches.automatic = true;
        } else if (switches.archive.isEmpty()) {
            switches.archive = argument;
        }
    }
    return switches;
}

ReportImporter::ReportImporter(QString serverDir) : m_serverDir(std::move(serverDir))
{
    // Joins such as the catalogue path in install() rely on this final slash. An empty folder
    // stays empty so that open() can still recognise it.
    if (!m_serverDir.isEmpty() && !m_serverDir.endsWith(u'/'))
        m_serverDir += u'/';
}

QString ReportImporter::reportsFolder() const
{
    return fs::defaultFileResolver().resolveForWrite(m_serverDir, QStringLiteral("Reports"));
}

Result<void> ReportImporter::open()
{
    if (m_serverDir.isEmpty())
        return makeError(ErrorKind::NotConfigured, texts::noServerKey());
    if (!QDir().mkpath(reportsFolder()))
        return makeError(ErrorKind::Io, QStringLiteral("Cannot create the folder \"%1\".").arg(reportsFolder()));
    return {};
}

Result<void> ReportImporter::load(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return makeError(ErrorKind::NotFound, texts::fileMissing());
    auto entries = readZipFile(path);
    if (!entries)
        return entries.failure().withContext(texts::loadProblem());
    QDomDocument archive;
    bool haveArchive = false;
    QHash<QString, QByteArray> files;
    // Names alone decide what an entry is. "REPORTS\List.dat" and "list.DAT" share the key
    // "LIST.DAT": equal bytes pass, different bytes fail the load.
    for (const ArchiveEntry &entry : *entries) {
        if (entry.name.compare(texts::archiveFileName(), Qt::CaseInsensitive) == 0) {
            haveArchive = static_cast<bool>(archive.setContent(DecodeXMLDocumentText(entry.bytes)));
            continue;
        }
        const QString name = entryBaseName(entry.name);
        // Report files are looked up by name without regard to case, as
        // the reports folder is.
        const QString key = name.toUpper();
        if (files.contains(key) && files.value(key) != entry.bytes)
            return makeError(ErrorKind::InvalidInput, texts::ambiguousEntry().arg(name));
        files.insert(key, entry.bytes);
    }
    const QDomElement root = archive.documentElement();
    const QString rootName = root.localName().isEmpty() ? root.tagName() : root.localName();
    if (!haveArchive || rootName.compare(texts::archiveRoot(), Qt::CaseInsensitive) != 0)
        return makeError(ErrorKind::InvalidInput, texts::notAnArchive());
    // The members change only after the checks have passed, so a failed load leaves the previous
    // archive and its list in place.
    m_archive = archive;
    m_files = files;
    m_items.clear();
    for (QDomElement section = m_archive.documentElement().firstChildElement(); !section.isNull();
         section = section.nextSiblingElement()) {
        // A section without a heading text gets no heading item, but its reports are still listed.
        const QString heading = texts::sectionHeading(section.tagName());
        if (!heading.isEmpty())
            m_items.append({true, heading, {}, false});
        for (QDomElement report = section.firstChildElement(QStringLiteral("report")); !report.isNull();
             report = report.nextSiblingElement(QStringLiteral("report")))
            m_items.append({false, report.attribute(QStringLiteral("name")), report, true});
    }
    return {};
}

Result<void> ReportImporter::writeLayout(const QDomElement &report) const
{
    // Cut down the same way as the entry names in load(), so that both meet on the same
    // upper-cased key.
    const QString name = entryBaseName(report.attribute(QStringLiteral("filename")));
    if (!isUsableFileName(name))
        return makeError(ErrorKind::InvalidInput, texts::badLayoutName().arg(report.attribute(QStringLiteral("filename"))));
    const auto bytes = m_files.constFind(name.toUpper());
    if (bytes == m_files.constEnd())
        return makeError(ErrorKind::NotFound, texts::noLayout().arg(name));
    // An existing file of another letter case is the one replaced.
    const QString folder = reportsFolder();
    const QString target = fs::defaultFileResolver().find(folder, name).value_or(folder + u'/' + name);
    // The parent folders are compared as absolute paths, so a target in a subfolder or elsewhere
    // is refused before anything is written.
    if (QFileInfo(target).absolutePath() != QFileInfo(folder).absoluteFilePath())
        return makeError(ErrorKind::InvalidInput, texts::badLayoutName().arg(name));
    return writeFileAtomically(target, *bytes);
}

Result<QStringList> ReportImporter::install(const std::function<void(const QString &, int, int)> &progress)
{
    int total = 0;
    for (const ImportItem &item : m_items)
        total += item.checked && !item.heading ? 1 : 0;
    const QString cataloguePath = fs::defaultFileResolver()
                                      .find(m_serverDir, reports::catalogueFileName())
                                      .value_or(m_serverDir + reports::catalogueFileName());
    reports::ReportCatalogue catalogue;
    // Only a missing catalogue is replaced by the defaults. Any other failure ends the
    // installation, since the save at the end would overwrite a catalogue that could not be read.
    if (auto loaded = reports::ReportCatalogue::load(cataloguePath))
        catalogue = std::move(*loaded);
    else if (loaded.failedWith(ErrorKind::NotFound))
        catalogue = reports::ReportCatalogue::importDefaults();
    else
        return loaded.failure();
    QStringList lines;
    int done = 0;
    for (const ImportItem &item : m_items) {
        if (!item.checked || item.heading)
            continue;
        if (progress)
            progress(texts::processing() + item.text, done, total);
        // The section is found through the report's parent in the archive. Sections are not
        // created here, so one that the catalogue lacks stops the run.
        const QString sectionName = item.report.parentNode().toElement().tagName();
        QDomElement section = catalogue.root().firstChildElement(sectionName);
        if (section.isNull())
            return makeError(ErrorKind::NotFound, texts::noSection());
        const QString id = item.report.attribute(QStringLiteral("id"));
        QDomElement existing;
        for (QDomElement r = section.firstChildElement(QStringLiteral("report")); !r.isNull();
             r = r.nextSiblingElement(QStringLiteral("report"))) {
            // The id alone decides whether a report is already there, and "ab1" matches "AB1"; the
            // displayed name plays no part.
            if (r.attribute(QStringLiteral("id")).compare(id, Qt::CaseInsensitive) == 0) {
                existing = r;
                break;
            }
        }
        const QString name = item.report.attribute(QStringLiteral("name"));
        if (!existing.isNull() && !replace) {
            lines << texts::skipped().arg(name);
        } else {
            // The file first: a report is never listed without its layout.
            if (auto written = writeLayout(item.report); !written)
                return written.failure();
            // A node belongs to its document, so the report is deep-copied into the catalogue's
            // document before it is inserted. A new report goes to the end of its section; a
            // replaced one keeps its place.
            const QDomNode copy = catalogue.document().importNode(item.report, true);
            if (existing.isNull())
                section.appendChild(copy);
            else
                section.replaceChild(copy, existing);
            lines << texts::installed().arg(name);
        }
        // Skipped reports count too: with three checked reports `done` goes from 0 to 3 and ends
        // equal to `total`.
        ++done;
        if (progress)
            progress(texts::processing() + item.text, done, total);
    }
    // Runs even when the loop skipped each report, and then still writes the defaults to disk if
    // there was no catalogue before.
    if (auto saved = catalogue.save(cataloguePath); !saved)
        return saved.failure();
    return lines;
}

} // namespace kv::reportarchive
