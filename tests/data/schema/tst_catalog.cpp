// The schema catalogue against the tables, keys, column counts, column order
// and registration lists that the data layer is built on.

#include <schema/catalog.h>

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace kv::schema;

namespace {

// One expected table, compared field by field with the catalogue. The column count is exact, so a
// column added to or dropped from the schema needs its number changed here too.
struct Expected {
    const char *table;
    const char *objectType; // nullptr: not a client object type
    const char *key;
    int columns;
};

// The client's tables: name, object type, key and column count.
const Expected kClientTables[] = {
    {"BUGS", "Bugs", "BUGS_ID", 26},
    {"CATEGORY", "Category", "CATEGORY_ID", 3},
    {"CONTACTS", "Contacts", "CONTACTS_ID", 58},
    {"DEPTS", "Depts", "DEPTS_ID", 6},
    {"EMAILINBOX", "EMAILINBOX", "EMAILINBOX_ID", 15},
    {"FIELDMAP", "FieldMap", "FIELDMAP_ID", 9},
    {"FIELDS", "Fields", "FIELDS_ID", 5},
    {"GLOBALSETTINGS", "GlobalSettings", "GlobalSettings_ID", 7},
    {"HOTTIPS", "HotTips", "HOTTIPS_ID", 18},
    {"HTKEYS", "HTKeys", "HTKEYS_ID", 4},
    {"INQDATA", "InqData", "INQDATA_ID", 27},
    {"INQREPORTDATA", "InqReportData", "INQREPORTDATA_ID", 91},
    {"INQUIRY", "Inquiry", "INQUIRY_ID", 69},
    {"LINKLAUNCH", "LINKLAUNCH", "LINKLAUNCH_ID", 10},
    {"LINKS", "Links", "LINKS_ID", 15},
    {"LISTITEM", "ListItem", "LISTITEM_ID", 6},
    {"LISTS", "Lists", "LISTS_ID", 7},
    {"PRIORITY", "Priority", "PRIORITY_ID", 13},
    {"PROD", "Prod", "PROD_ID", 6},
    {"Reports", "Reports", "REPORT_ID", 11},
    {"RMA", "RMA", "RMA_ID", 29},
    {"TIMELOG", "TimeLog", "TIMELOG_ID", 22},
    {"TIMELOGAUDIT", "TimeLogAudit", "TIMELOGAUDIT_ID", 21},
    {"UNIQNUMS", "UniqNums", "UNIQNUMS_ID", 7},
    {"USERCOUNTS", "UserCounts", "USERCOUNTS_ID", 6},
    // 110 columns plus the two this version adds for the password hash and the
    // protected contact-manager password.
    {"USERS", "Users", "USERS_ID", 112},
    {"INQUIRYINTAKEFORMS", "InquiryIntakeForms", "INQUIRYINTAKEFORMS_ID", 8},
    {"INTAKEANSWERS", "IntakeAnswers", "INTAKEANSWER_ID", 5},
    {"INTAKEFORMFORMAT", "IntakeFormFormat", "INTAKEFORMFORMAT_ID", 3},
    {"INTAKEFORMQUESTIONS", "IntakeFormQuestions", "INTAKEFORMQUESTIONS_ID", 13},
    {"INTAKEFORMS", "IntakeForms", "INTAKEFORM_ID", 14},
    {"INTAKEQUESTIONS", "IntakeQuestions", "INTAKEQUESTION_ID", 10},
    {"TASKS", "Tasks", "TASKS_ID", 22},
    {"BUGLINKS", "BugLinks", "BUGLINKS_ID", 9},
    {"INQUIRY_BUGS", "INQUIRY_BUGS", "INQUIRY_BUGS_ID", 6},
    {"RATES", "RATES", "RATES_ID", 13},
    {"CONLINKS", "CONLINKS", "CONLINKS_ID", 8},
};

// The tables only the configuration utility declares.
const Expected kConfigTables[] = {
    {"CONFLDS", nullptr, "CONFLDS_ID", 7},       {"LAUNCH", nullptr, "LAUNCH_ID", 7},
    {"USERSETTINGS", nullptr, "USERSETTINGS_ID", 7}, {"QUEUE_VIEWS", nullptr, "VIEW_NAME", 2},
    {"BBSCMNTS", nullptr, "BBBSCmnt_Id", 7},     {"BBSMAIN", nullptr, "BBS_ID", 10},
    {"BBSPost", nullptr, "BBSPost_Id", 18},      {"BBSUser", nullptr, "BBSUSER_ID", 9},
    {"EMAILSENTBOX", nullptr, "SENTBOX_ID", 6},  {"REMINDERS", nullptr, "Reminders_Id", 11},
    {"CURRENTVIEWS", nullptr, "CURRENTVIEW_ID", 4}, {"DBHISTORY", nullptr, "DBHISTORY_ID", 3},
    {"CMTranslate", nullptr, "CMTRANSLATE_ID", 3},
};

// Finds a column by its exact spelling, upper and lower case included, and returns its position
// from 0, or -1 when the table has no such column. The order tests build on these positions.
int indexOf(const Table &t, const char *column)
{
    for (size_t i = 0; i < t.columns.size(); ++i) {
        if (std::strcmp(t.columns[i].name, column) == 0)
            return int(i);
    }
    return -1;
}

// Throws on an unknown name instead of returning null, so callers can use the reference at once.
// GoogleTest reports the exception as a failure of the running test, with the table's name in its
// text.
const Table &table(const char *name)
{
    const Table *t = findTable(QLatin1String(name));
    if (!t)
        throw std::runtime_error(std::string("no table ") + name);
    return *t;
}

// Lookup order compares names in lower case, byte by byte. The case matters for the underscore: it
// sorts before the small letters but after the capitals, so prod_id comes before prodname, while
// PROD_ID would come after PRODNAME.
QByteArray lowered(const char *name) { return QByteArray(name).toLower(); }

} // namespace

TEST(SchemaCatalog, ClientTablesHaveTheirObjectTypeKeyAndColumnCount)
{
    for (const Expected &e : kClientTables) {
        SCOPED_TRACE(e.table);
        const Table *t = findTable(QLatin1String(e.table));
        // Ends the whole test at the first missing table, because the lines below read through the
        // pointer.
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->name, e.table); // spelled as registered (Reports keeps its case)
        // EXPECT_STREQ compares the text, not the pointers, and case counts: BUGS is the table and
        // Bugs its object type.
        EXPECT_STREQ(t->objectType, e.objectType);
        EXPECT_STREQ(t->key, e.key);
        EXPECT_EQ(int(t->columns.size()), e.columns);
        EXPECT_TRUE(t->config) << "the configuration utility registers every client table too";
    }
}

TEST(SchemaCatalog, ConfigurationTablesHaveTheirKeyAndColumnCount)
{
    for (const Expected &e : kConfigTables) {
        SCOPED_TRACE(e.table);
        const Table *t = findTable(QLatin1String(e.table));
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->name, e.table);
        // Without an object type the client cannot ask for the table by type; what the utility
        // needs instead, the config flag and an interface id, is checked below.
        EXPECT_EQ(t->objectType, nullptr);
        EXPECT_STREQ(t->key, e.key);
        EXPECT_EQ(int(t->columns.size()), e.columns);
        EXPECT_TRUE(t->config);
        EXPECT_NE(t->interfaceId, nullptr);
    }
}

// Runs over the catalogue itself and not over the lists above, so a table that neither list names
// is checked as well.
TEST(SchemaCatalog, EveryTableHasItsKeyAmongItsColumnsAndColumnsInLookupOrder)
{
    for (const Table &t : tables()) {
        SCOPED_TRACE(t.name);
        // The key has to be spelled exactly as its column, as indexOf does not ignore case:
        // GlobalSettings_ID and GLOBALSETTINGS_ID would not match.
        EXPECT_NE(indexOf(t, t.key), -1);
        // Each name is compared with the one before it, hence the start at 1. The comparison is
        // strict, so two columns that differ only in case are refused as well.
        for (size_t i = 1; i < t.columns.size(); ++i)
            EXPECT_LT(lowered(t.columns[i - 1].name), lowered(t.columns[i].name)) << t.columns[i].name;
    }
}

TEST(SchemaCatalog, ColumnOrderSpotChecks)
{
    // The index is the position in lookup order, counted from 0.
    struct Case {
        const char *table;
        const char *column;
        int index;
    };
    // Order goes by characters, not by number: DATA1 is at 0, DATA10 to DATA19 take 1 to 10, and
    // DATA2 follows at 11. The underscore puts INQUIRY_ID before INQUIRYINTAKEFORMS_ID. A new
    // column moves every later one of its table, so these numbers may need to move with it.
    const Case cases[] = {
        {"INQREPORTDATA", "DATA1", 0},        {"INQREPORTDATA", "DATA10", 1},
        {"INQREPORTDATA", "DATA2", 11},       {"INQREPORTDATA", "INQNO", 42},
        {"INQUIRYINTAKEFORMS", "INQUIRY_ID", 3}, {"INQUIRYINTAKEFORMS", "INQUIRYINTAKEFORMS_ID", 4},
        {"INTAKEANSWERS", "INQUIRYINTAKE_ID", 1}, {"INTAKEANSWERS", "INQUIRYINTAKEFORMS_ID", 2},
        {"INTAKEFORMQUESTIONS", "INTAKEFORM_ID", 6}, {"INTAKEFORMQUESTIONS", "INTAKEFORMFORMAT_ID", 7},
        {"TASKS", "CreatedDate", 3},          {"TASKS", "ESCDATE", 6},
        {"TASKS", "EscOperId", 7},            {"TASKS", "ESCPriority_ID", 8},
        {"TASKS", "Prerequisite", 15},        {"TASKS", "TASKS_ID", 21},
        {"BBSPost", "BBS_Id", 1},             {"BBSPost", "BBSPost_Id", 2},
        {"RATES", "RATEVALUE", 12},           {"CONLINKS", "TEMPID", 7},
    };
    for (const Case &c : cases)
        EXPECT_EQ(indexOf(table(c.table), c.column), c.index) << c.table << "." << c.column;

    const Table &bugs = table("BUGS");
    // These pairs part at an underscore against a letter, the place where a sort by capitals would
    // turn them round.
    EXPECT_LT(indexOf(bugs, "PROD_ID"), indexOf(bugs, "PRODNAME"));
    const Table &users = table("USERS");
    // Both names share default_ in lower case, so r against s decides; in the next line the
    // underscore comes before the t of DEFAULTTEMPLATE.
    EXPECT_LT(indexOf(users, "DEFAULT_RATE_ID"), indexOf(users, "Default_Signature"));
    EXPECT_LT(indexOf(users, "Default_Signature"), indexOf(users, "DEFAULTTEMPLATE"));
    const Table &inquiry = table("INQUIRY");
    // The two names differ only in the underscore and are two separate columns. They must be
    // direct neighbours, with creation_date first.
    EXPECT_EQ(indexOf(inquiry, "CREATION_DATE") + 1, indexOf(inquiry, "CreationDate"));
}

TEST(SchemaCatalog, TypesAndSizesSpotChecks)
{
    // Type, fieldType and size are checked together because none of them is enough alone: Text and
    // Memo share fieldType 24 and differ in type and in size.
    struct Case {
        const char *table;
        const char *column;
        ColumnType type;
        int fieldType;
        int size;
    };
    // In these cases a Text column has its length as size, a Boolean has 2 and the other types
    // have 0. ConID is Text of 42, while ANSWERVALUE is a Memo and has 0.
    const Case cases[] = {
        {"TASKS", "PROGRESS", ColumnType::Word, 4, 0},
        {"RATES", "RATEVALUE", ColumnType::Decimal, 8, 0},
        {"RATES", "RATETYPE", ColumnType::Text, 24, 7},
        {"RATES", "RATERESTRICTED", ColumnType::Boolean, 5, 2},
        {"RATES", "RATELOOKUP", ColumnType::Memo, 24, 0},
        {"INTAKEANSWERS", "ANSWERVALUE", ColumnType::Memo, 24, 0},
        {"TIMELOG", "BILLMINS", ColumnType::SmallInt, 2, 0},
        {"TIMELOG", "BILLAMNT", ColumnType::Float, 6, 0},
        {"TIMELOG", "BILLRATE", ColumnType::Decimal, 8, 0},
        {"LINKLAUNCH", "LINKICON", ColumnType::Bytes, 12, 0},
        {"BUGS", "ISSUETYPE", ColumnType::Word, 4, 0},
        {"INQUIRY", "FINISHED", ColumnType::Boolean, 5, 2},
        {"INQUIRY", "ESCDATE", ColumnType::DateTime, 11, 0},
        {"INQUIRY", "ConID", ColumnType::Text, 24, 42},
        {"USERS", "OP_CM_PASSWORD", ColumnType::Text, 24, 16},
        {"USERS", "OPPASS", ColumnType::Text, 24, 8},
        {"USERS", "OPPASSHASH", ColumnType::Text, 24, 128},
        {"USERS", "OP_CM_PASSWORD_PROT", ColumnType::Text, 24, 255},
        {"GLOBALSETTINGS", "DataKey", ColumnType::Text, 24, 12},
        {"USERSETTINGS", "DATA", ColumnType::Memo, 24, 0},
        {"EMAILINBOX", "EMAILMESSAGE", ColumnType::Text, 24, 255},
    };
    for (const Case &c : cases) {
        // The trace names table and column, as in RATES.RATEVALUE, for each failure in this round
        // of the loop.
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        const Column *col = table(c.table).column(QLatin1String(c.column));
        ASSERT_NE(col, nullptr);
        EXPECT_EQ(col->type, c.type);
        EXPECT_EQ(col->fieldType, c.fieldType);
        EXPECT_EQ(col->size, c.size);
    }
}

// Walks the columns of USERS once and gathers two things: how many names start with SEC_, each of
// which has to be a Boolean, and which columns carry the added flag.
TEST(SchemaCatalog, UsersHasEightyRightColumnsAndTheTwoAddedSecretColumns)
{
    const Table &users = table("USERS");
    int rights = 0;
    QStringList added;
    for (const Column &c : users.columns) {
        if (QLatin1String(c.name).startsWith(QLatin1String("SEC_"))) {
            ++rights;
            EXPECT_EQ(c.type, ColumnType::Boolean) << c.name;
        }
        if (c.added)
            added << QLatin1String(c.name);
    }
    EXPECT_EQ(rights, 80);
    // The list follows lookup order, so it starts with OP_CM_PASSWORD_PROT: in lower case its
    // underscore sorts before the second p of oppasshash.
    EXPECT_EQ(added, QStringList({QStringLiteral("OP_CM_PASSWORD_PROT"), QStringLiteral("OPPASSHASH")}));
}

// A column has two lengths, size and storedSize. For EMAILFROM they are 50 and 255, for SUBJECT 50
// and 200, so one must not be used in place of the other.
TEST(SchemaCatalog, MailHeaderColumnsAreWiderInTheDatabaseThanInTheRecord)
{
    const Table &inbox = table("EMAILINBOX");
    EXPECT_EQ(inbox.column(u"EMAILFROM")->size, 50);
    EXPECT_EQ(inbox.column(u"EMAILFROM")->storedSize, 255);
    EXPECT_EQ(inbox.column(u"SUBJECT")->size, 50);
    EXPECT_EQ(inbox.column(u"SUBJECT")->storedSize, 200);
}

// The order itself is the contract here. It is not alphabetical: BugLinks and INQUIRY_BUGS follow
// Bugs, and Tasks and RATES come last.
TEST(SchemaCatalog, ClientRegistrationOrder)
{
    const char *const expected[] = {
        "Bugs", "BugLinks", "INQUIRY_BUGS", "Category", "Contacts", "CONLINKS", "Depts", "EMAILINBOX",
        "Fields", "FieldMap", "GlobalSettings", "HotTips", "HTKeys", "InqData", "InqReportData", "Inquiry",
        "InquiryIntakeForms", "IntakeAnswers", "IntakeFormFormat", "IntakeFormQuestions", "IntakeForms",
        "IntakeQuestions", "LINKLAUNCH", "Links", "ListItem", "Lists", "Priority", "Prod", "Reports", "RMA",
        "TimeLog", "TimeLogAudit", "UniqNums", "UserCounts", "Users", "Tasks", "RATES",
    };
    const auto got = clientObjectTypes();
    // The sizes must agree before the loop, which would otherwise read past the end of the
    // expected array.
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_STREQ(got[i], expected[i]) << i;
    // A registered type that no table declares would be a name nothing can be loaded for, so each
    // one is looked up again.
    for (const char *name : got)
        EXPECT_NE(tableOfObjectType(QLatin1String(name)), nullptr) << name;
    // The lookup by object type ignores case: users finds the table whose type is spelled Users.
    EXPECT_STREQ(tableOfObjectType(u"users")->name, "USERS");
}

TEST(SchemaCatalog, JoinRegistrationOrderAndViews)
{
    const char *const expected[] = {"VIEWREPORTS", "ViewIntakeForms", "ViewInquiryIntakeForms", "VIEWEMAILINBOX",
                                    "ViewConfigReports", "VIEWHISINQ", "VIEWINQUIRY", "VIEWCURINQ",
                                    "VIEWFINDINQUIRY", "ViewBugs"};
    const auto got = clientJoinTypes();
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_STREQ(got[i], expected[i]) << i;
    // Views are found without regard to case, while joinType keeps its registered spelling,
    // ViewBugs.
    EXPECT_STREQ(findView(u"VIEWBUGS")->key, "PRICODE");
    EXPECT_STREQ(findView(u"VIEWBUGS")->joinType, "ViewBugs");
    EXPECT_STREQ(findView(u"VIEWINTAKEFORMS")->key, "INTAKEFORM_ID");
    // This view exists although it is not among the ten join types above, so being defined and
    // being registered are separate things.
    EXPECT_NE(findView(u"viewtasks"), nullptr);
}

// The utility registers by table name, so BUGS stands here where the client list has Bugs. The 50
// names are the 37 client tables and the 13 that only the utility declares, in one mixed order.
TEST(SchemaCatalog, ConfigurationRegistrationOrder)
{
    const char *const expected[] = {
        "BUGS", "CATEGORY", "CONFLDS", "CONTACTS", "DEPTS", "EMAILINBOX", "FIELDMAP", "FIELDS", "GLOBALSETTINGS",
        "HOTTIPS", "HTKEYS", "INQDATA", "INQREPORTDATA", "INQUIRY", "LAUNCH", "LINKLAUNCH", "LINKS", "LISTITEM",
        "LISTS", "PRIORITY", "PROD", "Reports", "RMA", "TIMELOG", "TIMELOGAUDIT", "UNIQNUMS", "USERCOUNTS", "USERS",
        "USERSETTINGS", "INQUIRYINTAKEFORMS", "INTAKEANSWERS", "INTAKEFORMFORMAT", "INTAKEFORMQUESTIONS",
        "INTAKEFORMS", "INTAKEQUESTIONS", "QUEUE_VIEWS", "BBSCMNTS", "BBSMAIN", "BBSPost", "BBSUser",
        "EMAILSENTBOX", "REMINDERS", "CURRENTVIEWS", "DBHISTORY", "TASKS", "CMTranslate", "BUGLINKS",
        "INQUIRY_BUGS", "RATES", "CONLINKS",
    };
    const auto got = configObjectTypes();
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_STREQ(got[i], expected[i]) << i;
}

TEST(SchemaCatalog, TablesOtherProgramsReachThroughTheirOwnSql)
{
    // Some names are spelled unlike the catalogue, BBSUSER for BBSUser and BBSPOST for BBSPost,
    // and must be found all the same.
    for (const char *name : {"stickynotes", "UserInqFields", "EmailTemplates", "EmailSignatures",
                             "EmailTemplateKeywords", "CURRENTVIEWS", "REMINDERS", "BBSMAIN", "BBSUSER", "BBSPOST",
                             "LAUNCH", "USERSETTINGS", "EMAILSENTBOX"})
        EXPECT_NE(findTable(QLatin1String(name)), nullptr) << name;
    const Table &notes = table("stickynotes");
    EXPECT_STREQ(notes.key, "s_id");
    // These names are used in SQL written elsewhere, so renaming or dropping one of the columns
    // has to show up here.
    for (const char *c : {"link_type", "link_id", "link", "createdby", "CreatedByID", "createdon", "lastrevised",
                          "message", "data", "color", "transparency", "ToDo", "Completed", "CompletedBy",
                          "CompletedOn"})
        EXPECT_NE(notes.column(QLatin1String(c)), nullptr) << c;
}

// Joins the statements as the files hold them and compares the text, which fails when the
// catalogue and an SQL file come from different states of the schema.
TEST(SchemaCatalog, CreateStatementsAreTheGeneratedSqlFiles)
{
    for (auto [engine, file] : {std::pair{Engine::SQLite, "kelvaro_sqlite.sql"},
                                std::pair{Engine::PostgreSQL, "kelvaro_postgresql.sql"}}) {
        QFile f(QStringLiteral(KV_SCHEMA_SQL_DIR "/") + QLatin1String(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file;
        const QString text = QString::fromUtf8(f.readAll());
        QString joined;
        // Every statement gets a semicolon and an empty line, the last one included, so the blank
        // lines at the end of the file count too.
        for (const QString &s : createStatements(engine))
            joined += s + QStringLiteral(";\n\n");
        // Only the end is compared: text may stand before the first statement, but nothing may
        // follow the last.
        EXPECT_TRUE(text.endsWith(joined)) << file;
    }
}

// Takes one column of each kind and compares its declaration for both engines. A Boolean is
// BOOLEAN in SQLite but smallint in PostgreSQL, each NOT NULL with default 0.
TEST(SchemaCatalog, DdlFollowsTheStoredTypes)
{
    const Table &inquiry = table("INQUIRY");
    EXPECT_STREQ(inquiry.column(u"INQUIRY_ID")->sqliteDecl, "INTEGER PRIMARY KEY AUTOINCREMENT");
    EXPECT_STREQ(inquiry.column(u"INQUIRY_ID")->postgresDecl, "integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    EXPECT_STREQ(inquiry.column(u"FINISHED")->sqliteDecl, "BOOLEAN NOT NULL DEFAULT 0");
    EXPECT_STREQ(inquiry.column(u"FINISHED")->postgresDecl, "smallint NOT NULL DEFAULT 0");
    EXPECT_STREQ(inquiry.column(u"SDATE")->sqliteDecl, "DATETIME");
    EXPECT_STREQ(inquiry.column(u"SDATE")->postgresDecl, "timestamp");
    // Short text ignores case on both engines, by collation in SQLite and by type in PostgreSQL.
    // NOTES below is plain text on both and so keeps case apart.
    EXPECT_STREQ(inquiry.column(u"INQNO")->sqliteDecl, "TEXT COLLATE NOCASE");
    EXPECT_STREQ(inquiry.column(u"INQNO")->postgresDecl, "citext");
    EXPECT_STREQ(inquiry.column(u"NOTES")->sqliteDecl, "TEXT");
    EXPECT_STREQ(inquiry.column(u"NOTES")->postgresDecl, "text");
    // The extension has to come first, as the tables after it use the citext type.
    EXPECT_EQ(createStatements(Engine::PostgreSQL).first(), QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"));
    // An added column gets the same declaration as in a new database, here with its collation, so
    // that both compare alike.
    EXPECT_EQ(addColumnStatement(Engine::SQLite, table("USERS"), *table("USERS").column(u"OPPASSHASH")),
              QStringLiteral("ALTER TABLE USERS ADD OPPASSHASH TEXT COLLATE NOCASE"));
}
