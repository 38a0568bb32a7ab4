#pragma once

// A full new database (every table and view of the schema) with a few rows
// behind each view, on SQLite or PostgreSQL, and the client's modules
// registered on it.

#include <db/connection.h>

#include <dbfixture.h>

#include <QDateTime>
#include <QString>

namespace viewtest {

class ViewDb : public kvtest::DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Inserts a row and returns the key the database gave it (0 after a
    // failure, which is reported).
    int add(const QString &table, const QString &key, const kv::db::Params &values);
    // The first column of the first row of a query.
    QVariant scalar(const QString &sql, const kv::db::Params &params = {});

    static QDateTime at(int day, int hour = 9) { return QDateTime(QDate(2026, 3, day), QTime(hour, 0)); }

    // Keys of the fixture rows.
    struct Keys {
        int urgent = 0, normal = 0;           // PRIORITY_ID, importance 0 and 5
        int hardware = 0, software = 0;       // CATEGORY_ID
        int printer = 0, editor = 0;          // PROD_ID (printer: hardware, editor: software)
        int deptSupport = 0, deptSales = 0;   // DEPTS_ID
        int alice = 0, bob = 0;               // USERS_ID (ALICE in support, BOB in sales)
        int open1 = 0, open2 = 0, open3 = 0;  // open inquiries
        int done1 = 0;                        // a finished inquiry
        int formA = 0, formB = 0;             // INTAKEFORM_ID (formB inactive)
        int bug1 = 0, bug2 = 0, bug3 = 0;     // BUGS_ID; bug1 and bug2 share a priority
        int mail1 = 0, mail2 = 0;             // EMAILINBOX_ID
        int reportI = 0, reportC = 0;         // REPORT_ID
        int task1 = 0, task2 = 0;             // TASKS_ID
    } k;

private:
    void fill();
};

} // namespace viewtest
