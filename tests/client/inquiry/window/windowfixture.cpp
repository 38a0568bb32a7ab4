#include "windowfixture.h"

#include <tables/kelvarodm.h>

#include <framework/framework.h>

namespace kvtest {

using namespace kv::inquiry;

void WindowTest::SetUp()
{
    RulesTest::SetUp();
    // A skip or fatal failure in the base returns only from the base's own SetUp, so it has to be
    // checked here before the database is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    conId = QString::number(addContact({{QStringLiteral("CONTACT"), QStringLiteral("Dee Doe")},
                                        {QStringLiteral("COMPANY"), QStringLiteral("Acme Ltd")}}));
    // A failed insert marks the test as failed and yields -1, but the set-up goes on.
    auto insert = [this](const QString &table, const QString &key, const kv::db::Params &values) {
        auto id = db->insert(table, key, values);
        EXPECT_TRUE(id.ok()) << id.error().toStdString();
        return int(id.valueOr(-1));
    };
    // The category goes first because the product row stores its id.
    categoryId = insert(QStringLiteral("CATEGORY"), QStringLiteral("CATEGORY_ID"), {{QStringLiteral("CATNAME"), QStringLiteral("Hardware")}});
    productId = insert(QStringLiteral("PROD"), QStringLiteral("PROD_ID"),
                       {{QStringLiteral("CATEGORY_ID"), categoryId}, {QStringLiteral("PRODDESC"), QStringLiteral("Printer")}});
    lowPriority = insert(QStringLiteral("PRIORITY"), QStringLiteral("PRIORITY_ID"),
                         {{QStringLiteral("ESCDESC"), QStringLiteral("Low")}, {QStringLiteral("IMPORTANCE"), 9}});
    // Only this priority carries an escalation code and user; the low one, which storedInquiry
    // uses by default, leaves them unset.
    highPriority = insert(QStringLiteral("PRIORITY"), QStringLiteral("PRIORITY_ID"),
                          {{QStringLiteral("ESCDESC"), QStringLiteral("High")}, {QStringLiteral("IMPORTANCE"), 1},
                           {QStringLiteral("ESCCODE"), 3}, {QStringLiteral("ESCUSER"), QStringLiteral("BOSS")}});
    // The header's pick lists accept blanks and free text, unless a test says otherwise.
    for (const char *field : {"DESCR", "STATUS", "LINE"})
        insert(QStringLiteral("LISTS"), QStringLiteral("LISTS_ID"),
               {{QStringLiteral("TABLE_NAME"), QStringLiteral("INQUIRY")}, {QStringLiteral("FIELD_NAME"), QLatin1String(field)},
                {QStringLiteral("ALLOW_BLANK"), 1}, {QStringLiteral("VALID_ENTRY"), 0}});
    setRights(QStringLiteral("ADMIN"), {"SEC_EDIT_INQUIRY", "SEC_REFER_INQUIRY", "SEC_FINISH_INQUIRY", "SEC_BILL_INQUIRY",
                                        "SEC_ESC_INQUIRY", "SEC_VIEW_TMBILL"});
    // setRights changes the table row only. The current user is an object loaded earlier, so it is
    // read again to pick up the new rights.
    reloadUser(*mainData, QStringLiteral("ADMIN"));
    setGroup(QStringLiteral("TIMEFILE"), QStringLiteral("TimeTracking=1\r\nTimeAction=2\r\nMinimumTimeBilled=0\r\nTimeBilledIncrement=0\r\nTimelineEvents=1"));
    setGroup(QStringLiteral("WORKFLOW"), QStringLiteral("USEWORKFLOW=-1\r\nDEFAULT=-1"));
}

// Writes only the columns named; rights set earlier stay as they were. The names go into the SQL
// text because columns cannot be bound as parameters, so two rights become "SEC_EDIT_INQUIRY = 1,
// SEC_VIEW_ALL = 1".
void WindowTest::setRights(const QString &operId, const QStringList &rights)
{
    QStringList sets;
    for (const QString &r : rights)
        sets << r + QStringLiteral(" = 1");
    // An UPDATE needs at least one assignment, so an empty list takes away the edit right and
    // touches nothing else.
    if (sets.isEmpty())
        sets << QStringLiteral("SEC_EDIT_INQUIRY = 0");
    auto done = db->execute(QStringLiteral("UPDATE USERS SET %1 WHERE OPERID = :o").arg(sets.join(QStringLiteral(", "))),
                            {{QStringLiteral(":o"), operId}});
    ASSERT_TRUE(done.ok()) << done.error().toStdString();
}

void WindowTest::reloadUser(kv::maindata::TMainData &md, const QString &operId)
{
    auto users = kv::data::TUSERSDM::Create(md.Connection())
                     ->SelectWithParams(QStringLiteral("OPERID = :o"), {{QStringLiteral(":o"), operId}});
    // front() on an empty list is undefined, hence the fatal check.
    ASSERT_FALSE(users.empty());
    md.SetCurrentUser(kv::data::As<kv::data::IUSERS>(users.front()));
}

// The result holds plain pointers to `md`, `rules` and members of the fixture and owns none of
// them.
InquiryRecordServices WindowTest::services(kv::maindata::TMainData &md, TdmFrameworkEvents &rules)
{
    InquiryRecordServices s;
    s.mainData = &md;
    s.links = links.get();
    s.prompter = &prompter;
    s.rules = &rules;
    s.clock = [this] { return clockNow; };
    s.formatSettings = kv::FormatSettings::us();
    // stepHook is looked up at each step, so it can be set after the window is made; unset, the
    // step passes silently.
    s.saveStepHook = [this](const QString &step) {
        if (stepHook)
            stepHook(step);
    };
    DialogScript *d = &dialogs;
    // The call is counted even when the script cancels, but the inquiry is then left untouched.
    s.dialogs.refer = [d](const std::shared_ptr<kv::data::IINQUIRY> &inq) {
        ++d->referCalls;
        if (!d->referConfirms)
            return false;
        inq->NOPER().SetAsString(d->referTo);
        if (d->referPriority)
            inq->PRIORITY_ID().SetAsInteger(d->referPriority);
        return true;
    };
    // The status text is handed over even when the script does not confirm.
    s.dialogs.finish = [d](const std::shared_ptr<kv::data::IINQUIRY> &, QString &status) {
        ++d->finishCalls;
        status = d->finishStatus;
        return d->finishConfirms;
    };
    // Shared by both billing dialogs, so entryCalls is their sum. LOGACTION is set whatever result
    // the script returns.
    auto entry = [d](const std::shared_ptr<kv::data::ITIMELOG> &log) {
        ++d->entryCalls;
        if (!d->entryAction.isEmpty())
            log->LOGACTION().SetAsString(d->entryAction);
        return d->entry;
    };
    s.dialogs.billingPrompt = entry;
    s.dialogs.billingInfo = [entry](const auto &, const auto &, const auto &log, IFieldMappingProvider &) { return entry(log); };
    s.dialogs.workflow = [d](WorkflowScript script, const auto &) { d->scripts << script; };
    // The question is recorded before the answers are looked at, so a cancelled note shows up in
    // notesAsked too. Answers are used up in order, one for each call.
    s.dialogs.note = [d](const NoteAsk &ask) -> std::optional<QString> {
        d->notesAsked << ask;
        if (d->noteAnswers.isEmpty())
            return std::nullopt;
        return d->noteAnswers.takeFirst()(ask.text);
    };
    return s;
}

std::unique_ptr<TInquiryRecordModel> WindowTest::makeWindow(kv::maindata::TMainData &md, TdmFrameworkEvents &rules)
{
    return std::make_unique<TInquiryRecordModel>(services(md, rules));
}

// Null when the loaded object is not an inquiry, so callers check the result before use.
std::shared_ptr<kv::data::IINQUIRY> WindowTest::load(int id)
{
    return std::dynamic_pointer_cast<kv::data::IINQUIRY>(kv::data::LoadObject(QStringLiteral("Inquiry"), id));
}

int WindowTest::storedInquiry(const QMap<QString, QVariant> &extra)
{
    QMap<QString, QVariant> columns{{"ConID", conId},
                                    {"INQNO", "0-0042"},
                                    {"STATE", "P"},
                                    {"FINISHED", 0},
                                    {"NOPER", "ADMIN"},
                                    {"CONNAME", "Dee Doe"},
                                    {"CATEGORY_ID", categoryId},
                                    {"PROD_ID", productId},
                                    {"PRIORITY_ID", lowPriority},
                                    {"DESCR", "Paper jam"},
                                    {"SDATE", clockNow.addDays(-1)}};
    // insert() replaces a default of the same key, so {"NOPER", "BOB"} puts the inquiry in BOB's
    // queue. Keys are case-sensitive: "CONID" would be added beside "ConID" instead of replacing
    // it.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        columns.insert(it.key(), it.value());
    return addInquiry(columns);
}

// Returns the first value of any query as an int, not just a COUNT. A failed query gives 0 as
// well, but also fails the test, so an expected 0 cannot hide it.
int WindowTest::count(const QString &sql, const kv::db::Params &params)
{
    auto v = db->scalar(sql, params);
    EXPECT_TRUE(v.ok()) << v.error().toStdString();
    return v.valueOr(QVariant()).toInt();
}

} // namespace kvtest
