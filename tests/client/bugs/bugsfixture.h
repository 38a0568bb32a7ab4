/*
 * Builds a new schema and fills it with fixed rows before each test, so that suites can change the
 * data freely and still name rows by known ids. A suite either uses the class directly or derives
 * from it; an override of SetUp must call this one first and then check again for a skip. The
 * temporary folder plays the part of the server folder for code that needs files beside the
 * database.
 */
#pragma once
// A new help-desk database with three known issues of different types,
// owners and states, two categories with a product each, and four inquiries.
#include <dbfixture.h>
#include <newdb/newdatabase.h>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kvtest {

class BugsDb : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip in the base setup does not leave this function, so without the check the schema
        // would be created on a null database.
        if (IsSkipped() || !db)
            return;
        kv::newdb::NewDatabaseOptions options;
        options.supervisorPassword = QStringLiteral("pw");
        ASSERT_TRUE(kv::newdb::createSchema(*db, options).ok());
        ASSERT_TRUE(server.isValid());
        ASSERT_TRUE(QDir().mkpath(server.filePath(QStringLiteral("USERS"))));
        // Categories go in before the products that name them, and products before the issues.
        exec("INSERT INTO CATEGORY (CATEGORY_ID, CATNAME) VALUES (1, 'Printers')");
        exec("INSERT INTO CATEGORY (CATEGORY_ID, CATNAME) VALUES (2, 'Network')");
        exec("INSERT INTO PROD (PROD_ID, CATEGORY_ID, PRODCODE, PRODDESC) VALUES (10, 1, 'LASER', 'Laser printer')");
        exec("INSERT INTO PROD (PROD_ID, CATEGORY_ID, PRODCODE, PRODDESC) VALUES (20, 2, 'ROUTER', 'Office router')");
        // Dates are bound as parameters, which avoids a date literal that only one engine would
        // accept. The technical notes hold nothing but blanks.
        exec("INSERT INTO BUGS (BUGS_ID, BUGNAME, DESCR, ISSUETYPE, OWNER, LOGBY, LOGDATE, EFFORT, PROD_ID, STATUS, ISSUENOTE, TECHNOTES) "
             "VALUES (1, '0000101', 'Paper jam on tray two', 0, 'ANNA', 'ANNA', :d, 1.5, 10, 'Open', "
             "'Jams after 40 pages', '   ')",
             {{QStringLiteral(":d"), QDateTime(QDate(2025, 3, 4), QTime(9, 0))}});
        exec("INSERT INTO BUGS (BUGS_ID, BUGNAME, DESCR, ISSUETYPE, OWNER, LOGBY, EFFORT, PROD_ID, STATUS, FIXEDBY, FIXEDDATE, RESOLUTION) "
             "VALUES (2, '0000102', 'Router drops VPN', 2, 'bob', 'BOB', 4, 20, 'Fixed', 'BOB', :d, 'Firmware 2.1')",
             {{QStringLiteral(":d"), QDateTime(QDate(2025, 4, 1), QTime(12, 0))}});
        // Fixed date without "Completed by": still open for the quick filter,
        // but its effort no longer counts.
        exec("INSERT INTO BUGS (BUGS_ID, BUGNAME, DESCR, ISSUETYPE, OWNER, EFFORT, STATUS, FIXEDDATE) "
             "VALUES (3, '0000912', 'Manual misses a chapter', 3, '7', 2.25, 'Open', :d)",
             {{QStringLiteral(":d"), QDateTime(QDate(2025, 5, 1), QTime(12, 0))}});
        // Number and texts follow the id: 3 becomes inquiry 1003 from Acme 3. Inquiry 2 alone gets
        // an empty address, for the tests of links that cannot be mailed.
        for (int i = 1; i <= 4; ++i)
            exec(QStringLiteral("INSERT INTO INQUIRY (INQUIRY_ID, INQNO, CONCOM, CONNAME, DESCR, CONEMAIL) "
                                "VALUES (%1, '%2', 'Acme %1', 'Contact %1', 'Problem %1', '%3')")
                     .arg(i)
                     .arg(1000 + i)
                     .arg(i == 2 ? QString() : QStringLiteral("c%1@example.com").arg(i)));
    }

    // Each test has its own fixture object and so its own folder, which is removed with it.
    QTemporaryDir server;
};

} // namespace kvtest
