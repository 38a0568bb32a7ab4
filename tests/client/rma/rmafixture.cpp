/*
 * Builds a complete client environment over a fresh demo database and offers helpers that change
 * or read that database directly. The constructor works from the bottom up: server, connection,
 * registered types, main data, operator, rules, and last the services that the tests pass on. It
 * returns early when the server or the connection fails, which leaves the inquiry null, so a test
 * must check ready() before using anything else. The services and rules keep plain pointers into
 * the fixture and must not outlive it. Failed statements in the helpers are recorded as test
 * failures.
 */
#include "rmafixture.h"

#include <framework/framework.h>
#include <tables/kelvarodm.h>
#include <tables/kelvarodminterfaces.h>

#include <db/connection.h>
#include <db/recordset.h>

namespace kvtest {

RmaDemo::RmaDemo(Engine engine, const QString &operId)
{
    server = DemoServer::create(engine);
    if (!server)
        return;
    auto c = server->connect();
    if (!c)
        return;
    db = *c;
    // The registries are shared by the whole process. Types from an earlier fixture are dropped
    // before they are registered again for this database.
    kv::data::ClearRegistries();
    kv::data::RegisterKelvaroTypes(db);
    kv::maindata::MainDataOptions options;
    options.localDataFolder = local.path() + QLatin1Char('/');
    // The clock stands still at 10:00 on 17 December 2026. Main data, rules and services all get
    // the same one, so dates they make agree and tests do not depend on the day they run.
    options.clock = [] { return QDateTime(QDate(2026, 12, 17), QTime(10, 0)); };
    mainData = std::make_unique<kv::maindata::TMainData>(db, options);
    mainData->Settings().ForceServerPath(server->serverFolder() + QLatin1Char('/'));
    auto users = kv::data::TUSERSDM::Create(db)->SelectWithParams(QStringLiteral("OPERID = :o"), {{QStringLiteral(":o"), operId}});
    if (!users.empty())
        mainData->SetCurrentUser(kv::data::As<kv::data::IUSERS>(users.front()));
    kv::inquiry::FrameworkEventsServices rs;
    rs.mainData = mainData.get();
    rs.prompter = &prompter;
    rs.clock = options.clock;
    rules = std::make_unique<kv::inquiry::TdmFrameworkEvents>(rs);
    services.mainData = mainData.get();
    services.prompter = &prompter;
    services.rules = rules.get();
    services.clock = options.clock;
    services.formatSettings = kv::FormatSettings::us();
    auto products = db->query(QStringLiteral("SELECT Prod.PROD_ID, Prod.PRODCODE, Prod.PRODDESC, Category.CATEGORY_ID, Category.CATNAME "
                                             "FROM Prod INNER JOIN Category ON Prod.CATEGORY_ID = Category.CATEGORY_ID ORDER BY Prod.PROD_ID"));
    // Takes the lowest PROD_ID that has a category, because of the inner join. If there is none,
    // productId stays -1. ready() does not cover this, so tests that need a product check it
    // themselves.
    if (products && !(*products)->isEmpty()) {
        productId = (*products)->value(0).toInt();
        productCode = (*products)->value(1).toString();
        productDesc = (*products)->value(2).toString();
        categoryId = (*products)->value(3).toInt();
        categoryName = (*products)->value(4).toString();
    }
    // Takes the unfinished inquiry that comes first by INQNO. Without one the fixture counts as
    // not ready.
    auto open = kv::data::SelectObjects(QStringLiteral("Inquiry"), QStringLiteral("FINISHED = 0"), QStringLiteral("INQNO"), 1);
    if (!open.empty())
        inquiry = kv::data::As<kv::data::IINQUIRY>(open.front());
}

// The rules point at main data and go first. The registries are cleared while the connection still
// exists, since members are destroyed after this body.
RmaDemo::~RmaDemo()
{
    rules.reset();
    mainData.reset();
    kv::data::ClearRegistries();
}

void RmaDemo::setSetting(const QString &key, const QString &value)
{
    mainData->Settings().SetSetting(QStringLiteral("RMA"), key, value);
    mainData->Settings().SaveSettings(QStringLiteral("RMA"));
}

// The list row comes first because its new id links the items to it. The field name also serves as
// the title, and no item is marked as default.
void RmaDemo::makeList(const QString &field, const QStringList &items, bool allowBlank, bool validEntry)
{
    auto id = db->insert(QStringLiteral("LISTS"), QStringLiteral("LISTS_ID"),
                         {{QStringLiteral("TABLE_NAME"), QStringLiteral("RMA")},
                          {QStringLiteral("FIELD_NAME"), field},
                          {QStringLiteral("TITLE"), field},
                          {QStringLiteral("ALLOW_BLANK"), allowBlank},
                          {QStringLiteral("VALID_ENTRY"), validEntry}});
    EXPECT_TRUE(id.ok()) << (id.ok() ? std::string() : id.error().toStdString());
    if (!id)
        return;
    for (const QString &item : items) {
        auto r = db->insert(QStringLiteral("LISTITEM"), QStringLiteral("LISTITEM_ID"),
                            {{QStringLiteral("LISTS_ID"), *id}, {QStringLiteral("FIELD_VAL"), item}, {QStringLiteral("ISDEFAULT"), false}});
        EXPECT_TRUE(r.ok()) << (r.ok() ? std::string() : r.error().toStdString());
    }
}

// Bypasses the record layer, so the caller supplies the RMA number and may store one that the
// numbering has not given out. Returns -1 on failure.
int RmaDemo::insertRma(const QList<std::pair<QString, QVariant>> &values)
{
    auto id = db->insert(QStringLiteral("RMA"), QStringLiteral("RMA_ID"), values);
    EXPECT_TRUE(id.ok()) << (id.ok() ? std::string() : id.error().toStdString());
    return id.ok() ? int(*id) : -1;
}

// Reads the single value of any query as a number, not just a COUNT: tests also fetch NEXTNUM and
// CATEGORY_ID with it. A failed query gives -1.
int RmaDemo::count(const QString &sql) const
{
    auto n = db->scalar(sql);
    EXPECT_TRUE(n.ok()) << (n.ok() ? std::string() : n.error().toStdString());
    return n.ok() ? n->toInt() : -1;
}

} // namespace kvtest
