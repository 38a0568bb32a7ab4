// "Print Inquiry" on both engines: the inquiries chosen by part of their
// number, by owner, by the users of a department and by priority, every typed
// value bound (a quote in it finds nothing and breaks nothing), an unknown
// department refused, and the chosen inquiries laid out in the built-in
// inquiry printout.
#include "bugsfixture.h"

#include <bugs/printinquiry.h>
#include <client/reports/reportsinternal.h>

#include <QGuiApplication>

using namespace kv::bugs;

namespace kvtest {
namespace {

// Seeds departments, users and four inquiries whose owners and priorities overlap in such a way
// that each criterion picks a different subset. A choice goes through buildInquirySql, which
// yields a statement and its bound values; numbers() runs that pair on the database, and the
// report test hands the same kind of pair to the printout.
class PrintInquiryDb : public BugsDb {
protected:
    void SetUp() override
    {
        // The report lays text out with fonts: an (offscreen) GUI application.
        static int argc = 1;
        // The application object keeps using argc and argv for as long as it exists, so they are
        // static and outlive this call.
        static char name[] = "tst_client_bugs";
        static char *argv[] = {name, nullptr};
        // A process may hold one application object, and SetUp runs again for each test and
        // engine, so later runs find the first one.
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv); // lives until the test program ends
        BugsDb::SetUp();
        // A skip in the base's SetUp returns from that function alone, so this one has to check
        // for itself before it touches the database.
        if (IsSkipped() || !db)
            return;
        // FIELD gets two users and EMPTY none, which separates "department with users" from
        // "department that narrows nothing".
        exec("INSERT INTO DEPTS (DEPTS_ID, DEPTID) VALUES (71, 'FIELD')");
        exec("INSERT INTO DEPTS (DEPTS_ID, DEPTID) VALUES (72, 'EMPTY')");
        exec("INSERT INTO USERS (USERS_ID, OPERID, DEPTS_ID) VALUES (81, 'ANNA', 71)");
        exec("INSERT INTO USERS (USERS_ID, OPERID, DEPTS_ID) VALUES (82, 'BOB', 71)");
        // The keys are read from the table because the tests need just two different priorities,
        // whichever they are.
        const qint64 high = db->scalar(QStringLiteral("SELECT MAX(PRIORITY_ID) FROM PRIORITY"))->toLongLong();
        const qint64 low = db->scalar(QStringLiteral("SELECT MIN(PRIORITY_ID) FROM PRIORITY"))->toLongLong();
        ASSERT_NE(high, low);
        highPriority = high;
        // Inquiries 1 and 3 get the high priority, 2 and 4 the low one. ANNA and BOB are users of
        // FIELD and CARL is not, so FIELD combined with the high priority leaves 1001.
        exec("UPDATE INQUIRY SET NOPER = 'ANNA', PRIORITY_ID = :p WHERE INQUIRY_ID = 1", {{":p", high}});
        exec("UPDATE INQUIRY SET NOPER = 'BOB', PRIORITY_ID = :p WHERE INQUIRY_ID = 2", {{":p", low}});
        exec("UPDATE INQUIRY SET NOPER = 'CARL', PRIORITY_ID = :p WHERE INQUIRY_ID = 3", {{":p", high}});
        // Here the owner is the department's own key instead of a user. The number 2-1200 contains
        // "12" but not "100", and the other three are the reverse, so a partial match can be told
        // from a full one.
        exec("UPDATE INQUIRY SET INQNO = '2-1200', NOPER = 'FIELD', PRIORITY_ID = :p WHERE INQUIRY_ID = 4", {{":p", low}});
    }
    QStringList numbers(const PrintInquiryChoice &choice)
    {
        // ASSERT macros need a function returning void, so failures are recorded with EXPECT and
        // an empty list comes back. That also keeps a failed statement from passing as a search
        // that found nothing.
        auto q = buildInquirySql(*db, choice);
        EXPECT_TRUE(q.ok()) << (q ? std::string() : q.failure().message.toStdString());
        QStringList out;
        if (!q)
            return out;
        auto rows = db->query(q->sql, q->params);
        EXPECT_TRUE(rows.ok()) << (rows ? std::string() : rows.failure().message.toStdString());
        if (rows)
            for (kv::db::RecordSet &r = **rows; !r.eof(); r.next())
                out << r.value(QStringLiteral("INQNO")).toString();
        return out;
    }
    // The largest priority key, set in SetUp and carried by inquiries 1 and 3.
    qint64 highPriority = 0;
};

TEST_P(PrintInquiryDb, ChoicesNarrowTheInquiries)
{
    PrintInquiryChoice all;
    EXPECT_EQ(numbers(all), QStringList({"1001", "1002", "1003", "2-1200"}));
    PrintInquiryChoice byNumber;
    byNumber.inqNo = QStringLiteral("12");
    byNumber.assignment = QStringLiteral("ANNA"); // not used while a number is given
    EXPECT_EQ(numbers(byNumber), QStringList({"2-1200"}));
    // ANNA is still set as owner; if it counted, only 1001 would be left of these three.
    byNumber.inqNo = QStringLiteral("100");
    EXPECT_EQ(numbers(byNumber), QStringList({"1001", "1002", "1003"}));
    PrintInquiryChoice owner;
    owner.assignment = QStringLiteral("FIELD");
    EXPECT_EQ(numbers(owner), QStringList({"2-1200"})) << "a department key as owner";
    PrintInquiryChoice department;
    department.byAssignment = false;
    department.department = QStringLiteral("FIELD");
    EXPECT_EQ(numbers(department), QStringList({"1001", "1002"})) << "the inquiries of its users";
    // The criteria are combined: the department gives 1001 and 1002, the priority 1001 and 1003,
    // and both together 1001.
    department.priorityId = highPriority;
    EXPECT_EQ(numbers(department), QStringList({"1001"}));
    PrintInquiryChoice stillDepartment;
    stillDepartment.byAssignment = true; // the assignment box is empty: the department still counts
    stillDepartment.department = QStringLiteral("FIELD");
    EXPECT_EQ(numbers(stillDepartment), QStringList({"1001", "1002"}));
    PrintInquiryChoice empty;
    empty.byAssignment = false;
    empty.department = QStringLiteral("EMPTY");
    EXPECT_EQ(numbers(empty).size(), 4) << "a department without users narrows nothing";
    PrintInquiryChoice hostile;
    // Pasted into the statement, this text would turn the condition true for each row. Bound, it
    // is compared as one odd owner name and matches none.
    hostile.assignment = QStringLiteral("x' OR '1'='1");
    EXPECT_TRUE(numbers(hostile).isEmpty());
    // A number takes precedence over the owner, so this exercises the other typed value. The count
    // of 4 below shows that the DELETE was never executed.
    hostile.inqNo = QStringLiteral("%'; DELETE FROM INQUIRY; --");
    EXPECT_TRUE(numbers(hostile).isEmpty());
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY"))->toInt(), 4);
    PrintInquiryChoice unknown;
    unknown.byAssignment = false;
    unknown.department = QStringLiteral("NOWHERE");
    // Called directly, since numbers() would record the expected refusal as a test failure.
    auto refused = buildInquirySql(*db, unknown);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().message, QStringLiteral("Department NOWHERE not found"));
}

TEST_P(PrintInquiryDb, ReportListsTheChosenInquiries)
{
    PrintInquiryChoice department;
    department.byAssignment = false;
    department.department = QStringLiteral("FIELD");
    auto q = buildInquirySql(*db, department);
    ASSERT_TRUE(q.ok());
    // The built-in inquiry printout over the dialog's statement: one page per inquiry.
    kv::client::reports::TdmReportsInternal reports(db, kv::FormatSettings::us());
    // The statement holds placeholders, so its values have to travel with it.
    auto pages = reports.prepareInquiries(q->sql, q->params);
    ASSERT_TRUE(pages.ok()) << pages.failure().message.toStdString();
    ASSERT_EQ(pages->pages.size(), 2);
    const QString first = pages->pages[0].texts().join(u'\n');
    const QString second = pages->pages[1].texts().join(u'\n');
    EXPECT_TRUE(first.contains(QStringLiteral("1001"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Acme 1"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Time Logs")));
    EXPECT_TRUE(second.contains(QStringLiteral("1002"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("Acme 2")));
    // Inquiry 1003 belongs to CARL, who is outside the department, so it may appear on neither
    // page.
    EXPECT_FALSE((first + second).contains(QStringLiteral("1003")));
}

KV_DB_INSTANTIATE(PrintInquiryDb);

} // namespace
} // namespace kvtest
