// The statements the patcher runs: the Access and SQL Server texts as earlier
// versions wrote them, the declarations of SQLite and PostgreSQL, and names
// and defaults that are refused before they reach a statement.
#include <dbpatch/patchstatements.h>

#include <QDomDocument>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::dbpatch;
using db::SqlMode;

namespace {

// A table element holding one field with the given attributes.
struct Doc {
    // The elements are handles into this document's tree, not copies of it.
    QDomDocument doc;
    QDomElement table;
    QDomElement field;
    explicit Doc(const QString &fieldXml, const QString &tableName = QStringLiteral("T"))
    {
        // The two-argument arg() fills both places in one pass, so a "%1" inside the field text
        // would stay as it is.
        const QString xml = QStringLiteral("<tables><table name=\"%1\"><fields>%2</fields><indexes/></table></tables>")
                                .arg(tableName, fieldXml);
        EXPECT_TRUE(doc.setContent(xml));
        // The walk relies on the fixed shape above: the root's first child is the table, the
        // table's first child is the field list, and the first entry of that list is the field.
        table = doc.documentElement().firstChildElement();
        field = table.firstChildElement().firstChildElement();
    }
};

} // namespace

TEST(ColumnTypeSql, AccessAndSqlServerTexts)
{
    struct Row {
        const char *field;
        SqlMode mode;
        const char *expected;
    };
    // A field is nullable with "-1"; "0" or no attribute gives NOT NULL. Type 130 needs a numeric
    // length to become NVARCHAR(n), so a missing length or "x" gives TEXT. SQL Server adds DEFAULT
    // (0) to a required BIT and turns Now() into GetDate(), whereas the Access text leaves the
    // default out.
    const Row rows[] = {
        {R"x(<field name="A" nullable="-1" type="130" length="50"/>)x", SqlMode::SqlServer, "NVARCHAR(50)"},
        {R"x(<field name="A" type="130" length="50"/>)x", SqlMode::SqlServer, "NVARCHAR(50) NOT NULL"},
        {R"x(<field name="A" nullable="-1" type="130"/>)x", SqlMode::Access, "TEXT"},
        {R"x(<field name="A" nullable="-1" type="130" length="x"/>)x", SqlMode::Access, "TEXT"},
        {R"x(<field name="A" type="11"/>)x", SqlMode::SqlServer, "BIT NOT NULL DEFAULT (0)"},
        {R"x(<field name="A" type="11"/>)x", SqlMode::Access, "BIT NOT NULL"},
        {R"x(<field name="A" nullable="-1" default="Now()" type="7"/>)x", SqlMode::SqlServer, "DATETIME DEFAULT(GetDate())"},
        {R"x(<field name="A" nullable="-1" default="Now()" type="7"/>)x", SqlMode::Access, "DATETIME"},
        {R"x(<field name="A" default="5" type="3"/>)x", SqlMode::SqlServer, "INT NOT NULL DEFAULT (5)"},
        {R"x(<field name="A" type="3" identity="-1"/>)x", SqlMode::SqlServer, "INT IDENTITY NOT NULL"},
        {R"x(<field name="A" nullable="-1" type="6"/>)x", SqlMode::SqlServer, "MONEY"},
        {R"x(<field name="A" nullable="-1" type="6"/>)x", SqlMode::Access, "CURRENCY"},
        {R"x(<field name="A" nullable="-1" type="5"/>)x", SqlMode::Access, "FLOAT"},
        {R"x(<field name="A" nullable="-1" type="17"/>)x", SqlMode::Access, "SMALLINT"},
        {R"x(<field name="A" nullable="-1" type="128"/>)x", SqlMode::Access, "IMAGE"},
        {R"x(<field name="A" nullable="0" type="3"/>)x", SqlMode::Access, "INT NOT NULL"},
    };
    for (const Row &r : rows) {
        Doc d(QString::fromUtf8(r.field));
        auto sql = ColumnTypeSql(d.field, r.mode);
        // A fatal check, because the next line reads the value and a failed result has none.
        ASSERT_TRUE(sql.ok()) << r.field << " " << sql.error().toStdString();
        EXPECT_EQ(*sql, QString::fromUtf8(r.expected)) << r.field;
    }
}

TEST(ColumnTypeSql, UnknownTypeNamesItsAdoName)
{
    struct Row {
        int type;
        const char *message;
    };
    // The message is the number, a colon and the type's name. A number with no known name, such as
    // 999, gets "<Unknown>" so the text keeps its shape.
    const Row rows[] = {{202, "Unknown type 202:adVarWChar"}, {0, "Unknown type 0:adEmpty"},
                        {205, "Unknown type 205:adLongVarBinary"}, {999, "Unknown type 999:<Unknown>"}};
    for (const Row &r : rows) {
        Doc d(QStringLiteral("<field name=\"A\" type=\"%1\"/>").arg(r.type));
        // The refusal does not depend on the engine: four modes must give the same words.
        for (SqlMode mode : {SqlMode::Access, SqlMode::SqlServer, SqlMode::SQLite, SqlMode::PostgreSQL}) {
            auto sql = ColumnTypeSql(d.field, mode);
            ASSERT_FALSE(sql.ok());
            EXPECT_EQ(sql.error(), QString::fromUtf8(r.message));
        }
    }
}

TEST(ColumnTypeSql, EnginesDeclareAsANewDatabaseDoes)
{
    struct Row {
        const char *field;
        const char *sqlite;
        const char *postgres;
    };
    // Text with a length compares without regard to case on both engines, while unlimited text
    // stays plain. PostgreSQL holds the boolean in a smallint, so the default 0 fits both columns.
    // Now() becomes local time in whole seconds on both. The money field gets a scale of 4
    // although its XML gives just the precision.
    const Row rows[] = {
        {R"x(<field name="A" nullable="-1" type="130" length="50"/>)x", "TEXT COLLATE NOCASE", "citext"},
        {R"x(<field name="A" nullable="-1" type="130"/>)x", "TEXT", "text"},
        {R"x(<field name="A" default="0" type="11"/>)x", "BOOLEAN NOT NULL DEFAULT 0", "smallint NOT NULL DEFAULT 0"},
        {R"x(<field name="A" nullable="-1" type="7"/>)x", "DATETIME", "timestamp"},
        {R"x(<field name="A" nullable="-1" default="Now()" type="7"/>)x",
         "DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))", "timestamp DEFAULT LOCALTIMESTAMP(0)"},
        {R"x(<field name="A" nullable="-1" type="6" precision="19"/>)x", "NUMERIC", "numeric(19,4)"},
        {R"x(<field name="A" nullable="-1" type="2"/>)x", "INTEGER", "smallint"},
        {R"x(<field name="A" nullable="-1" type="128"/>)x", "BLOB", "bytea"},
    };
    for (const Row &r : rows) {
        Doc d(QString::fromUtf8(r.field));
        // valueOr({}) makes an error show up as an empty string next to the expected text.
        EXPECT_EQ(ColumnTypeSql(d.field, SqlMode::SQLite).valueOr({}), QString::fromUtf8(r.sqlite)) << r.field;
        EXPECT_EQ(ColumnTypeSql(d.field, SqlMode::PostgreSQL).valueOr({}), QString::fromUtf8(r.postgres)) << r.field;
    }
}

TEST(CreateTableSql, LinesJoinedByCrLfWithBracketedNamesOnSqlServer)
{
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QStringLiteral(
        "<table name=\"NOTES\"><fields><field name=\"ID\" type=\"3\" identity=\"-1\"/>"
        "<field name=\"BODY\" nullable=\"-1\" type=\"130\"/></fields>"
        "<indexes><index name=\"PrimaryKey\" primary=\"True\" unique=\"True\" column=\"ID\"/>"
        "<index name=\"NOTES_BODY\" column=\"BODY\"/></indexes></table>")));
    // The function takes the table element itself, which is the root of this document.
    auto sql = CreateTableSql(doc.documentElement(), SqlMode::SqlServer);
    ASSERT_TRUE(sql.ok());
    // The comparison is exact, down to the space after the bracket and the CR LF around the comma.
    // Column names are bracketed and the table name is not. The two index elements add no
    // statement to the SQL Server list.
    EXPECT_EQ(*sql, QStringList{QStringLiteral("CREATE TABLE NOTES( \r\n[ID] INT IDENTITY NOT NULL\r\n,\r\n[BODY] TEXT\r\n)")});
    auto lite = CreateTableSql(doc.documentElement(), SqlMode::SQLite);
    ASSERT_TRUE(lite.ok());
    // SQLite accepts AUTOINCREMENT only on a column declared INTEGER PRIMARY KEY, so the key moves
    // into the column and the PrimaryKey index yields no statement. The other index follows as a
    // second entry, after the table it depends on.
    EXPECT_EQ(*lite, (QStringList{QStringLiteral("CREATE TABLE NOTES( \r\nID INTEGER PRIMARY KEY AUTOINCREMENT\r\n,\r\nBODY TEXT\r\n)"),
                                  QStringLiteral("CREATE INDEX NOTES_BODY ON NOTES (BODY)")}));
}

TEST(AddColumnSql, NotNullColumnsGetADefaultOnTheEngines)
{
    // Only the field is passed on, yet the statement names PROD: the table name is found through
    // the field's ancestors, so the field must still be attached to its table.
    Doc d(QStringLiteral("<field name=\"CODE\" type=\"130\" length=\"10\"/>"), QStringLiteral("PROD"));
    EXPECT_EQ(AddColumnSql(d.field, SqlMode::SqlServer).valueOr({}), QStringLiteral("ALTER TABLE PROD ADD CODE NVARCHAR(10) NOT NULL"));
    // SQLite refuses to add a NOT NULL column without a default, since existing rows would have no
    // value. Text gets '' and the number below gets 0.
    EXPECT_EQ(AddColumnSql(d.field, SqlMode::SQLite).valueOr({}),
              QStringLiteral("ALTER TABLE PROD ADD CODE TEXT COLLATE NOCASE NOT NULL DEFAULT ''"));
    Doc n(QStringLiteral("<field name=\"QTY\" type=\"3\"/>"), QStringLiteral("PROD"));
    EXPECT_EQ(AddColumnSql(n.field, SqlMode::PostgreSQL).valueOr({}), QStringLiteral("ALTER TABLE PROD ADD QTY integer NOT NULL DEFAULT 0"));
}

TEST(Names, AnythingButAPlainNameOrValueIsRefused)
{
    // The type is valid and the field nullable, so the name is the one thing left to refuse. The
    // column and table functions must both check it, as each puts it into a statement.
    Doc badColumn(QStringLiteral("<field name=\"x; DROP TABLE USERS\" nullable=\"-1\" type=\"3\"/>"));
    for (SqlMode mode : {SqlMode::Access, SqlMode::SQLite, SqlMode::PostgreSQL}) {
        EXPECT_FALSE(AddColumnSql(badColumn.field, mode).ok());
        EXPECT_FALSE(CreateTableSql(badColumn.table, mode).ok());
    }
    Doc badTable(QStringLiteral("<field name=\"A\" nullable=\"-1\" type=\"3\"/>"), QStringLiteral("T(A int);--"));
    EXPECT_FALSE(CreateTableSql(badTable.table, SqlMode::SQLite).ok());
    // A default is checked by ColumnTypeSql() and again on the AddColumnSql() route, so neither
    // way lets the text through.
    Doc badDefault(QStringLiteral("<field name=\"A\" default=\"0); DROP TABLE X; --\" type=\"3\"/>"));
    EXPECT_FALSE(ColumnTypeSql(badDefault.field, SqlMode::SqlServer).ok());
    EXPECT_FALSE(AddColumnSql(badDefault.field, SqlMode::SQLite).ok());
    // A single space in a column name is enough for a refusal.
    EXPECT_FALSE(CreateIndexSql(QStringLiteral("T"), QStringLiteral("I"), {QStringLiteral("A B")}, false).ok());

    // Accepted are signed and decimal numbers, Now(), NULL and a quoted string whose inner quotes
    // are doubled.
    for (const char *ok : {"0", "-1", "2.5", "'text'", "'it''s'", "Now()", "NULL"})
        EXPECT_TRUE(isPlainDefault(QString::fromUtf8(ok))) << ok;
    // 'a' || 'b' starts and ends with a quote, so looking at both ends is not enough: the inner
    // quotes must be followed too. An empty default is refused as well.
    for (const char *bad : {"'open", "'a' || 'b'", "1; DROP", "now() + 1", ""})
        EXPECT_FALSE(isPlainDefault(QString::fromUtf8(bad))) << bad;
}

TEST(CreateViewSql, OnlyTheStatementEndIsLeftOff)
{
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QStringLiteral(
        "<view name=\"V\"><fields/><source>SELECT 'a;b' AS X FROM T;</source>"
        "<source engine=\"postgresql\">SELECT 'pg;' AS X FROM T ; </source></view>")));
    // SQLite has no source of its own here and falls back to the one without an engine. The
    // semicolon inside 'a;b' is part of a string and stays; the one that ends the statement goes.
    EXPECT_EQ(CreateViewSql(doc.documentElement(), SqlMode::SQLite, false).valueOr({}),
              QStringList{QStringLiteral("CREATE VIEW V as SELECT 'a;b' AS X FROM T")});
    // PostgreSQL takes the source marked for it, and the spaces around its final semicolon go too.
    // With the last argument true the old view is dropped first, as the name must be free before
    // CREATE VIEW.
    EXPECT_EQ(CreateViewSql(doc.documentElement(), SqlMode::PostgreSQL, true).valueOr({}),
              (QStringList{QStringLiteral("DROP VIEW V"), QStringLiteral("CREATE VIEW V as SELECT 'pg;' AS X FROM T")}));
}

TEST(SpecialPatches, WidthsAndStatements)
{
    const auto rules = specialPatchRules();
    // The rules are picked by position below, so a wrong count has to stop the test here.
    ASSERT_EQ(rules.size(), 2);
    EXPECT_TRUE(specialPatchNeeded(rules[0], 50));
    EXPECT_TRUE(specialPatchNeeded(rules[0], 253));
    EXPECT_FALSE(specialPatchNeeded(rules[0], 255));
    EXPECT_FALSE(specialPatchNeeded(rules[0], 0)); // no declared width: holds any length
    // The second rule is satisfied from 199 on, although its statement widens the column to 200:
    // 198 needs the patch and 199 does not.
    EXPECT_TRUE(specialPatchNeeded(rules[1], 198));
    EXPECT_FALSE(specialPatchNeeded(rules[1], 199));
    // The patch's name doubles as the id stored in DBHISTORY. The column change comes first and
    // the history row second, so run in this order the row follows the change it records.
    EXPECT_EQ(specialPatchSql(QStringLiteral("Email Inbox From Field Size")),
              (QStringList{QStringLiteral("ALTER TABLE EMAILINBOX ALTER COLUMN EMAILFROM varchar(255)"),
                           QStringLiteral("INSERT INTO DBHISTORY (PATCHID) VALUES ('Email Inbox From Field Size')")}));
    EXPECT_EQ(specialPatchSql(QStringLiteral("Email Inbox Subject Field Size")),
              (QStringList{QStringLiteral("ALTER TABLE EMAILINBOX ALTER COLUMN SUBJECT varchar(200)"),
                           QStringLiteral("INSERT INTO DBHISTORY (PATCHID) VALUES ('Email Inbox Subject Field Size')")}));
}
