#pragma once

// KvReportExport without its window: the tree of the catalogue's sections and
// reports, and writing the chosen reports with their layout files into a
// report archive. The catalogue is only read.

#include <core/result.h>
#include <reportcatalogue/reportcatalogue.h>

#include <QDomElement>
#include <QList>
#include <QString>

namespace kv::reportarchive {

struct ExportNode {
    bool folder = false;
    QString text;        // the section's element name, or the report's name
    QString section;     // the section element's name
    QDomElement report;  // null for a folder
};

class ReportExporter {
public:
    // `serverDir` empty: no server folder is known (the registry lacks it).
    explicit ReportExporter(QString serverDir);

    // Reads the catalogue; the error is the message to show before closing.
    [[nodiscard]] Result<void> open();
    // Folder nodes and, after each, its reports, in the catalogue's order.
    const QList<ExportNode> &nodes() const { return m_nodes; }
    // "Export" is offered while a report node has the focus.
    bool exportEnabled(int focused) const;
    // Writes the selected nodes (indices into nodes()) in tree order to
    // `path`. A folder among them, or a layout file that cannot be read,
    // writes nothing.
    [[nodiscard]] Result<void> exportTo(QList<int> selected, const QString &path) const;

private:
    QString m_serverDir;
    reports::ReportCatalogue m_catalogue;
    QList<ExportNode> m_nodes;
};

// The archive document's text as "ANSI" (Windows-1252) bytes; characters the
// code page lacks are written as character references.
QByteArray archiveDocumentBytes(const QDomDocument &document);

} // namespace kv::reportarchive
