// What the schema source can say about views beyond columns and metadata:
// one query for both engines, a hand-written module class, views without a
// module; and the generated outputs for the real schema.

#include <schema/catalog.h>

#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::schema;

namespace {

// Holds all that a generator run leaves behind, read into memory because the folder with the files
// is deleted when runGenerator returns. An output that was not written is an empty string here, so
// the tests look at exitCode first and print the outputs or errors when a check fails.
struct GeneratorRun {
    int exitCode = -1;
    QString errors;
    QString header;  // tables/kelvarodm.h
    QString source;  // tables/kelvarodm.cpp
    QString sqlite;  // kelvaro_sqlite.sql
    QString postgres;
};

// A file that cannot be opened gives an empty string and no test failure, because a refused schema
// may leave no outputs and the tests of refusals still need exitCode and errors.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Writes the schema text to a temporary folder, runs the Python generator on it with the schema
// file and an output folder as arguments, and reads back the results. The reading has to happen
// before the return, since QTemporaryDir removes the folder with the local variable.
GeneratorRun runGenerator(const QString &schemaText)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("views.schema")));
    f.open(QIODevice::WriteOnly);
    f.write(schemaText.toUtf8());
    // The generator is another process and reads the file from disk, so the buffered text has to
    // be flushed before it starts.
    f.close();
    const QString out = dir.filePath(QStringLiteral("out"));
    QProcess p;
    p.start(QStringLiteral(KV_PYTHON3), {QStringLiteral(KV_SCHEMA_GENERATOR), f.fileName(), out});
    // Blocks for up to 60 seconds. The exit code and the complete error text are there to read
    // once the process has ended.
    p.waitForFinished(60000);
    GeneratorRun run;
    run.exitCode = p.exitCode();
    run.errors = QString::fromUtf8(p.readAllStandardError());
    run.header = readText(out + QStringLiteral("/tables/kelvarodm.h"));
    run.source = readText(out + QStringLiteral("/tables/kelvarodm.cpp"));
    run.sqlite = readText(out + QStringLiteral("/kelvaro_sqlite.sql"));
    run.postgres = readText(out + QStringLiteral("/kelvaro_postgresql.sql"));
    return run;
}

// Put in front of each schema text in this file, so that the views have a table T with the columns
// they select.
const char *const kTable = "table T key=T_ID\n  NAME text 10\n  T_ID integer\nend\n";

TEST(ViewSchema, OneQueryServesBothEngines)
{
    const auto run = runGenerator(QLatin1String(kTable) +
                                  QStringLiteral("view V key=T_ID join=ViewT\n  NAME text 10 show\n  T_ID integer\n"
                                                 "  sql any\n    SELECT T_ID, NAME\n    FROM T\n  endsql\nend\n"
                                                 "register joins ViewT\n"));
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // The query keeps its inner layout but loses the indentation in front of its first line. "
    // SELECT T_ID, NAME" becomes "SELECT T_ID, NAME", while "    FROM T" keeps its four spaces and
    // gets the closing semicolon.
    const QString create = QStringLiteral("CREATE VIEW V AS\nSELECT T_ID, NAME\n    FROM T;");
    EXPECT_TRUE(run.sqlite.contains(create)) << run.sqlite.toStdString();
    EXPECT_TRUE(run.postgres.contains(create)) << run.postgres.toStdString();
    // Without a module attribute, TVDM is just another name for the generated class.
    EXPECT_TRUE(run.header.contains(QStringLiteral("using TVDM = TGeneratedDM<TV, IV>;")));
}

TEST(ViewSchema, AModuleWrittenByHandTakesTheGeneratedPlace)
{
    // This view has no sql block and is still accepted.
    const auto run = runGenerator(QLatin1String(kTable) +
                                  QStringLiteral("view V key=T_ID join=ViewT module=views/vmodule.h\n"
                                                 "  NAME text 10 show\n  T_ID integer\nend\nregister joins ViewT\n"));
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // The generated class becomes the base; the hand-written header is
    // included after it and provides TVDM, which registration and the record use.
    EXPECT_TRUE(run.header.contains(QStringLiteral("using TVDMBase = TGeneratedDM<TV, IV>;")));
    // The text "using TVDM =" does not occur in "using TVDMBase =", so this finds the plain alias
    // alone. With that alias present, the class from the hand-written header would be a second
    // definition of TVDM.
    EXPECT_FALSE(run.header.contains(QStringLiteral("using TVDM =")));
    // indexOf gives -1 for text that is not found, so a missing include fails here as well as one
    // placed too early.
    EXPECT_GT(run.header.indexOf(QStringLiteral("#include <views/vmodule.h>")),
              run.header.indexOf(QStringLiteral("} // namespace kv::data")));
    EXPECT_TRUE(run.source.contains(QStringLiteral("RegisterJoinType(QStringLiteral(\"ViewT\"), TVDM::Create(connection));")));
    EXPECT_TRUE(run.source.contains(QStringLiteral("&TVDM::Create")));
}

TEST(ViewSchema, AViewWithoutJoinTypeHasNoRecordClass)
{
    const auto run = runGenerator(QLatin1String(kTable) +
                                  QStringLiteral("view vt key=T_ID\n  NAME text 10\n  T_ID integer\n"
                                                 "  sql any\n    SELECT T_ID, NAME FROM T\n  endsql\nend\n"));
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // The space after the name keeps a longer class name that begins with Tvt from matching.
    EXPECT_FALSE(run.header.contains(QStringLiteral("class Tvt ")));
    EXPECT_TRUE(run.sqlite.contains(QStringLiteral("CREATE VIEW vt AS")));
}

TEST(ViewSchema, RefusesBrokenViewStatements)
{
    // The text is appended to kTable. The message is a fragment that must occur somewhere in the
    // error output, not the whole line.
    struct Case {
        const char *text;
        const char *message;
    };
    // In order: any next to a single engine, any given twice, an unknown engine, a module without
    // a join type, a module path that is not a header, and a module on a table.
    const Case cases[] = {
        {"view V key=T_ID join=ViewT\n  T_ID integer\n  sql any\n  SELECT 1\n  endsql\n"
         "  sql sqlite\n  SELECT 2\n  endsql\nend\nregister joins ViewT\n",
         "query for both engines"},
        {"view V key=T_ID join=ViewT\n  T_ID integer\n  sql any\n  SELECT 1\n  endsql\n"
         "  sql any\n  SELECT 2\n  endsql\nend\nregister joins ViewT\n",
         "two queries for any"},
        {"view V key=T_ID join=ViewT\n  T_ID integer\n  sql mysql\n  SELECT 1\n  endsql\nend\nregister joins ViewT\n",
         "sql sqlite|postgresql|any"},
        {"view V key=T_ID module=views/v.h\n  T_ID integer\nend\n", "has a module but no join type"},
        {"view V key=T_ID join=ViewT module=../v.cpp\n  T_ID integer\nend\nregister joins ViewT\n",
         "is not a header path"},
        {"table T key=T_ID module=views/v.h\n  T_ID integer\nend\n", "unknown attribute module"},
    };
    for (const Case &c : cases) {
        const auto run = runGenerator(QLatin1String(kTable) + QLatin1String(c.text));
        // A failed expectation does not end the loop, so the remaining cases still run. The schema
        // text is printed to tell which one failed.
        EXPECT_EQ(run.exitCode, 1) << c.text;
        EXPECT_TRUE(run.errors.contains(QLatin1String(c.message))) << c.text << " -> " << run.errors.toStdString();
    }
}

TEST(ViewSchema, TheDefinitionFileHoldsEveryViewWithBothQueries)
{
    QFile f(QStringLiteral(KV_MASTERDATABASE_XML));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(&f));
    // If the element is missing, the loop below does not run and the comparison of names fails on
    // an empty list.
    const QDomElement viewList = doc.documentElement().firstChildElement(QStringLiteral("views"));
    QStringList names;
    for (QDomElement v = viewList.firstChildElement(QStringLiteral("view")); !v.isNull();
         v = v.nextSiblingElement(QStringLiteral("view"))) {
        names << v.attribute(QStringLiteral("name"));
        QStringList engines;
        for (QDomElement s = v.firstChildElement(QStringLiteral("source")); !s.isNull();
             s = s.nextSiblingElement(QStringLiteral("source"))) {
            // Collected in document order, so the comparison below also requires sqlite to come
            // before postgresql and neither to occur twice.
            engines << s.attribute(QStringLiteral("engine"));
            EXPECT_TRUE(s.text().trimmed().startsWith(QStringLiteral("SELECT"))) << names.last().toStdString();
        }
        EXPECT_EQ(engines, QStringList({"sqlite", "postgresql"})) << names.last().toStdString();
    }
    // The list is compared whole and in order, so adding, removing, renaming or moving a view in
    // the definition file means changing it here too.
    EXPECT_EQ(names, QStringList({"VIEWBUGS", "VIEWCONFIGREPORTS", "VIEWCURINQ", "VIEWEMAILINBOX", "VIEWFINDINQUIRY",
                                  "VIEWHISINQ", "VIEWINQUIRY", "VIEWINQUIRYINTAKEFORMS", "VIEWINTAKEFORMS",
                                  "VIEWREPORTS", "viewtasks"}));
    // The same demand on the catalogue compiled into the schema library, which is reached without
    // the XML file.
    for (const View &v : views()) {
        EXPECT_TRUE(v.defined()) << v.name;
        EXPECT_FALSE(v.columns.empty()) << v.name;
    }
}

} // namespace
