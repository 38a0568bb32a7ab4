/*
 * Builds the surroundings the inquiry rules run in and takes them down again. Setup registers the
 * data types on the test database, opens a workstation for ADMIN and logs the link client in over
 * that workstation's settings. Tests then add rows or change settings groups through the helpers
 * and ask for a rules object, whose inquiry window is replaced by a recorder. The type registries
 * are shared by the whole process, so they are cleared before and after each test.
 */
#include "rulesfixture.h"

#include <standalone/orvstandalonecmlink.h>
#include <tables/kelvarodm.h>
#include <tables/kelvarodminterfaces.h>

#include <framework/framework.h>
#include <ini/inifile.h>

#include <db/connection.h>

namespace kvtest {

namespace {

// Stores what the rules pass to the window in the test's script, which outlives it. The status
// reader is a function, not a value, so that the file is read at the moment of showing.
class RecordingWindow final : public kv::inquiry::IInquiryWindow {
public:
    RecordingWindow(WindowScript &script, std::function<QMap<QString, QString>()> status)
        : m_script(script), m_status(std::move(status))
    {
    }
    void SetReadOnly(bool readOnly) override { m_script.readOnly = readOnly; }
    void LoadInquiry(const std::shared_ptr<kv::data::IINQUIRY> &inquiry) override { m_script.loaded = inquiry; }
    void AddLink(const std::shared_ptr<kv::data::ILINKS> &) override { ++m_script.links; }
    kv::inquiry::ModalResult ShowModal() override
    {
        ++m_script.shown;
        // Taken before the callback runs, so it holds what the rules wrote before opening the
        // window and nothing the callback causes.
        m_script.statusWhileShown = m_status();
        // The callback gets the inquiry by reference, so it is skipped when none was loaded.
        if (m_script.onShow && m_script.loaded)
            m_script.onShow(*m_script.loaded);
        return m_script.result;
    }

private:
    WindowScript &m_script;
    std::function<QMap<QString, QString>()> m_status;
};

} // namespace

void RulesTest::SetUp()
{
    ContactsDbTest::SetUp();
    // A skip or fatal failure in the base setup returns only from that function, so it has to be
    // checked here before the database is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(serverFolder.isValid());
    kv::data::ClearRegistries();
    kv::data::RegisterKelvaroTypes(db);
    registry = std::make_unique<kv::registry::IniRegistry>(serverFolder.filePath(QStringLiteral("registry.ini")));
    adminId = db->scalar(QStringLiteral("SELECT USERS_ID FROM USERS WHERE OPERID = 'ADMIN'")).value().toInt();
    mainData = workstation(QStringLiteral("ADMIN"));
    kv::cmlinks::CMLinksServices s;
    s.settings = &mainData->Settings();
    s.registry = registry.get();
    s.createStandAlone = [this] { return std::make_shared<kv::cmlinks::TOrvStandAloneCMLink>(db); };
    s.prompter = &prompter;
    s.clock = [this] { return clockNow; };
    links = std::make_unique<kv::cmlinks::TCMLinks>(s);
    // Initialize comes before Login, the same order as when contract tracking is switched on
    // later.
    links->Initialize();
    links->Login(QStringLiteral("ADMIN"), QString());
}

void RulesTest::TearDown()
{
    // The link client holds plain pointers to the main data's settings and to the registry, so it
    // goes first, while both still exist.
    links.reset();
    mainData.reset();
    kv::data::ClearRegistries();
    ContactsDbTest::TearDown();
}

std::unique_ptr<kv::maindata::TMainData> RulesTest::workstation(const QString &operId)
{
    // Each workstation gets its own connection and its own local folder but shares the server
    // folder, so two of them in one test meet only through the database and the shared files.
    auto connection = testDb->connect();
    EXPECT_TRUE(connection.ok());
    kv::maindata::MainDataOptions options;
    // The closing slash is needed because file names are appended directly to this folder, as the
    // status file reader does.
    options.localDataFolder = serverFolder.filePath(QStringLiteral("local-") + operId) + QLatin1Char('/');
    options.clock = [this] { return clockNow; };
    options.lockAttempts = 50;
    options.lockPause = std::chrono::milliseconds(10);
    auto md = std::make_unique<kv::maindata::TMainData>(connection.value(), options);
    md->Settings().ForceServerPath(serverFolder.path());
    auto users = kv::data::TUSERSDM::Create(connection.value())
                     ->SelectWithParams(QStringLiteral("OPERID = :o"), {{QStringLiteral(":o"), operId}});
    // An unknown operator is no failure here: the workstation comes back without a current user
    // set.
    if (!users.empty())
        md->SetCurrentUser(kv::data::As<kv::data::IUSERS>(users.front()));
    return md;
}

int RulesTest::addUser(const QString &operId, int deptsId, bool supervisor)
{
    kv::db::Params columns{{QStringLiteral("OPERID"), operId}, {QStringLiteral("OPNAME"), operId},
                           {QStringLiteral("SUPERVISOR"), supervisor ? 1 : 0}};
    // With 0 or less the column is left out of the insert, so the user has no department given
    // instead of one numbered 0.
    if (deptsId > 0)
        columns.append({QStringLiteral("DEPTS_ID"), deptsId});
    auto key = db->insert(QStringLiteral("USERS"), QStringLiteral("USERS_ID"), columns);
    EXPECT_TRUE(key.ok()) << key.error().toStdString();
    // A failed insert is reported above without stopping the test, and -1 stands in for the key.
    // The other add helpers do the same.
    return int(key.valueOr(-1));
}

int RulesTest::addDept(const QString &deptId)
{
    auto key = db->insert(QStringLiteral("DEPTS"), QStringLiteral("DEPTS_ID"),
                          {{QStringLiteral("DEPTID"), deptId}, {QStringLiteral("DEPTNAME"), deptId}});
    EXPECT_TRUE(key.ok()) << key.error().toStdString();
    return int(key.valueOr(-1));
}

int RulesTest::addInquiry(const QMap<QString, QVariant> &columns)
{
    kv::db::Params values;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        values.append({it.key(), it.value()});
    auto key = db->insert(QStringLiteral("INQUIRY"), QStringLiteral("INQUIRY_ID"), values);
    EXPECT_TRUE(key.ok()) << key.error().toStdString();
    return int(key.valueOr(-1));
}

QVariant RulesTest::inquiryColumn(int id, const QString &column)
{
    // A column name cannot be bound as a parameter, so it is put into the text and must be a real
    // column; the id is bound.
    auto v = db->scalar(QStringLiteral("SELECT %1 FROM INQUIRY WHERE INQUIRY_ID = :id").arg(column), {{QStringLiteral(":id"), id}});
    EXPECT_TRUE(v.ok()) << v.error().toStdString();
    return v.valueOr(QVariant());
}

void RulesTest::setGroup(const QString &group, const QString &text)
{
    putSettingsGroup(group, text);
    // Writing the group does not change what the main data module has already loaded, so it is
    // loaded again here.
    mainData->Settings().LoadSettings(group);
}

void RulesTest::enableContractTracking(const QString &extra)
{
    setGroup(QStringLiteral("TIMEFILE"), QStringLiteral("TimeTracking=1"));
    // The fixed text ends with a line break, so the extra text can start directly with its own
    // key=value line.
    setGroup(QStringLiteral("CONTRACKING"),
             QStringLiteral("UseContractTracking=1\r\nContractType=D\r\nContract_Type_Default=F\r\n"
                            "MAP_CT_Active=ConActive\r\nMAP_CT_Type=ConType\r\nMAP_CT_StartDate=ConStartDate\r\n"
                            "MAP_CT_EndDate=ConEndDate\r\nMAP_CT_Purchased=ConPurchased\r\nMAP_CT_Used=ConUsed\r\n"
                            "MAP_CT_Balance=ConBalance\r\nMAP_CT_ModDate=ConLastUpDt\r\n")
                 + extra);
    // The link client reads the kind settings when it is initialized.
    links->Initialize();
    links->Login(QStringLiteral("ADMIN"), QString());
}

std::unique_ptr<kv::inquiry::TdmFrameworkEvents> RulesTest::makeRules(kv::maindata::TMainData &md)
{
    kv::inquiry::FrameworkEventsServices s;
    s.mainData = &md;
    s.links = links.get();
    s.prompter = &prompter;
    s.clock = [this] { return clockNow; };
    s.formatSettings = kv::FormatSettings::us();
    // The window factory runs later, when the rules open a window, so the main data must outlive
    // the returned rules object.
    kv::maindata::TMainData *m = &md;
    s.inquiryWindow = [this, m] { return std::make_unique<RecordingWindow>(window, [this, m] { return statusFile(*m); }); };
    return std::make_unique<kv::inquiry::TdmFrameworkEvents>(s);
}

QMap<QString, QString> RulesTest::statusFile(kv::maindata::TMainData &md)
{
    kv::ini::IniFile state(md.LocalDataFolder() + QStringLiteral("QNKV4.INI"));
    QMap<QString, QString> values;
    // The fallback text tells a key that is missing from one that is present but empty.
    for (const char *key : {"INQUIRY", "INQREADONLY", "INQUIRY_ID", "CONTACT_ID"})
        values.insert(QLatin1String(key), state.readString(QStringLiteral("SYSTEM"), QLatin1String(key), QStringLiteral("<none>")));
    return values;
}

} // namespace kvtest
