/*
 * Holds the fixed names used inside an archive and the wording of the export and import windows,
 * as inline functions that build a QString from a literal. Texts with %1 are templates to be
 * completed with arg(). Line breaks are "\r\n" or a lone "\r"; the import window turns both into
 * "\n" before it shows a text in a label. sectionHeading() is only declared here and is defined in
 * reportexport.cpp.
 */
#pragma once

// The texts of the report archive programs, as users know them.

#include <QString>

namespace kv::reportarchive::texts {

// The exporter adds the XML document under this name as the last entry, after the layout files of
// the chosen reports.
inline QString archiveFileName() { return QStringLiteral("ARCHIVE.XML"); }
inline QString archiveRoot() { return QStringLiteral("kelvaro-reports-archive"); }
// Used twice by the exporter: as the folder searched below the server directory and as the first
// part of an entry name, joined there with a backslash.
inline QString reportsFolder() { return QStringLiteral("REPORTS"); }

inline QString exportCaption() { return QStringLiteral("Kelvaro Reports Export Utility"); }
// The answer of ReportExporter::open() to an empty server directory.
inline QString noServerKey()
{
    return QStringLiteral("Unable to locate the server directory registry key.\r\n\r\nThis program should only be run on a system "
                          "which already\r\nhas the Kelvaro client installed.");
}
inline QString noCatalogue()
{
    return QStringLiteral("Unable to locate KVREPORTS.XML\r\n\r\nThis program can only be run on a system which has\r\nalready been "
                          "configured with the KVREPORTS system.");
}
// A single folder among the selected nodes is enough for exportTo() to return this, before the
// archive file is written.
inline QString folderSelected() { return QStringLiteral("Export aborted.\r\nPlease only select reports, not folders."); }
// The pattern in parentheses follows Qt's filter syntax. The export form still checks the suffix
// of the chosen name itself.
inline QString exportFilter() { return QStringLiteral("Kelvaro Archive Files (*.KVZ)"); }

inline QString importTitle() { return QStringLiteral("Kelvaro Report Import Utility"); }
inline QString importCaption() { return QStringLiteral("Quenlix Kelvaro Report Import Utility"); }
inline QString welcomeTitle() { return QStringLiteral("Welcome to the Quenlix Kelvaro \rReport Import Program."); }
inline QString welcomeText()
{
    return QStringLiteral("This program can be used to import reports and thier settings into an existing installation of "
                          "Quenlix Kelvaro version 3.2.1 or later.\r\rPlease select the *.KVZ file which contains the reports "
                          "you wish to import below:");
}
inline QString importFilter() { return QStringLiteral("Kelvaro Report Archives (*.KVZ)"); }
inline QString fileMissing() { return QStringLiteral("Unable to locate the specified file."); }
inline QString loadProblem() { return QStringLiteral("There was a problem loading the file:\r\n"); }
inline QString notAnArchive()
{
    return QStringLiteral("The file specified does not appear to be a valid\r\nKelvaro Reports Archive.");
}
inline QString confirmText() { return QStringLiteral("Please select the reports you wish to import into your Kelvaro installation:"); }
inline QString replaceOption() { return QStringLiteral("Replace any existing reports with the ones checked above."); }
inline QString progressText() { return QStringLiteral("Please wait ... performing installation of selected reports ..."); }
inline QString processing() { return QStringLiteral("Processing "); }
inline QString noSection() { return QStringLiteral("Import aborted.\r\nUnable to locate the report section."); }
inline QString installed() { return QStringLiteral("Installed report \"%1\""); }
inline QString skipped() { return QStringLiteral("Report \"%1\" allready exists, skipped."); }
inline QString complete() { return QStringLiteral("Report installation complete"); }
// Our own: a report whose layout file the archive lacks, and two different
// files that an archive names alike.
inline QString noLayout() { return QStringLiteral("Import aborted.\r\nThe archive holds no report file named \"%1\"."); }
inline QString badLayoutName() { return QStringLiteral("Import aborted.\r\nThe report file name \"%1\" cannot be used."); }
inline QString ambiguousEntry()
{
    return QStringLiteral("The file specified does not appear to be a valid\r\nKelvaro Reports Archive.\r\n(It holds two different "
                          "files named \"%1\".)");
}

// Turns a section's tag name into its heading. The comparison is case-sensitive and an unknown tag
// gives a null string, so a caller must be ready for a section without a heading.
QString sectionHeading(const QString &section);

} // namespace kv::reportarchive::texts
