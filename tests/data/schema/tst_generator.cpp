// The generated database definition file, and the generator's refusal of a
// schema that breaks its rules.

#include <schema/catalog.h>

#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::schema;

namespace {

// Gives an empty document when the file cannot be opened or parsed. The root check and the count
// of 112 fields then fail, so the tests need no error from here.
QDomDocument masterXml()
{
    QFile f(QStringLiteral(KV_MASTERDATABASE_XML));
    QDomDocument doc;
    if (f.open(QIODevice::ReadOnly))
        doc.setContent(&f);
    return doc;
}

// Takes direct children with the given tag only, in document order, which the order checks depend
// on.
QList<QDomElement> children(const QDomElement &parent, const QString &tag)
{
    QList<QDomElement> out;
    for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag))
        out << e;
    return out;
}

// The outcome of one generator run: its exit code and what it wrote to the error output.
struct GeneratorRun {
    int exitCode;
    QString errors;
};

// Writes the text to bad.schema in a temporary folder and runs the Python generator on it. The
// output path lies in the same folder, so everything goes away when the function returns.
GeneratorRun runGenerator(const QString &schemaText)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("bad.schema")));
    f.open(QIODevice::WriteOnly);
    f.write(schemaText.toUtf8());
    // Closing writes the buffered text out before the other process opens the file.
    f.close();
    QProcess p;
    p.start(QStringLiteral(KV_PYTHON3), {QStringLiteral(KV_SCHEMA_GENERATOR), f.fileName(), dir.filePath(QStringLiteral("out"))});
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

const char *kRegisterNothing = "";

} // namespace

// Checks the generated XML against the catalogue in both directions: the number of tables is equal
// and each one is found by name, with the same fields in the same order.
TEST(MasterDatabaseXml, RootAndOrderedTables)
{
    const QDomDocument doc = masterXml();
    const QDomElement root = doc.documentElement();
    ASSERT_EQ(root.tagName(), QStringLiteral("kelvaro-database-definition"));
    EXPECT_EQ(root.attribute(QStringLiteral("version")), QStringLiteral("1.0"));
    EXPECT_FALSE(root.attribute(QStringLiteral("generated")).isEmpty());
    const QDomElement first = root.firstChildElement();
    EXPECT_EQ(first.tagName(), QStringLiteral("tables"));
    EXPECT_EQ(first.nextSiblingElement().tagName(), QStringLiteral("views"));

    const auto tableElements = children(first, QStringLiteral("table"));
    EXPECT_EQ(tableElements.size(), qsizetype(tables().size()));
    QByteArray previous;
    for (const QDomElement &t : tableElements) {
        const QByteArray name = t.attribute(QStringLiteral("name")).toLatin1().toLower();
        // Names must rise strictly in lower case, which rules out duplicates too. The first
        // comparison is with an empty value, which is less than any name.
        EXPECT_LT(previous, name);
        previous = name;
        const Table *schemaTable = findTable(t.attribute(QStringLiteral("name")));
        ASSERT_NE(schemaTable, nullptr);
        const auto fields = children(t.firstChildElement(QStringLiteral("fields")), QStringLiteral("field"));
        // Stops on a different count, because the loop below uses the same index for both lists.
        ASSERT_EQ(fields.size(), qsizetype(schemaTable->columns.size())) << schemaTable->name;
        for (qsizetype i = 0; i < fields.size(); ++i)
            EXPECT_EQ(fields[i].attribute(QStringLiteral("name")), QLatin1String(schemaTable->columns[size_t(i)].name));
    }
}

TEST(MasterDatabaseXml, FieldAttributes)
{
    const QDomDocument doc = masterXml();
    QHash<QString, QDomElement> users;
    for (QDomElement t = doc.documentElement().firstChildElement(QStringLiteral("tables")).firstChildElement();
         !t.isNull(); t = t.nextSiblingElement()) {
        if (t.attribute(QStringLiteral("name")) == QLatin1String("USERS")) {
            // Kept by name, so the checks after the loop can pick single fields in any order.
            for (const QDomElement &f : children(t.firstChildElement(QStringLiteral("fields")), QStringLiteral("field")))
                users.insert(f.attribute(QStringLiteral("name")), f);
            // One element per index column, ordered by name; the key's index is "PrimaryKey".
            const auto indexes = children(t.firstChildElement(QStringLiteral("indexes")), QStringLiteral("index"));
            // Must hold before the elements are read by number.
            ASSERT_EQ(indexes.size(), 3);
            EXPECT_EQ(indexes[0].attribute(QStringLiteral("name")), QStringLiteral("PrimaryKey"));
            EXPECT_EQ(indexes[0].attribute(QStringLiteral("primary")), QStringLiteral("True"));
            EXPECT_EQ(indexes[0].attribute(QStringLiteral("unique")), QStringLiteral("True"));
            EXPECT_EQ(indexes[0].attribute(QStringLiteral("column")), QStringLiteral("USERS_ID"));
            // An ordinary index is named after its table and column, here USERS and OPERID.
            EXPECT_EQ(indexes[2].attribute(QStringLiteral("name")), QStringLiteral("USERS_OPERID"));
            // What does not apply is left out altogether; there is no attribute with the value
            // False.
            EXPECT_FALSE(indexes[2].hasAttribute(QStringLiteral("primary")));
            EXPECT_FALSE(indexes[2].hasAttribute(QStringLiteral("unique")));
        }
    }
    // Also proves that the loop met the USERS table at all, with the same 112 columns as in the
    // catalogue test.
    ASSERT_EQ(users.size(), 112);
    const QDomElement key = users.value(QStringLiteral("USERS_ID"));
    EXPECT_EQ(key.attribute(QStringLiteral("type")), QStringLiteral("3"));
    EXPECT_EQ(key.attribute(QStringLiteral("identity")), QStringLiteral("-1"));
    // A column that may not be null simply lacks the attribute; one that may, such as OPERID
    // below, has it with the value -1.
    EXPECT_FALSE(key.hasAttribute(QStringLiteral("nullable")));

    const QDomElement oper = users.value(QStringLiteral("OPERID"));
    EXPECT_EQ(oper.attribute(QStringLiteral("type")), QStringLiteral("130"));
    EXPECT_EQ(oper.attribute(QStringLiteral("length")), QStringLiteral("8"));
    EXPECT_EQ(oper.attribute(QStringLiteral("nullable")), QStringLiteral("-1"));
    EXPECT_EQ(oper.attributes().count(), 4); // name, nullable, type, length: nothing else

    const QDomElement supervisor = users.value(QStringLiteral("SUPERVISOR"));
    EXPECT_EQ(supervisor.attribute(QStringLiteral("type")), QStringLiteral("11"));
    EXPECT_EQ(supervisor.attribute(QStringLiteral("default")), QStringLiteral("0"));
    EXPECT_FALSE(supervisor.hasAttribute(QStringLiteral("nullable")));
    // The default is written twice, as an attribute and as a child element, and both have to say
    // 0.
    EXPECT_EQ(supervisor.firstChildElement(QStringLiteral("default")).text(), QStringLiteral("0"));

    EXPECT_FALSE(users.value(QStringLiteral("EMAILSIGNATURE")).hasAttribute(QStringLiteral("length")));
    EXPECT_EQ(users.value(QStringLiteral("OPPASSHASH")).attribute(QStringLiteral("length")), QStringLiteral("128"));
}

// Counts the views whose defined() holds and expects as many elements, so a view that is known
// only by name must not appear in the file.
TEST(MasterDatabaseXml, ViewsHoldOnlyDefinedViews)
{
    const QDomDocument doc = masterXml();
    const auto viewElements =
        children(doc.documentElement().firstChildElement(QStringLiteral("views")), QStringLiteral("view"));
    int defined = 0;
    for (const View &v : views())
        defined += v.defined() ? 1 : 0;
    EXPECT_EQ(viewElements.size(), defined);
}

TEST(SchemaGenerator, RefusesColumnsOutOfLookupOrder)
{
    const auto run = runGenerator(QStringLiteral("table T key=T_ID\n  T_ID integer\n  NAME text 10\nend\n"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("bad.schema:3"))) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("out of lookup order"))) << run.errors.toStdString();
}

// Feeds the generator small schemas, each with a mistake of its own, and looks for the words that
// name it.
TEST(SchemaGenerator, RefusesBrokenSchemas)
{
    struct Case {
        const char *text;
        const char *message;
    };
    // Where a text has two columns they stand in lookup order, so the order check cannot be what
    // refuses it. The message is only a part of the expected output. T_T_ID is the name made from
    // table T and column T_ID.
    const Case cases[] = {
        {"table T key=T_ID\n  NAME text 10\nend\n", "key T_ID is not a column"},
        {"table T key=T_ID\n  NAME text\n  T_ID integer\nend\n", "needs a size"},
        {"table T key=T_ID\n  NAME string 5\n  T_ID integer\nend\n", "needs one of the types"},
        {"table T key=T_ID object=Tee\n  T_ID integer\nend\n", "never registered"},
        {"table T key=T_ID\n  T_ID integer\nend\nregister client Nope\n", "no table has the object type Nope"},
        {"table T key=T_ID\n  ORDER integer\n  T_ID integer\nend\n", "reserved word"},
        {"table T key=T_ID\n  T_ID integer\n", "has no end"},
        {"view V key=A join=V\n  A integer\n  sql sqlite\n  select 1 as A\n  endsql\nend\nregister joins V\n",
         "query for both engines"},
        {"view V key=A join=V\n  A integer\n  defaults A\nend\nregister joins V\n", "is not shown"},
        {"view V key=A join=V\n  A integer show\n  defaults B\nend\nregister joins V\n", "not a column of view"},
        {"view V key=A join=V\n  A integer show width=wide\nend\nregister joins V\n", "whole number"},
        {"view V key=A join=V\n  A integer show sort=B\nend\nregister joins V\n", "sort column B"},
        {"table T key=T_ID\n  T_ID integer\n  index NAME\nend\n", "index column NAME is not a column"},
        {"table T key=T_ID\n  T_ID integer\n  index T_ID\n  index T_ID\nend\n", "index T_T_ID is declared twice"},
        {"view V key=A join=V\n  A integer show caption=\"open\nend\n", "cannot read the line"},
    };
    for (const Case &c : cases) {
        const auto run = runGenerator(QLatin1String(c.text));
        // The exit code alone would not tell one refusal from another, so the message is checked
        // as well.
        EXPECT_EQ(run.exitCode, 1) << c.text;
        EXPECT_TRUE(run.errors.contains(QLatin1String(c.message))) << c.text << " -> " << run.errors.toStdString();
    }
    (void)kRegisterNothing;
}

// The counterpart to the refusals: a correct schema has to pass, or a generator that refuses
// everything would satisfy the tests above. One query ends with a semicolon and the other does
// not, and both are accepted.
TEST(SchemaGenerator, AcceptsAViewWithQueriesForBothEngines)
{
    const auto run = runGenerator(QStringLiteral(
        "table T key=T_ID\n  NAME text 10\n  T_ID integer\nend\n"
        "view V key=T_ID join=ViewT\n  NAME text 10\n  T_ID integer\n"
        "  sql sqlite\n    SELECT T_ID, NAME FROM T;\n  endsql\n"
        "  sql postgresql\n    SELECT T_ID, NAME FROM T\n  endsql\nend\nregister joins ViewT\n"));
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
}
