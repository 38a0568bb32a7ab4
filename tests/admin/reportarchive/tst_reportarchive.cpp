// Report archives without windows: export, then import into an empty and a
// non-empty catalogue with the merge rules and switches; archives that try to
// write outside the reports folder; the failures that must write nothing.

#include "archivefixture.h"

#include <reportarchive/archivetexts.h>
#include <reportarchive/reportexport.h>
#include <reportarchive/reportimport.h>
#include <reportarchive/ziparchive.h>

#include <QTextStream>

#include <gtest/gtest.h>

using namespace kv::reportarchive;
using kv::reports::ReportCatalogue;
using kv::reports::ReportSection;

namespace kvtest {
namespace {

// Runs exports and imports on the fixture's source and target folders and compares the files,
// catalogues and messages that result. exportAll() makes an archive from the source, importInto()
// puts it into the target with a fresh importer, and targetCatalogue() reads the outcome back from
// disk, so the tests compare what was written and not what an object remembers. The failure tests
// drive the exporter or importer themselves, stop at the step that must refuse, and then look at
// what is on disk. dataFile() finds the prepared archives used for hostile and oversized input.
QString dataFile(const char *name) { return QStringLiteral(KV_REPORTARCHIVE_DATA "/") + QLatin1String(name); }

class ReportArchive : public ArchiveTest {
protected:
    // Exports every report of the source; returns the archive's path.
    QString exportAll()
    {
        // Node numbers are positions in nodes(). Folders have to be left out of the list, since
        // exportTo() refuses a selection that holds one.
        ReportExporter exporter(source);
        EXPECT_TRUE(exporter.open().ok());
        QList<int> reports;
        for (int i = 0; i < exporter.nodes().size(); ++i)
            if (!exporter.nodes()[i].folder)
                reports << i;
        const QString path = dir.filePath(QStringLiteral("all.KVZ"));
        auto written = exporter.exportTo(reports, path);
        EXPECT_TRUE(written.ok()) << (written ? std::string() : written.error().toStdString());
        return path;
    }
    // Returns the installation's message lines, one for each checked report whether installed or
    // skipped. The numbers in uncheck are positions in items(), headings included. Failures are
    // only recorded, so after one the caller goes on with an empty list.
    QStringList importInto(const QString &archive, bool replace, QList<int> uncheck = {})
    {
        ReportImporter importer(target);
        EXPECT_TRUE(importer.open().ok());
        auto loaded = importer.load(archive);
        EXPECT_TRUE(loaded.ok()) << (loaded ? std::string() : loaded.error().toStdString());
        // Marks can be changed only after load() has filled the items and must be set before
        // install() reads them; the same deadline holds for the replace switch.
        for (int i : uncheck)
            importer.items()[i].checked = false;
        importer.replace = replace;
        auto lines = importer.install();
        EXPECT_TRUE(lines.ok()) << (lines ? std::string() : lines.error().toStdString());
        return lines.valueOr({});
    }
    ReportCatalogue targetCatalogue()
    {
        // Loaded anew at each call, so a test that imports several times sees the state after the
        // latest import.
        auto loaded = ReportCatalogue::load(target + QStringLiteral("KVREPORTS.XML"));
        EXPECT_TRUE(loaded.ok());
        return loaded.valueOr(ReportCatalogue());
    }
};

TEST_F(ReportArchive, ExportWritesEveryChosenReportAndItsLayout)
{
    ReportExporter exporter(source);
    ASSERT_TRUE(exporter.open().ok());
    QStringList tree;
    for (const ExportNode &n : exporter.nodes())
        tree << (n.folder ? QStringLiteral("[%1]").arg(n.text) : n.text);
    // This order fixes the node numbers that other tests pass to exportTo(): counting from 0 with
    // the folders, "Open work" is 1 and "Inquiry sheet" is 4.
    EXPECT_EQ(tree, (QStringList{QStringLiteral("[main-menu-reports]"), QStringLiteral("Open work"),
                                 QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac \xe2\x98\x83 totals"), QStringLiteral("[inquiry-reports]"),
                                 QStringLiteral("Inquiry sheet"), QStringLiteral("[rma-reports]"), QStringLiteral("Return slip"),
                                 QStringLiteral("[known-issue-reports]"), QStringLiteral("Known issue")}));
    EXPECT_FALSE(exporter.exportEnabled(0));
    EXPECT_TRUE(exporter.exportEnabled(1));

    auto entries = readZipFile(exportAll());
    ASSERT_TRUE(entries.ok()) << entries.error().toStdString();
    QStringList names;
    for (const ArchiveEntry &e : *entries)
        names << e.name;
    // Layouts come in node order and ARCHIVE.XML comes last, which the first() and last() below
    // rely on. The names carry backslashes whatever the platform.
    EXPECT_EQ(names, (QStringList{QStringLiteral("REPORTS\\open.xml"), QStringLiteral("REPORTS\\totals.xml"),
                                  QStringLiteral("REPORTS\\sheet.xml"), QStringLiteral("REPORTS\\rma.xml"),
                                  QStringLiteral("REPORTS\\ki.xml"), QStringLiteral("ARCHIVE.XML")}));
    // The layout has to go into the archive byte for byte, without being parsed or re-encoded.
    EXPECT_EQ(entries->first().bytes, readFile(source + QStringLiteral("Reports/open.xml")));
    // ARCHIVE.XML is "ANSI": the euro sign is its Windows-1252 byte, the
    // snowman (not in the code page) a character reference.
    const QByteArray archive = entries->last().bytes;
    EXPECT_TRUE(archive.startsWith("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"));
    // In this name é becomes the byte E9 and the euro sign the byte 80, while the snowman, U+2603,
    // is written as its decimal number 9731.
    EXPECT_TRUE(archive.contains("Caf\xe9 \x80 &#9731; totals")) << archive.constData();
    EXPECT_TRUE(archive.contains("<kelvaro-reports-archive version=\"1.0\">"));
}

TEST_F(ReportArchive, RoundTripIntoAnEmptyCatalogue)
{
    const QStringList lines = importInto(exportAll(), false);
    EXPECT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.first(), QStringLiteral("Installed report \"Open work\""));
    ReportCatalogue catalogue = targetCatalogue();
    auto original = ReportCatalogue::load(source + QStringLiteral("KVREPORTS.XML"));
    ASSERT_TRUE(original.ok());
    for (ReportSection s : {ReportSection::MainMenu, ReportSection::Inquiry, ReportSection::Rma, ReportSection::KnownIssue}) {
        const auto want = original->reports(s);
        const auto got = catalogue.reports(s);
        ASSERT_EQ(got.size(), want.size()) << kv::reports::sectionElementName(s).toStdString();
        for (int i = 0; i < got.size(); ++i) {
            QString a, b;
            QTextStream sa(&a), sb(&b);
            // The two elements belong to different documents, and comparing QDom nodes only tells
            // whether they are the same node. Saving both as text compares attributes and children
            // in one go.
            want[i].save(sa, 0);
            got[i].save(sb, 0);
            EXPECT_EQ(a, b);
        }
    }
    EXPECT_EQ(ReportCatalogue::parameters(catalogue.reports(ReportSection::MainMenu).first()).size(), 2);
    // The import defaults' engines came with the new catalogue.
    EXPECT_TRUE(catalogue.hasEngines());
    for (const char *name : {"open.xml", "totals.xml", "sheet.xml", "rma.xml", "ki.xml"})
        EXPECT_EQ(readFile(target + QStringLiteral("Reports/") + QLatin1String(name)),
                  readFile(source + QStringLiteral("Reports/") + QLatin1String(name)));
}

// Three imports of one archive run one after the other on the same target, so each step builds on
// the catalogue the step before left behind.
TEST_F(ReportArchive, IntoANonEmptyCatalogueWithoutAndWithReplace)
{
    // The target knows M1 (older, first in its section) and a report of its own.
    writeFile(target + QStringLiteral("KVREPORTS.XML"),
              "<kelvaro-reports><engines><engine name=\"standard\"/></engines><main-menu-reports>"
              "<report id=\"m1\" engine=\"standard\" name=\"Old open work\" filename=\"open.xml\" title=\"Old\"/>"
              "<report id=\"OWN\" engine=\"standard\" name=\"Our own\" filename=\"own.xml\" title=\"Own\"/>"
              "</main-menu-reports><inquiry-reports/><rma-reports/><known-issue-reports/><custom keep=\"1\"/>"
              "</kelvaro-reports>");
    writeFile(target + QStringLiteral("Reports/open.xml"), "old layout");
    const QString archive = exportAll();

    QStringList lines = importInto(archive, false);
    // The target spells the id "m1" and the archive "M1"; the report still counts as existing, so
    // ids are matched without regard to case.
    EXPECT_EQ(lines.first(), QStringLiteral("Report \"Open work\" allready exists, skipped."));
    // Skipping covers the layout as well: a kept catalogue entry must not end up with the
    // archive's file.
    EXPECT_EQ(readFile(target + QStringLiteral("Reports/open.xml")), "old layout");
    ReportCatalogue catalogue = targetCatalogue();
    auto main = catalogue.reports(ReportSection::MainMenu);
    // The two reports already there plus M2. New reports go behind the existing ones, so the
    // user's order is kept.
    ASSERT_EQ(main.size(), 3);
    EXPECT_EQ(main[0].attribute(QStringLiteral("name")), QStringLiteral("Old open work"));
    EXPECT_EQ(main[1].attribute(QStringLiteral("id")), QStringLiteral("OWN"));
    EXPECT_EQ(main[2].attribute(QStringLiteral("id")), QStringLiteral("M2"));
    // An element the import has no use for must survive the rewriting of the catalogue.
    EXPECT_FALSE(catalogue.root().firstChildElement(QStringLiteral("custom")).isNull());

    // The same archive again adds nothing: every report is skipped.
    lines = importInto(archive, false);
    ASSERT_EQ(lines.size(), 5);
    for (const QString &line : lines)
        EXPECT_TRUE(line.endsWith(QStringLiteral("allready exists, skipped."))) << line.toStdString();
    EXPECT_EQ(targetCatalogue().reports(ReportSection::MainMenu).size(), 3);

    // With replace: M1 keeps its place and takes the archive's attributes and parameters.
    lines = importInto(archive, true);
    EXPECT_EQ(lines.first(), QStringLiteral("Installed report \"Open work\""));
    main = targetCatalogue().reports(ReportSection::MainMenu);
    ASSERT_EQ(main.size(), 3);
    // Still in position 0, but now with the archive's spelling of the id: the entry is overwritten
    // in place, not removed and added at the end.
    EXPECT_EQ(main[0].attribute(QStringLiteral("id")), QStringLiteral("M1"));
    EXPECT_EQ(main[0].attribute(QStringLiteral("name")), QStringLiteral("Open work"));
    EXPECT_EQ(ReportCatalogue::parameters(main[0]).size(), 2);
    // Replacing touches only reports the archive holds; the target's own report stays where it
    // was.
    EXPECT_EQ(main[1].attribute(QStringLiteral("id")), QStringLiteral("OWN"));
    EXPECT_EQ(readFile(target + QStringLiteral("Reports/open.xml")), readFile(source + QStringLiteral("Reports/open.xml")));
}

TEST_F(ReportArchive, UncheckedReportsAreLeftOutButTheCatalogueIsWritten)
{
    const QString archive = exportAll();
    ReportImporter importer(target);
    ASSERT_TRUE(importer.open().ok());
    ASSERT_TRUE(importer.load(archive).ok());
    QStringList shown;
    // Taken by reference, because clearing the mark on a copy would leave the importer's item
    // checked and the report would be installed.
    for (ImportItem &item : importer.items()) {
        shown << (item.heading ? QStringLiteral("[%1]").arg(item.text) : item.text);
        // After loading, reports start out checked and headings unchecked.
        EXPECT_EQ(item.checked, !item.heading);
        item.checked = false;
    }
    // The importer's headings are readable titles, unlike the exporter's folders, which show the
    // section's element name.
    EXPECT_EQ(shown.first(), QStringLiteral("[Main Menu Reports]"));
    EXPECT_TRUE(shown.contains(QStringLiteral("[Single Known Issue Reports]")));
    auto lines = importer.install();
    ASSERT_TRUE(lines.ok());
    EXPECT_TRUE(lines->isEmpty());
    // With nothing chosen, install() still succeeds and creates the catalogue with empty sections,
    // but copies no layout.
    EXPECT_TRUE(QFile::exists(target + QStringLiteral("KVREPORTS.XML")));
    EXPECT_TRUE(targetCatalogue().reports(ReportSection::MainMenu).isEmpty());
    EXPECT_EQ(filesBelow(target + QStringLiteral("Reports")), QStringList());
}

TEST_F(ReportArchive, AMissingSectionAbortsAndTheCatalogueStaysUnwritten)
{
    // The archive also holds reports for sections this catalogue lacks. The main menu section is
    // present, so its reports could be placed before the failure; the unchanged bytes show that no
    // half-merged catalogue is saved.
    const QByteArray before = "<kelvaro-reports><engines/><main-menu-reports/></kelvaro-reports>";
    writeFile(target + QStringLiteral("KVREPORTS.XML"), before);
    ReportImporter importer(target);
    ASSERT_TRUE(importer.open().ok());
    // Loading succeeds although sections are missing; the lack is reported by install().
    ASSERT_TRUE(importer.load(exportAll()).ok());
    auto lines = importer.install();
    ASSERT_FALSE(lines.ok());
    EXPECT_EQ(lines.error(), texts::noSection());
    EXPECT_EQ(readFile(target + QStringLiteral("KVREPORTS.XML")), before);
}

TEST_F(ReportArchive, ExportFailuresWriteNoArchive)
{
    ReportExporter exporter(source);
    ASSERT_TRUE(exporter.open().ok());
    const QString path = dir.filePath(QStringLiteral("x.KVZ"));
    // A folder among the chosen nodes.
    auto folder = exporter.exportTo({1, 0}, path);
    // Node 1 is a valid report and comes first, yet the folder at 0 makes the whole call fail.
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), texts::folderSelected());
    EXPECT_FALSE(QFile::exists(path));
    // A layout file that is missing; an older archive of that name stays.
    writeFile(path, "older");
    QFile::remove(source + QStringLiteral("Reports/sheet.xml"));
    // Node 4's layout was removed after open(), so the loss can only show during the export. Node
    // 1's layout is still there, and even so the older archive must not be touched by a
    // half-finished one.
    auto missing = exporter.exportTo({1, 4}, path);
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().contains(QStringLiteral("sheet.xml")));
    EXPECT_EQ(readFile(path), "older");

    EXPECT_EQ(ReportExporter(QString()).open().error(), texts::noServerKey());
    // The target folder has no catalogue at this point, which is enough for open() to fail.
    EXPECT_EQ(ReportExporter(target).open().error(), texts::noCatalogue());
}

TEST_F(ReportArchive, HostileEntryNamesNeverLeaveTheReportsFolder)
{
    // The listing covers the whole test folder, not just the target, so a file that escaped into a
    // neighbouring folder would show up as an extra entry.
    const QStringList outsideBefore = filesBelow(dir.path());
    QDir().rmpath(QStringLiteral("/tmp/kv-absolute"));
    const QStringList lines = importInto(dataFile("hostile-names.kvz"), false);
    // Hostile paths do not stop the import: each file is cut down to its base name and installed
    // in the Reports folder like any other.
    EXPECT_EQ(lines.size(), 4);
    QStringList expected = outsideBefore;
    for (const char *name : {"escape1.xml", "escape2.xml", "escape3.xml", "escape4.xml"})
        expected << QStringLiteral("target/Reports/") + QLatin1String(name);
    expected << QStringLiteral("target/KVREPORTS.XML");
    // The lists are compared element by element, so the expected names must be sorted after the
    // new ones have been appended.
    expected.sort();
    EXPECT_EQ(filesBelow(dir.path()), expected);
    EXPECT_EQ(readFile(target + QStringLiteral("Reports/escape1.xml")), "<report-design>one</report-design>");
    // This path lies outside the test folder, where the listing above cannot see it, so it needs a
    // check of its own.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/kv-absolute/escape2.xml")));
}

TEST_F(ReportArchive, BadArchivesAreRefusedWhole)
{
    ReportImporter importer(target);
    ASSERT_TRUE(importer.open().ok());
    // Two different files under one name.
    auto duplicate = importer.load(dataFile("duplicate-names.kvz"));
    // Refused while loading, since with two files under one name it would be unclear which layout
    // the report should get.
    ASSERT_FALSE(duplicate.ok());
    EXPECT_TRUE(duplicate.error().contains(QStringLiteral("same.xml")));
    // A file name of "..": the report stops the installation, nothing is written.
    ASSERT_TRUE(importer.load(dataFile("dot-names.kvz")).ok());
    // load() lets the name pass and install() is the one to refuse it, so a successful load does
    // not promise a successful installation.
    auto dots = importer.install();
    ASSERT_FALSE(dots.ok());
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("KVREPORTS.XML")));
    EXPECT_EQ(filesBelow(target), QStringList());
    // Not an archive at all, no ARCHIVE.XML, a missing file.
    writeFile(dir.filePath(QStringLiteral("text.KVZ")), "plain text");
    auto text = importer.load(dir.filePath(QStringLiteral("text.KVZ")));
    ASSERT_FALSE(text.ok());
    // Here the general text is followed by the particular cause, so only the beginning is
    // compared; the two cases below have a complete text of their own.
    EXPECT_TRUE(text.error().startsWith(texts::loadProblem()));
    // A well-formed zip file, so the refusal can only come from the absent ARCHIVE.XML.
    ASSERT_TRUE(writeZipFile(dir.filePath(QStringLiteral("bare.KVZ")), {{QStringLiteral("REPORTS\\a.xml"), "a"}}).ok());
    EXPECT_EQ(importer.load(dir.filePath(QStringLiteral("bare.KVZ"))).error(), texts::notAnArchive());
    EXPECT_EQ(importer.load(dir.filePath(QStringLiteral("none.KVZ"))).error(), texts::fileMissing());
}

// Archives that unpack to far more than they weigh (a few kilobytes holding a
// 64 MB entry, one that declares its 20 MB entry as 1000 bytes) were once
// read whole into memory; they are refused with a message while unpacking,
// and nothing is written.
TEST_F(ReportArchive, ZipBombsAreRefusedAndWriteNothing)
{
    ReportImporter importer(target);
    ASSERT_TRUE(importer.open().ok());
    for (const char *name : {"zip-bomb.kvz", "zip-bomb-lying-size.kvz"}) {
        auto loaded = importer.load(dataFile(name));
        ASSERT_FALSE(loaded.ok()) << name;
        EXPECT_EQ(loaded.errorKind(), kv::ErrorKind::InvalidInput) << name;
        EXPECT_TRUE(loaded.error().startsWith(texts::loadProblem())) << name;
        EXPECT_TRUE(loaded.error().contains(QStringLiteral("bomb.xml"))) << name << ": " << loaded.error().toStdString();
        EXPECT_TRUE(loaded.error().contains(QStringLiteral("refused"))) << name;
        // A refused archive must leave no items behind that a later install() could act on.
        EXPECT_TRUE(importer.items().isEmpty()) << name;
    }
    EXPECT_EQ(filesBelow(target), QStringList());

    // Made here: an entry under the size limit that packs a thousand to one.
    const QString archiveXml = QStringLiteral(
        "<?xml version=\"1.0\"?><kelvaro-reports-archive version=\"1.0\"><main-menu-reports>"
        "<report id=\"B2\" engine=\"standard\" name=\"Dense\" filename=\"dense.xml\" title=\"D\"/>"
        "</main-menu-reports></kelvaro-reports-archive>");
    const QString dense = dir.filePath(QStringLiteral("dense.KVZ"));
    // 3 * 1024 * 1024 equal bytes, 3,145,728 spaces, shrink to a few kilobytes when packed.
    ASSERT_TRUE(writeZipFile(dense, {{QStringLiteral("ARCHIVE.XML"), archiveXml.toUtf8()},
                                     {QStringLiteral("REPORTS\\dense.xml"), QByteArray(3 * 1024 * 1024, ' ')}})
                    .ok());
    auto loaded = importer.load(dense);
    ASSERT_FALSE(loaded.ok());
    // The wording proves that the ratio of unpacked to packed size was the ground for refusal, and
    // not the entry's size.
    EXPECT_TRUE(loaded.error().contains(QStringLiteral("times its packed size"))) << loaded.error().toStdString();

    // Limits of its own: past the total, past the number of entries.
    ZipLimits small;
    // Only the total is lowered and the other limits keep their defaults, so the message has to
    // name the 50 bytes.
    small.totalBytes = 50;
    auto total = readZipFile(dataFile("hostile-names.kvz"), small);
    ASSERT_FALSE(total.ok());
    EXPECT_TRUE(total.error().contains(QStringLiteral("more than 50 bytes"))) << total.error().toStdString();
    // Put back to the defaults first; otherwise the 50-byte total could refuse the archive before
    // the number of entries counts.
    small = ZipLimits{};
    small.entries = 1;
    EXPECT_FALSE(readZipFile(dataFile("hostile-names.kvz"), small).ok());

    // An honest archive of the same size that does not pack well still loads.
    QByteArray layout;
    // Filler with little repetition: each round appends a product in base 36 until 2,097,152 bytes
    // are reached. The cast keeps the product in 64 bits; without it, i = 2 would already wrap, as
    // 5,308,871,522 exceeds 32 bits.
    for (int i = 0; layout.size() < 2 * 1024 * 1024; ++i)
        layout += QByteArray::number(quint64(i) * 2654435761u, 36);
    const QString honest = dir.filePath(QStringLiteral("honest.KVZ"));
    ASSERT_TRUE(writeZipFile(honest, {{QStringLiteral("ARCHIVE.XML"), archiveXml.toUtf8()},
                                      {QStringLiteral("REPORTS\\dense.xml"), layout}})
                    .ok());
    auto good = importer.load(honest);
    EXPECT_TRUE(good.ok()) << good.error().toStdString();
    // A successful load writes nothing to the target either; that is left to install().
    EXPECT_EQ(filesBelow(target), QStringList());
}

TEST(ReportArchiveNames, BaseNamesAndSwitches)
{
    struct Case {
        const char *entry;
        const char *base;
        bool usable;
    };
    // The base name is whatever follows the last separator of either kind, so "a/b\c" gives "c"
    // and "REPORTS\" gives an empty name. "C:evil" and the name with a tab hold no separator, pass
    // through uncut and are refused as file names afterwards.
    const Case cases[] = {{"REPORTS\\open.xml", "open.xml", true}, {"REPORTS\\..\\..\\x", "x", true},
                          {"/etc/passwd", "passwd", true},          {"a/b\\c", "c", true},
                          {"REPORTS\\..", "..", false},             {"REPORTS\\", "", false},
                          {"C:evil", "C:evil", false},               {"tab\there", "tab\there", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(entryBaseName(QString::fromUtf8(c.entry)), QString::fromUtf8(c.base));
        EXPECT_EQ(isUsableFileName(entryBaseName(QString::fromUtf8(c.entry))), c.usable);
    }
    // Switches may begin with "/", "-" or "\" and in either case; the argument without such a sign
    // is taken as the archive.
    ImportSwitches s = readImportCommandLine({QStringLiteral("x.kvz"), QStringLiteral("/r"), QStringLiteral("-A")});
    EXPECT_EQ(s.archive, QStringLiteral("x.kvz"));
    EXPECT_TRUE(s.replace);
    EXPECT_TRUE(s.automatic);
    s = readImportCommandLine({QStringLiteral("\\R")});
    EXPECT_TRUE(s.replace);
    EXPECT_FALSE(s.automatic);
    EXPECT_TRUE(s.archive.isEmpty());
}

} // namespace
} // namespace kvtest
