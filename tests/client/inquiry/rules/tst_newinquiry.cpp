// New inquiries: the defaults they take (lists, scripts, settings, contact
// fields) and the new-inquiry window driven through its seam.

#include "rulesfixture.h"

#include <tables/kelvarodminterfaces.h>

#include <framework/framework.h>

#include <gtest/gtest.h>

using kv::inquiry::ModalResult;

namespace kvtest {
namespace {

class NewInquiry : public RulesTest {};

// Answers with fixed values and logs the two ids it is handed. The log belongs to the caller and
// is held by pointer, so it has to outlive this object.
struct FixedDefaults final : kv::inquiry::IDefaultsLogic {
    QStringList *calls;
    explicit FixedDefaults(QStringList *log) : calls(log) {}
    void SetContactId(const QString &id) override { *calls << QStringLiteral("contact ") + id; }
    void SetAltContactId(const QString &id) override { *calls << QStringLiteral("alt ") + id; }
    std::optional<int> GetDefaultPriority() override { return 3; }
    bool GetDefaultBillable() override { return true; }
};

TEST_P(NewInquiry, DefaultsFromListsScriptsAndSettings)
{
    // Both tables are emptied so that the defaults found later can come only from the rows
    // inserted here. Items go before the lists they point to through LISTS_ID.
    exec(QStringLiteral("DELETE FROM LISTITEM"));
    exec(QStringLiteral("DELETE FROM LISTS"));
    for (const char *field : {"STATUS", "DESCR", "LINE"}) {
        auto list = db->insert(QStringLiteral("LISTS"), QStringLiteral("LISTS_ID"),
                               {{QStringLiteral("TABLE_NAME"), QStringLiteral("INQUIRY")}, {QStringLiteral("FIELD_NAME"), QLatin1String(field)}});
        ASSERT_TRUE(list.ok());
        // LINE gets a list but no default item, which separates "a list without a default" from
        // "no list at all". STATUS and DESCR get an item such as "default STATUS", and the checks
        // below expect exactly that text.
        if (QLatin1String(field) != QLatin1String("LINE"))
            ASSERT_TRUE(db->insert(QStringLiteral("LISTITEM"), QStringLiteral("LISTITEM_ID"),
                                   {{QStringLiteral("LISTS_ID"), list.value()},
                                    {QStringLiteral("FIELD_VAL"), QStringLiteral("default ") + QLatin1String(field)},
                                    {QStringLiteral("ISDEFAULT"), 1}})
                            .ok());
    }
    // Category 4 is a usable number while product "x" is not, so one call covers both readings: 4
    // arrives as it is, and the product reads back as 0.
    setGroup(QStringLiteral("Options"), QStringLiteral("DefaultCategory=4\r\nDefaultProduct=x"));
    // The key is turned into text because the rules and the link client pass contact ids as
    // strings. The four values differ from each other, so a contact column copied into the wrong
    // inquiry field would show.
    const QString conId = QString::number(addContact({{QStringLiteral("CONTACT"), QStringLiteral("Ann")},
                                                     {QStringLiteral("CITY"), QStringLiteral("Leeds")},
                                                     {QStringLiteral("PHONE"), QStringLiteral("0113")},
                                                     {QStringLiteral("EMAIL"), QStringLiteral("ann@example.com")}}));
    QStringList calls;
    kv::inquiry::FrameworkEventsServices s;
    s.mainData = mainData.get();
    s.links = links.get();
    s.prompter = &prompter;
    s.clock = [this] { return clockNow; };
    // Builds a fresh object on request and hands over its ownership. The entries go to the local
    // list, so they can still be checked after that object is gone.
    s.defaultsLogic = [&calls] { return std::make_unique<FixedDefaults>(&calls); };
    QStringList cursor;
    // Writes each switch as a word, so the expected list proves both the order and the count: one
    // "busy", then one "normal", with nothing left switched on.
    s.hourglass = [&cursor](bool on) { cursor << (on ? QStringLiteral("busy") : QStringLiteral("normal")); };
    kv::inquiry::TdmFrameworkEvents rules(s);
    auto inquiry = rules.NewInquiry(conId, QStringLiteral("CO-9"));
    ASSERT_TRUE(inquiry);
    EXPECT_EQ(inquiry->STATUS().AsString(), QStringLiteral("default STATUS"));
    EXPECT_EQ(inquiry->DESCR().AsString(), QStringLiteral("default DESCR"));
    EXPECT_TRUE(inquiry->LINE().IsUnassigned()) << "an empty default is not set";
    // List equality also fixes the order: the contact id is handed over first, then the alternate
    // id, once each.
    EXPECT_EQ(calls, QStringList({QStringLiteral("contact ") + conId, QStringLiteral("alt CO-9")}));
    EXPECT_EQ(inquiry->PRIORITY_ID().AsInteger(), 3);
    EXPECT_TRUE(inquiry->BILLABLE().AsBoolean());
    EXPECT_EQ(inquiry->CATEGORY_ID().AsInteger(), 4);
    EXPECT_EQ(inquiry->PROD_ID().AsInteger(), 0) << "a product that is no number";
    EXPECT_EQ(inquiry->CONALTID().AsString(), QStringLiteral("CO-9"));
    EXPECT_EQ(inquiry->CONNAME().AsString(), QStringLiteral("Ann"));
    EXPECT_EQ(inquiry->CONCITY().AsString(), QStringLiteral("Leeds"));
    EXPECT_EQ(inquiry->CONPHONE().AsString(), QStringLiteral("0113"));
    EXPECT_EQ(inquiry->CONEMAIL().AsString(), QStringLiteral("ann@example.com"));
    EXPECT_EQ(cursor, QStringList({QStringLiteral("busy"), QStringLiteral("normal")}));
    // The key is read from the same object that was saved, so a value above 0 shows that saving
    // writes the new key back into it.
    kv::data::SaveObject(QStringLiteral("INQUIRY"), inquiry);
    EXPECT_GT(inquiry->INQUIRY_ID().AsInteger(), 0);

    // Without a default category neither category nor product is set; the
    // cursor comes back also when the link fails.
    setGroup(QStringLiteral("Options"), QStringLiteral("DefaultCategory=0\r\nDefaultProduct=7"));
    // Mapping a field to a column that does not exist is what makes the next call throw. The
    // earlier cursor entries are cleared first, so the pair found afterwards belongs to the
    // failing call alone.
    setGroup(QStringLiteral("CMLINK.SA"), QStringLiteral("MAP_ContactId=CONTACTS_ID\r\nMAP_ConName=NOSUCHCOLUMN"));
    cursor.clear();
    EXPECT_THROW(rules.NewInquiry(conId, QString()), std::exception);
    EXPECT_EQ(cursor, QStringList({QStringLiteral("busy"), QStringLiteral("normal")}));
}

// The new-inquiry window as a recorder.
struct NewWindowScript {
    // The test fills in the result, the closing search field and the two inquiries before the
    // dialog opens; the window fills in the calls. Cancel is the starting result, so a test has to
    // choose acceptance explicitly.
    ModalResult result = ModalResult::Cancel;
    QString searchFieldAtClose;
    QStringList calls;
    std::shared_ptr<kv::data::IINQUIRY> created;
    std::shared_ptr<kv::data::IINQUIRY> chosen;
};

// Each setter adds a word and its argument to one shared list, so a single comparison covers which
// setters ran, with what values and in what order.
class RecordingNewWindow final : public kv::inquiry::INewInquiryWindow {
public:
    explicit RecordingNewWindow(NewWindowScript &script) : m_script(script) {}
    void SetCaption(const QString &caption) override { m_script.calls << QStringLiteral("caption ") + caption; }
    void SetSearchField(const QString &name) override { m_script.calls << QStringLiteral("field ") + name; }
    QString SearchField() const override { return m_script.searchFieldAtClose; }
    void SearchByEmail(const QString &value) override { m_script.calls << QStringLiteral("email ") + value; }
    void SetSearchText(const QString &text) override { m_script.calls << QStringLiteral("text ") + text; }
    void SelectContact(const QString &id) override { m_script.calls << QStringLiteral("contact ") + id; }
    ModalResult ShowModal() override
    {
        // Logged like the setters, so the expected lists can require that the window is fully
        // prepared before it is shown: a setter called later would come after "show".
        m_script.calls << QStringLiteral("show");
        return m_script.result;
    }
    std::shared_ptr<kv::data::IINQUIRY> CreatedInquiry() const override { return m_script.created; }
    std::shared_ptr<kv::data::IINQUIRY> ChosenInquiry() const override { return m_script.chosen; }

private:
    // A reference, because the rules own the window while the test reads the script after the
    // dialog has closed. The script must therefore be declared before the rules and outlive them.
    NewWindowScript &m_script;
};

TEST_P(NewInquiry, NewInquiryWindowSeam)
{
    NewWindowScript script;
    kv::inquiry::FrameworkEventsServices s;
    s.mainData = mainData.get();
    s.links = links.get();
    s.prompter = &prompter;
    s.newInquiryWindow = [&script] { return std::make_unique<RecordingNewWindow>(script); };
    kv::inquiry::TdmFrameworkEvents rules(s);
    // Two separate objects, since the checks compare pointers: the result tells whether the
    // created or the chosen inquiry came back, even though both are blank.
    script.created = kv::data::As<kv::data::IINQUIRY>(kv::data::NewObject(QStringLiteral("Inquiry")));
    script.chosen = kv::data::As<kv::data::IINQUIRY>(kv::data::NewObject(QStringLiteral("Inquiry")));

    // The viewer's form: an e-mail search at once; the search field is kept for next time.
    script.result = ModalResult::Ok;
    // Differs from the COMPANY passed in, so the later check can tell the field read at closing
    // from the one the caller asked for.
    script.searchFieldAtClose = QStringLiteral("EMAIL");
    EXPECT_EQ(rules.ShowNewInquiryDialog(QStringLiteral("New Inquiry"), QStringLiteral("@example.com"), QStringLiteral("COMPANY"),
                                         true, QStringLiteral("17")),
              script.created);
    EXPECT_EQ(script.calls, QStringList({"caption New Inquiry", "field COMPANY", "email @example.com", "text @example.com",
                                         "contact 17", "show"}));
    // Asked of the class and not of the object, so the value is shared state that outlasts one
    // dialog. The loop below depends on it being EMAIL.
    EXPECT_EQ(kv::inquiry::TdmFrameworkEvents::LastSearchField(), QStringLiteral("EMAIL"));

    // Ok was covered above and returns the created inquiry. Yes and YesToAll return the chosen
    // one, while Cancel and No return null although the script still offers both.
    const std::pair<ModalResult, bool> results[] = {
        {ModalResult::Yes, true}, {ModalResult::YesToAll, true}, {ModalResult::Cancel, false}, {ModalResult::No, false}};
    for (const auto &[result, chosen] : results) {
        script.calls.clear();
        script.result = result;
        // The empty field name falls back to the remembered EMAIL, and the empty text and contact
        // id lead to no call, so three entries remain of the six above.
        auto got = rules.ShowNewInquiryDialog(QStringLiteral("Pick"), QString(), QString(), false, QString());
        EXPECT_EQ(got, chosen ? script.chosen : nullptr);
        EXPECT_EQ(script.calls, QStringList({"caption Pick", "field EMAIL", "show"})) << "the last field, no search";
    }
}

KV_DB_INSTANTIATE(NewInquiry);

} // namespace
} // namespace kvtest
