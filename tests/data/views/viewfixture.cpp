/*
 * Gives each view test a newly created schema filled with a small, fixed set of linked rows.
 * Set-up runs the base fixture, creates the schema, registers the data types on the connection and
 * then inserts the rows; tear-down clears the registrations before the base fixture ends. Rows go
 * in parents first, because the key returned by one insert is used in later ones, and the keys the
 * tests need are kept in k. A failed insert or query is reported but does not stop the filling, so
 * the first reported failure is the one to look at.
 */
#include "viewfixture.h"

#include <newdb/newdatabase.h>
#include <schema/catalog.h>
#include <tables/kelvarodm.h>

#include <framework/framework.h>

namespace viewtest {

using kv::db::Params;

void ViewDb::SetUp()
{
    // The connection db used below is inherited, so the base set-up has to come first.
    kvtest::DbTest::SetUp();
    // A skip or a fatal failure in the base set-up ends that function but not this one. Without
    // this check the code would go on to create a schema without a usable connection.
    if (IsSkipped() || HasFatalFailure())
        return;
    kv::newdb::NewDatabaseOptions o;
    o.supervisorPassword = QStringLiteral("first");
    auto created = kv::newdb::createSchema(*db, o);
    ASSERT_TRUE(created) << created.error().toStdString();
    // The registries do not belong to the fixture object and outlive a test. Clearing them first
    // keeps types registered on an earlier connection from mixing with those of this one.
    kv::data::ClearRegistries();
    kv::data::RegisterKelvaroTypes(db);
    // Comes last because the inserts need the tables made by createSchema.
    fill();
}

void ViewDb::TearDown()
{
    // Done before the base class ends its part, so that nothing stays registered on a connection
    // that is going away. The test framework also calls TearDown after a skipped or failed SetUp,
    // when this fixture may have registered nothing.
    kv::data::ClearRegistries();
    kvtest::DbTest::TearDown();
}

int ViewDb::add(const QString &table, const QString &key, const Params &values)
{
    // The result holds either the new key or an error text, so it is tested before it is read.
    auto id = db->insert(table, key, values);
    if (!id) {
        // The fatal ASSERT macros need a function that returns void, so the failure is added as a
        // non-fatal one and the caller goes on with key 0.
        ADD_FAILURE() << "insert into " << table.toStdString() << ": " << id.error().toStdString();
        return 0;
    }
    return int(*id);
}

// After a reported failure the result is an invalid QVariant, which converts to 0 where a number
// is wanted.
QVariant ViewDb::scalar(const QString &sql, const Params &params)
{
    auto v = db->scalar(sql, params);
    if (!v) {
        ADD_FAILURE() << sql.toStdString() << ": " << v.error().toStdString();
        return {};
    }
    return *v;
}

void ViewDb::fill()
{
    const QString P = QStringLiteral("PRIORITY"), C = QStringLiteral("CATEGORY"), PR = QStringLiteral("PROD");
    // The colour columns hold 11 to 14 in this row and 21 to 24 in the next, so a view that swaps
    // two columns or takes the wrong priority gives a visibly different number.
    k.urgent = add(P, "PRIORITY_ID", {{"ESCDESC", "Urgent"}, {"IMPORTANCE", 0}, {"NORMALTEXT", 11},
                                      {"NORMALBACK", 12}, {"HIGHTEXT", 13}, {"HIGHBACK", 14}});
    k.normal = add(P, "PRIORITY_ID", {{"ESCDESC", "Routine"}, {"IMPORTANCE", 5}, {"NORMALTEXT", 21},
                                      {"NORMALBACK", 22}, {"HIGHTEXT", 23}, {"HIGHBACK", 24}});
    k.hardware = add(C, "CATEGORY_ID", {{"CATNAME", "Hardware"}});
    k.software = add(C, "CATEGORY_ID", {{"CATNAME", "Software"}});
    // The two products belong to different categories, and the printer alone has notes.
    k.printer = add(PR, "PROD_ID", {{"PRODCODE", "LP5"}, {"PRODDESC", "Laser printer"},
                                    {"PRODNOTES", "Toner notes"}, {"CATEGORY_ID", k.hardware}});
    k.editor = add(PR, "PROD_ID", {{"PRODCODE", "ED2"}, {"PRODDESC", "Editor"}, {"CATEGORY_ID", k.software}});

    // Looked up and not added, because createSchema has already put this department into the new
    // database.
    k.deptSupport = int(scalar(QStringLiteral("SELECT DEPTS_ID FROM DEPTS WHERE DEPTID = 'SUPPORT'")).toLongLong());
    k.deptSales = add("DEPTS", "DEPTS_ID", {{"DEPTID", "SALES"}, {"DEPTNAME", "Sales"}});
    // Two kinds of reference to an operator are used below: columns such as NOPER hold the OPERID
    // text "ALICE", while USERLOCKED holds the numeric USERS_ID.
    k.alice = add("USERS", "USERS_ID", {{"OPERID", "ALICE"}, {"OPNAME", "Alice"}, {"DEPTS_ID", k.deptSupport}});
    k.bob = add("USERS", "USERS_ID", {{"OPERID", "BOB"}, {"OPNAME", "Bob"}, {"DEPTS_ID", k.deptSales}});

    // The first inquiry names Software as its own category while its product belongs to Hardware,
    // so a view that takes the category from the wrong side shows the other name. NOPER holds an
    // operator in three of the rows and the department SALES in open3. For the lock, open2 has an
    // explicit 0 and open3 leaves the column out.
    const QString I = QStringLiteral("INQUIRY");
    // Open, owned by ALICE, product of category Hardware, locked by BOB.
    k.open1 = add(I, "INQUIRY_ID",
                  {{"INQNO", "I0001"}, {"FINISHED", false}, {"NOPER", "ALICE"}, {"SOPER", "ALICE"},
                   {"PRIORITY_ID", k.urgent}, {"PROD_ID", k.printer}, {"CATEGORY_ID", k.software},
                   {"CATEGORY", "Software"}, {"PRODUCT", "Laser printer"}, {"ConID", "C-1"},
                   {"ConPidSid", "PID-1"}, {"CONCOM", "Abc Ltd"}, {"CONNAME", "Ann"}, {"CONCOUNTRY", "NL"},
                   {"CONUSRFLD1", "SN-1"}, {"CONUSRFLD2", "EU"}, {"DESCR", "Paper jam"}, {"STATE", "N"},
                   {"STATUS", "New"}, {"SYSFLAG", 0x8000}, {"USERFLAG", 3}, {"USERLOCKED", k.bob},
                   {"OPENID", "BOB@PC1"}, {"SDATE", at(2)}, {"CREATION_DATE", at(1)}, {"WHENSCHED", at(9)},
                   {"NOTES", "resolution notes"}, {"ORIGPROB", "it jams"}, {"BILLABLE", true},
                   {"EXTENSION", "x12"}});
    // Open, owned by BOB, routine, not locked.
    k.open2 = add(I, "INQUIRY_ID",
                  {{"INQNO", "I0002"}, {"FINISHED", false}, {"NOPER", "BOB"}, {"PRIORITY_ID", k.normal},
                   {"PROD_ID", k.editor}, {"ConID", "C-1"}, {"CONCOM", "Abc Ltd"}, {"DESCR", "Crash"},
                   {"STATE", "W"}, {"SDATE", at(3)}, {"USERLOCKED", 0}});
    // Open, owned by a department, without priority or product.
    k.open3 = add(I, "INQUIRY_ID", {{"INQNO", "I0003"}, {"FINISHED", false}, {"NOPER", "SALES"}, {"SDATE", at(4)}});
    // Finished.
    k.done1 = add(I, "INQUIRY_ID",
                  {{"INQNO", "I0000"}, {"FINISHED", true}, {"NOPER", "ALICE"}, {"LOPER", "ALICE"},
                   {"PRIORITY_ID", k.normal}, {"PROD_ID", k.printer}, {"ConID", "C-1"}, {"CONCOM", "Abc Ltd"},
                   {"SDATE", at(1)}, {"LDATE", at(5)}, {"CREATION_DATE", at(1)}});

    // Extra data: two rows for open1 (the first counts), none for the others.
    add("INQDATA", "INQDATA_ID", {{"INQUIRY_ID", k.open1}, {"USERFLD_TEXT01", "first"}, {"USERFLD_TEXT10", "ten"}});
    // Added after the row with "first", so it gets the later key. A plain join with INQDATA would
    // list open1 twice, once for each row.
    add("INQDATA", "INQDATA_ID", {{"INQUIRY_ID", k.open1}, {"USERFLD_TEXT01", "second"}});

    // Intake forms: A (Hardware / printer) with three rows, two of them required; B inactive.
    k.formA = add("INTAKEFORMS", "INTAKEFORM_ID",
                  {{"FORMNAME", "Printer intake"}, {"FORMDESCRIPTION", "Questions about printers"},
                   {"FORMACTIVE", true}, {"CATEGORY_ID", k.hardware}, {"PROD_ID", k.printer},
                   {"CREATION_USER", "ALICE"}, {"CREATION_DATE", at(1)}, {"MODIFIED_DATE", at(2)}});
    // Has no category and no product, so a view that requires either would lose this form.
    k.formB = add("INTAKEFORMS", "INTAKEFORM_ID", {{"FORMNAME", "Old form"}, {"FORMACTIVE", false}});
    const QString Q = QStringLiteral("INTAKEFORMQUESTIONS");
    // The question keys are kept because the answers below refer to them. Questions 1 and 2 are
    // required, question 3 is not.
    const int q1 = add(Q, "INTAKEFORMQUESTIONS_ID", {{"INTAKEFORM_ID", k.formA}, {"QUESTIONORDER", 1}, {"REQUIRED", true}});
    const int q2 = add(Q, "INTAKEFORMQUESTIONS_ID", {{"INTAKEFORM_ID", k.formA}, {"QUESTIONORDER", 2}, {"REQUIRED", true}});
    const int q3 = add(Q, "INTAKEFORMQUESTIONS_ID", {{"INTAKEFORM_ID", k.formA}, {"QUESTIONORDER", 3}, {"REQUIRED", false}});
    // Belongs to the other form. Counted by form, formA has three questions, two of them required;
    // a count that ignores the form would give four and three.
    add(Q, "INTAKEFORMQUESTIONS_ID", {{"INTAKEFORM_ID", k.formB}, {"QUESTIONORDER", 1}, {"REQUIRED", true}});
    const QString F = QStringLiteral("INQUIRYINTAKEFORMS"), A = QStringLiteral("INTAKEANSWERS");
    // Filled in for open1: q1 answered, q2 blank, q3 unanswered -> one required answer missing.
    const int f1 = add(F, "INQUIRYINTAKEFORMS_ID", {{"INQUIRY_ID", k.open1}, {"INTAKEFORM_ID", k.formA},
                                                    {"ADDED_USER", "ALICE"}, {"ADDED_DATE", at(2)}});
    add(A, "INTAKEANSWER_ID", {{"INQUIRYINTAKEFORMS_ID", f1}, {"INTAKEFORMQUESTIONS_ID", q1}, {"ANSWERVALUE", "Yes"}});
    // This answer exists as a row but holds just spaces. Counting rows would find both required
    // questions answered; counting answers with content finds one of two, which leaves one
    // missing.
    add(A, "INTAKEANSWER_ID", {{"INQUIRYINTAKEFORMS_ID", f1}, {"INTAKEFORMQUESTIONS_ID", q2}, {"ANSWERVALUE", "  "}});
    // Filled in for open1 again, every required row answered.
    const int f2 = add(F, "INQUIRYINTAKEFORMS_ID", {{"INQUIRY_ID", k.open1}, {"INTAKEFORM_ID", k.formA},
                                                    {"ADDED_USER", "BOB"}, {"ADDED_DATE", at(3)}});
    // Answers hang on the filled-in form and not on the inquiry, so the two copies of formA for
    // open1 keep separate counts. Here both required questions have content: two required less two
    // answered leaves none missing.
    add(A, "INTAKEANSWER_ID", {{"INQUIRYINTAKEFORMS_ID", f2}, {"INTAKEFORMQUESTIONS_ID", q1}, {"ANSWERVALUE", "No"}});
    add(A, "INTAKEANSWER_ID", {{"INQUIRYINTAKEFORMS_ID", f2}, {"INTAKEFORMQUESTIONS_ID", q2}, {"ANSWERVALUE", "42"}});
    add(A, "INTAKEANSWER_ID", {{"INQUIRYINTAKEFORMS_ID", f2}, {"INTAKEFORMQUESTIONS_ID", q3}, {"ANSWERVALUE", ""}});
    // Filled in for open2 without any answer: both required rows missing.
    add(F, "INQUIRYINTAKEFORMS_ID", {{"INQUIRY_ID", k.open2}, {"INTAKEFORM_ID", k.formA}, {"ADDED_DATE", at(4)}});

    // Known issues: bug1 and bug2 share the urgent priority; bug3 has no product
    // but keeps the category name it was given.
    const QString B = QStringLiteral("BUGS");
    k.bug1 = add(B, "BUGS_ID", {{"BUGNAME", "KI-1"}, {"PRICODE", k.urgent}, {"PROD_ID", k.printer},
                                {"PRODNAME", "Laser printer"}, {"CATNAME", "Hardware"}, {"DESCR", "Smudges"},
                                {"ISSUETYPE", 0}, {"EFFORT", 1.5}, {"LOGDATE", at(1)}, {"OWNER", "ALICE"}});
    // The product and category names are left out of this row, so they can be found through
    // PROD_ID alone, whereas bug1 stores both the key and the names.
    k.bug2 = add(B, "BUGS_ID", {{"BUGNAME", "KI-2"}, {"PRICODE", k.urgent}, {"PROD_ID", k.editor},
                                {"DESCR", "Loses undo"}, {"ISSUETYPE", 1}, {"FIXEDDATE", at(6)}, {"FIXEDBY", "BOB"}});
    k.bug3 = add(B, "BUGS_ID", {{"BUGNAME", "KI-3"}, {"PRICODE", k.normal}, {"CATNAME", "Documentation"},
                                {"DESCR", "Typo in manual"}, {"ISSUETYPE", 3}, {"USERFLAG", 2}});

    // Mail: one unread message with the green flag opened by ALICE, one read message.
    const QString M = QStringLiteral("EMAILINBOX");
    k.mail1 = add(M, "EMAILINBOX_ID", {{"EMAILMESSAGE", "m1.kve"}, {"FLAG", 0x0301}, {"USERLOCKED", k.alice},
                                       {"SUBJECT", "Help"}, {"EMAILFROM", "ann@abc.example"}, {"ConID", "C-1"},
                                       {"CONCOM", "Abc Ltd"}, {"ATTACHMENTS", true}, {"DATERECEIVED", at(7, 8)}});
    // Received on the same day as the first message but an hour later, so sorting by date received
    // depends on the time of day. The sender, contact and lock columns are left out.
    k.mail2 = add(M, "EMAILINBOX_ID", {{"EMAILMESSAGE", "m2.kve"}, {"FLAG", 0x0200}, {"PROCESSED", true},
                                       {"SUBJECT", "Thanks"}, {"DATERECEIVED", at(7, 9)}, {"DATEPROCESSED", at(8)}});

    // Reports: an inquiry report and a contact report.
    k.reportI = add("Reports", "REPORT_ID", {{"REPORT_TITLE", "Inquiry sheet"}, {"REPORT_DESC", "One inquiry"},
                                             {"REPORT_FILENAME", "inq.rpt"}, {"REPORTTYPE", "I"},
                                             {"REPORT_PARAMS", "a=1"}, {"REPORT_ORDER", 1}});
    // Has no description, file name, parameters or order number, which shows how a view treats a
    // sparse report row.
    k.reportC = add("Reports", "REPORT_ID", {{"REPORT_TITLE", "Contact list"}, {"REPORTTYPE", "C"},
                                             {"REPORT_FIXED", true}, {"REPORT_SUPERVISOR", true}});

    // Tasks: one of open1 (urgent), one without inquiry.
    k.task1 = add("TASKS", "TASKS_ID", {{"INQUIRY_ID", k.open1}, {"PRIORITY_ID", k.urgent}, {"DESCRIPT", "Call back"},
                                        {"NOPERID", "ALICE"}, {"SOPERID", "BOB"}, {"COMPLETE", false},
                                        {"CreatedDate", at(2)}});
    // Has neither an inquiry nor a priority, so an inner join with either table would drop this
    // task from a view.
    k.task2 = add("TASKS", "TASKS_ID", {{"DESCRIPT", "Order toner"}, {"NOPERID", "BOB"}, {"COMPLETE", true},
                                        {"LastDate", at(3)}});
}

} // namespace viewtest
