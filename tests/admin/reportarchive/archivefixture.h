/*
 * Provides a fixture that builds both folders afresh for each test, along with helpers to write,
 * read and list files. The source gets a catalogue, KVREPORTS.XML, and one small design file under
 * Reports for each report the catalogue names, while the target folder is created empty. A test
 * can then compare the files and contents below the two folders. Everything lies in one temporary
 * directory that is removed with the fixture.
 */
#pragma once

// Two server folders for report archives: a source installation whose
// catalogue has reports in every section (and a section of its own), and a
// target into which archives are imported.

#include <reportcatalogue/reportcatalogue.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kvtest {

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below `folder`, relative, sorted.
inline QStringList filesBelow(const QString &folder)
{
    // Hidden files are listed too, so leftovers show up; empty folders do not. The sort is needed
    // because QDirIterator promises no order.
    QStringList out;
    const QDir root(folder);
    QDirIterator::IteratorFlags flags = QDirIterator::Subdirectories;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, flags);
    while (it.hasNext())
        out << root.relativeFilePath(it.next());
    out.sort();
    return out;
}

// M1 carries parameters with a default and with a value list, while M2 leaves out the
// optional-looking attributes. The name of M2 is UTF-8 with an accented letter, a euro sign and a
// snowman; the last fits no Western 8-bit code page, so a lossy conversion would show.
inline const char *sourceCatalogue()
{
    return "<kelvaro-reports version=\"1.0\"><engines><engine name=\"standard\" caption=\"Standard\"/></engines>"
           "<main-menu-reports>"
           "<report id=\"M1\" engine=\"standard\" name=\"Open work\" filename=\"open.xml\" title=\"Open\" private=\"False\" "
           "enabled=\"True\"><parameter name=\"Who\" caption=\"Operator\" datatype=\"String\" default=\"ANN\" fixed=\"0\"/>"
           "<parameter name=\"Kind\" caption=\"Kind\" datatype=\"String\" fixed=\"-1\"><value>A</value><value>B</value></parameter>"
           "</report>"
           "<report id=\"M2\" engine=\"standard\" name=\"Caf\xc3\xa9 \xe2\x82\xac \xe2\x98\x83 totals\" filename=\"totals.xml\" title=\"T\"/>"
           "</main-menu-reports>"
           "<inquiry-reports><report id=\"I1\" engine=\"standard\" name=\"Inquiry sheet\" filename=\"sheet.xml\" title=\"S\"/>"
           "</inquiry-reports>"
           "<rma-reports><report id=\"R1\" engine=\"standard\" name=\"Return slip\" filename=\"rma.xml\" title=\"R\"/></rma-reports>"
           "<known-issue-reports><report id=\"K1\" engine=\"standard\" name=\"Known issue\" filename=\"ki.xml\" title=\"K\"/>"
           "</known-issue-reports>"
           "</kelvaro-reports>";
}

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        source = dir.filePath(QStringLiteral("source")) + u'/';
        target = dir.filePath(QStringLiteral("target")) + u'/';
        writeFile(source + QStringLiteral("KVREPORTS.XML"), sourceCatalogue());
        // These names must match the filename attributes in the catalogue. Each design holds its
        // own name in a comment, so mixed-up files can be told apart by content.
        for (const char *name : {"open.xml", "totals.xml", "sheet.xml", "rma.xml", "ki.xml"})
            writeFile(source + QStringLiteral("Reports/") + QLatin1String(name),
                      QByteArray("<report-design><!-- ") + name + " --></report-design>");
        QDir().mkpath(target);
    }
    QTemporaryDir dir;
    QString source;
    QString target;
};

} // namespace kvtest
