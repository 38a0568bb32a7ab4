/*
 * Reads an installation's report catalogue into a flat list of nodes and writes chosen reports
 * into a zip archive. open() has to succeed first; the positions in the list it builds are the
 * numbers that exportEnabled() and exportTo() take. exportTo() gathers the XML document and the
 * layout files in memory and writes the archive last, so a failure while gathering leaves the
 * target file untouched.
 */
#include "reportexport.h"

#include "archivetexts.h"
#include "ziparchive.h"

#include <foundation/ansitext.h>
#include <fs/fileresolver.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kv::reportarchive {

QString texts::sectionHeading(const QString &section)
{
    if (section == QLatin1String("main-menu-reports"))
        return QStringLiteral("Main Menu Reports");
    if (section == QLatin1String("inquiry-reports"))
        return QStringLiteral("Single Inquiry Reports");
    if (section == QLatin1String("rma-reports"))
        return QStringLiteral("Single RMA Reports");
    if (section == QLatin1String("known-issue-reports"))
        return QStringLiteral("Single Known Issue Reports");
    return {};
}

ReportExporter::ReportExporter(QString serverDir) : m_serverDir(std::move(serverDir))
{
    // Paths are later joined by plain concatenation, which needs the slash. An empty directory
    // stays empty, because open() recognises a missing configuration by it.
    if (!m_serverDir.isEmpty() && !m_serverDir.endsWith(u'/'))
        m_serverDir += u'/';
}

Result<void> ReportExporter::open()
{
    if (m_serverDir.isEmpty())
        return makeError(ErrorKind::NotConfigured, texts::noServerKey());
    const auto path = fs::defaultFileResolver().find(m_serverDir, reports::catalogueFileName());
    if (!path)
        return makeError(ErrorKind::NotFound, texts::noCatalogue());
    auto loaded = reports::ReportCatalogue::load(*path);
    if (!loaded)
        return loaded.failure();
    m_catalogue = std::move(*loaded);
    // A repeated open() rebuilds the list instead of adding to it. The nodes refer to elements of
    // the catalogue, so they are collected after it has been stored.
    m_nodes.clear();
    for (QDomElement section = m_catalogue.root().firstChildElement(); !section.isNull();
         section = section.nextSiblingElement()) {
        // This section is left out with its children, whatever the case of its tag.
        if (section.tagName().compare(QLatin1String("engines"), Qt::CaseInsensitive) == 0)
            continue;
        // The folder goes in directly before its reports; ExportTreeModel::reload() finds a
        // report's parent by this order.
        m_nodes.append({true, section.tagName(), section.tagName(), {}});
        for (QDomElement report = section.firstChildElement(); !report.isNull(); report = report.nextSiblingElement())
            m_nodes.append({false, report.attribute(QStringLiteral("name")), section.tagName(), report});
    }
    return {};
}

bool ReportExporter::exportEnabled(int focused) const
{
    return focused >= 0 && focused < m_nodes.size() && !m_nodes[focused].folder;
}

// Characters missing from windows-1252 are written as decimal character references, so U+0416
// becomes "&#1046;"; a real question mark is excluded from that test. The XML declaration is added
// here, so the document must not bring its own, and exportTo() creates none.
QByteArray archiveDocumentBytes(const QDomDocument &document)
{
    const QString text = document.toString(1);
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        // A character the code page cannot hold turns into "?" there.
        if (c != u'?' && toAnsi(QString(c)) == "?")
            escaped += QStringLiteral("&#%1;").arg(c.unicode());
        else
            escaped += c;
    }
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n") + toAnsi(escaped);
}

Result<void> ReportExporter::exportTo(QList<int> selected, const QString &path) const
{
    // The archive follows the catalogue's order, not the order of selection: 7, 2, 5 is written as
    // 2, 5, 7.
    std::sort(selected.begin(), selected.end());
    QDomDocument archive;
    QDomElement root = archive.createElement(texts::archiveRoot());
    root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    archive.appendChild(root);
    QList<ArchiveEntry> entries;
    for (int index : selected) {
        // Numbers outside the list are passed over without an error; if no other is given, the
        // archive has an empty root element.
        if (index < 0 || index >= m_nodes.size())
            continue;
        const ExportNode &node = m_nodes[index];
        if (node.folder)
            return makeError(ErrorKind::InvalidInput, texts::folderSelected());
        // A section is created with its first chosen report and reused for the next ones.
        QDomElement section = root.firstChildElement(node.section);
        if (section.isNull())
            section = root.appendChild(archive.createElement(node.section)).toElement();
        // A deep copy is added, so the catalogue keeps its own element.
        section.appendChild(archive.importNode(node.report, true));
        // The stored name may carry a folder; only its file name is used.
        const QString fileName = entryBaseName(node.report.attribute(QStringLiteral("filename")));
        // If the search finds nothing, the fallback path gives the test below something to check
        // and the message a file to name.
        const QString layout = fs::defaultFileResolver()
                                   .find(m_serverDir, texts::reportsFolder() + u'/' + fileName)
                                   .value_or(m_serverDir + QStringLiteral("Reports/") + fileName);
        QFile file(layout);
        // One missing or unreadable layout file stops the whole export.
        if (!isUsableFileName(fileName) || !QFileInfo(layout).isFile() || !file.open(QIODevice::ReadOnly))
            return makeError(ErrorKind::NotFound, QStringLiteral("Cannot open file \"%1\". %2")
                                                      .arg(layout, file.errorString().isEmpty() ? QStringLiteral("No such file")
                                                                                                : file.errorString()));
        entries.append({texts::reportsFolder() + u'\\' + fileName, file.readAll()});
    }
    entries.append({texts::archiveFileName(), archiveDocumentBytes(archive)});
    return writeZipFile(path, entries);
}

} // namespace kv::reportarchive
