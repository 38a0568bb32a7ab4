/*
 * Builds a fresh schema for each test and fills it with rows whose ids and texts are fixed, so
 * tests can name them directly. The base fixture opens the database first; the schema, the cleared
 * settings and the sample rows follow, and the store is opened last on the same connection.
 * Teardown runs the other way, so the store is gone before the base lets go of the database.
 */
#pragma once
// A new database of the system's schema on SQLite or PostgreSQL, with two
// operators, inquiries to merge and a keyword catalogue, for the template
// store, manager and designer tests.
#include <dbfixture.h>
#include <newdb/newdatabase.h>
#include <templates/templatestore.h>

#include <gtest/gtest.h>

namespace kvtest {

class TemplatesTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base returns only from the base's SetUp, so it has to be
        // checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        kv::newdb::NewDatabaseOptions options;
        options.supervisorPassword = QStringLiteral("first-secret");
        auto created = kv::newdb::createSchema(*db, options);
        ASSERT_TRUE(created.ok()) << created.error().toStdString();
        // Start from no style or default rows at all, whatever a new database holds.
        exec(QStringLiteral("DELETE FROM GLOBALSETTINGS WHERE UPPER(DataKey) IN ('TEMPSTYLE','SIGSTYLE','TEMPDEFAULT',"
                            "'SIGDEFAULT','GENTDEFAULT','GENSDEFAULT')"));
        exec(QStringLiteral("INSERT INTO USERS (USERS_ID, OPERID) VALUES (901, 'ALICE')"));
        exec(QStringLiteral("INSERT INTO USERS (USERS_ID, OPERID) VALUES (902, 'BOB')"));
        exec(QStringLiteral("INSERT INTO PRIORITY (PRIORITY_ID, ESCDESC) VALUES (71, 'Urgent')"));
        exec(QStringLiteral("INSERT INTO CATEGORY (CATEGORY_ID, CATNAME) VALUES (81, 'Printers')"));
        exec(QStringLiteral("INSERT INTO PROD (PROD_ID, CATEGORY_ID, PRODDESC) VALUES (91, 81, 'LaserJet')"));
        // Q100 has a product and a contact name with angle brackets, so a merge can show both the
        // product lookup and the escaping. Q101 has no product.
        exec(QStringLiteral("INSERT INTO INQUIRY (INQUIRY_ID, INQNO, PRIORITY_ID, PROD_ID, CONNAME) "
                            "VALUES (5001, 'Q100', 71, 91, 'Ann <Smith>')"));
        exec(QStringLiteral("INSERT INTO INQUIRY (INQUIRY_ID, INQNO, PRIORITY_ID, PROD_ID, CONNAME) "
                            "VALUES (5002, 'Q101', 71, NULL, 'Ben')"));
        // Emptied so that ids 1 to 5 are free and the catalogue has exactly the three groups
        // below.
        exec(QStringLiteral("DELETE FROM EmailTemplateKeywords"));
        // Keyword, table, field and group. Date and DateTime name no table or field, as their
        // values come from the clock and not from a column.
        const char *keywords[][4] = {{"InqNo", "Inquiry", "INQNO", "Inquiry"},
                                     {"ConName", "Inquiry", "CONNAME", "Inquiry"},
                                     {"ProdDesc", "Prod", "PRODDESC", "Product"},
                                     {"Date", "", "", "General"},
                                     {"DateTime", "", "", "General"}};
        int id = 1;
        for (const auto &k : keywords)
            exec(QStringLiteral("INSERT INTO EmailTemplateKeywords (Keyword_ID, Keyword, Keyword_Table, Keyword_Field, "
                                "Keyword_Group) VALUES (:i, :k, :t, :f, :g)"),
                 {{":i", id++}, {":k", k[0]}, {":t", k[1]}, {":f", k[2]}, {":g", k[3]}});
        store = std::make_unique<kv::authoring::Tdm>(db);
    }
    void TearDown() override
    {
        store.reset();
        DbTest::TearDown();
    }

    std::unique_ptr<kv::authoring::Tdm> store;
};

} // namespace kvtest
