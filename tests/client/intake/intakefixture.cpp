/*
 * Sets up a help desk on the chosen engine and fills the intake services that the tests pass to
 * the models. The constructor works in dependent steps: server, connection, type registration,
 * main data, current user, and then a product and an open inquiry to test with. If an early step
 * fails it simply returns, which leaves the inquiry null and ready() false. The remaining helpers
 * write rows directly through the connection, so a test can set up or check data without going
 * through the models under test.
 */
#include "intakefixture.h"

#include <framework/framework.h>
#include <tables/kelvarodm.h>
#include <tables/kelvarodminterfaces.h>

#include <db/connection.h>
#include <db/recordset.h>

namespace kvtest {

// Nothing is thrown on failure. A caller can tell a missing server (null) from a demo without an
// open inquiry by looking at server and ready().
IntakeDemo::IntakeDemo(Engine engine, const QString &operId)
{
    server = DemoServer::create(engine);
    if (!server)
        return;
    auto c = server->connect();
    if (!c)
        return;
    db = *c;
    // The registrations belong to no single demo, so those left by an earlier one are dropped
    // before the types are tied to this connection.
    kv::data::ClearRegistries();
    kv::data::RegisterKelvaroTypes(db);
    kv::maindata::MainDataOptions options;
    options.localDataFolder = local.path() + QLatin1Char('/');
    // A fixed time, shared with the intake services below, so that both see the same moment.
    options.clock = [] { return QDateTime(QDate(2026, 12, 17), QTime(10, 0)); };
    mainData = std::make_unique<kv::maindata::TMainData>(db, options);
    mainData->Settings().ForceServerPath(server->serverFolder() + QLatin1Char('/'));
    auto users = kv::data::TUSERSDM::Create(db)->SelectWithParams(QStringLiteral("OPERID = :o"), {{QStringLiteral(":o"), operId}});
    // An operId with no matching user leaves the main data without a current user.
    if (!users.empty())
        mainData->SetCurrentUser(kv::data::As<kv::data::IUSERS>(users.front()));
    services.mainData = mainData.get();
    services.prompter = &prompter;
    services.clock = options.clock;
    services.formatSettings = kv::FormatSettings::us();
    // The map is read when the field is asked for, so tests may fill contactFields after
    // construction. A missing key gives an empty string. The lambda holds this, so the demo must
    // stay where it was built.
    services.contactField = [this](const QString &contact, const QString &, const QString &field) {
        return contactFields.value(contact + QLatin1Char('|') + field);
    };
    // The inner join passes over products without a category, and the order makes the first one
    // the same on each run.
    auto products = db->query(QStringLiteral("SELECT Prod.PROD_ID, Prod.PRODCODE, Category.CATEGORY_ID, Category.CATNAME "
                                             "FROM Prod INNER JOIN Category ON Prod.CATEGORY_ID = Category.CATEGORY_ID ORDER BY Prod.PROD_ID"));
    if (products && !(*products)->isEmpty()) {
        productId = (*products)->value(0).toInt();
        productCode = (*products)->value(1).toString();
        categoryId = (*products)->value(2).toInt();
        categoryName = (*products)->value(3).toString();
    }
    // Ordering by INQNO makes the choice repeatable.
    auto open = kv::data::SelectObjects(QStringLiteral("Inquiry"), QStringLiteral("FINISHED = 0"), QStringLiteral("INQNO"), 1);
    if (!open.empty())
        inquiry = kv::data::As<kv::data::IINQUIRY>(open.front());
}

// The main data goes first, while the types are still registered. Left to the member destructors,
// it would go after the registries were cleared.
IntakeDemo::~IntakeDemo()
{
    mainData.reset();
    kv::data::ClearRegistries();
}

void IntakeDemo::setSetting(const QString &group, const QString &key, const QString &value)
{
    mainData->Settings().SetSetting(group, key, value);
    // SetSetting alone is followed by a save of that group, so that the value is also stored.
    mainData->Settings().SaveSettings(group);
}

// Returns the key, or -1 with a recorded failure. Category and product are 0, which files the
// question as general until a test updates the row.
int IntakeDemo::question(const QString &code, const QString &text, int type, const QString &values, const QString &defaultValue,
                         const QString &cmField)
{
    auto id = db->insert(QStringLiteral("INTAKEQUESTIONS"), QStringLiteral("INTAKEQUESTION_ID"),
                         {{QStringLiteral("QUESTIONCODE"), code},
                          {QStringLiteral("QUESTION"), text},
                          {QStringLiteral("ANSWERTYPE"), type},
                          {QStringLiteral("ANSWERVALUES"), values},
                          {QStringLiteral("DEFAULTVALUE"), defaultValue},
                          {QStringLiteral("CMFIELDDEFAULT"), cmField},
                          {QStringLiteral("CATEGORY_ID"), 0},
                          {QStringLiteral("PROD_ID"), 0}});
    // EXPECT rather than ASSERT, because gtest's fatal checks can only be used in functions that
    // return void.
    EXPECT_TRUE(id.ok()) << (id.ok() ? std::string() : id.error().toStdString());
    return id.ok() ? int(*id) : -1;
}

int IntakeDemo::form(const QString &name, int category, int prod)
{
    auto id = db->insert(QStringLiteral("INTAKEFORMS"), QStringLiteral("INTAKEFORM_ID"),
                         {{QStringLiteral("FORMNAME"), name},
                          {QStringLiteral("FORMACTIVE"), true},
                          {QStringLiteral("CATEGORY_ID"), category},
                          {QStringLiteral("PROD_ID"), prod},
                          {QStringLiteral("CREATION_USER"), QStringLiteral("ADMIN")},
                          {QStringLiteral("CREATION_DATE"), QDateTime(QDate(2026, 12, 1), QTime(9, 0))},
                          {QStringLiteral("MODIFIED_USER"), QStringLiteral("ADMIN")},
                          {QStringLiteral("MODIFIED_DATE"), QDateTime(QDate(2026, 12, 1), QTime(9, 0))}});
    EXPECT_TRUE(id.ok()) << (id.ok() ? std::string() : id.error().toStdString());
    return id.ok() ? int(*id) : -1;
}

// The returned key is what row() takes as formatId to place this caption on a form.
int IntakeDemo::header(const QString &caption)
{
    auto id = db->insert(QStringLiteral("INTAKEFORMFORMAT"), QStringLiteral("INTAKEFORMFORMAT_ID"),
                         {{QStringLiteral("CAPTION"), caption}, {QStringLiteral("FORMATTYPE"), 2}});
    EXPECT_TRUE(id.ok()) << (id.ok() ? std::string() : id.error().toStdString());
    return id.ok() ? int(*id) : -1;
}

// A row shows either a question or a format record, with 0 for the one it does not use. An
// indented row needs its parent's returned key, so parents are inserted first.
int IntakeDemo::row(int formId, int order, int questionId, int formatId, int parentRow, bool required, int fontSize, QVariant color,
                    bool bold, bool italic, bool underline)
{
    auto id = db->insert(QStringLiteral("INTAKEFORMQUESTIONS"), QStringLiteral("INTAKEFORMQUESTIONS_ID"),
                         {{QStringLiteral("INTAKEFORM_ID"), formId},
                          {QStringLiteral("QUESTIONORDER"), order},
                          {QStringLiteral("INTAKEQUESTION_ID"), questionId},
                          {QStringLiteral("INTAKEFORMFORMAT_ID"), formatId},
                          {QStringLiteral("PARENTQUESTION"), parentRow},
                          {QStringLiteral("REQUIRED"), required},
                          {QStringLiteral("FONTSIZE"), fontSize},
                          {QStringLiteral("FONTCOLOR"), color},
                          {QStringLiteral("FONTSTYLEBOLD"), bold},
                          {QStringLiteral("FONTSTYLEITALIC"), italic},
                          {QStringLiteral("FONTSTYLEUNDERLINE"), underline},
                          {QStringLiteral("FONTNAME"), QStringLiteral("Verdana")}});
    EXPECT_TRUE(id.ok()) << (id.ok() ? std::string() : id.error().toStdString());
    return id.ok() ? int(*id) : -1;
}

int IntakeDemo::count(const QString &sql) const
{
    return value(sql).toInt();
}

// Reads the first column of the first row. A failed query is recorded as a failure and gives a
// null value, which count() turns into 0; an empty result gives 0 without a failure.
QVariant IntakeDemo::value(const QString &sql) const
{
    auto rs = db->query(sql);
    EXPECT_TRUE(rs.ok()) << (rs.ok() ? std::string() : rs.error().toStdString());
    if (!rs || (*rs)->isEmpty())
        return {};
    return (*rs)->value(0);
}

} // namespace kvtest
