/*
 * Fills a new database with a small help desk for demonstrations and sets up the server folder
 * that goes with it. fillDemoData works inside one transaction and in order of dependence:
 * departments, operators, categories and products, contacts, then the inquiries, mails, tips and
 * issues built on them, and last counters and settings. Keys returned by earlier inserts are
 * passed on through hashes and lists. Names, texts and times are drawn from one seeded Dice, so
 * the number and order of draws are part of the result. attachServerFolder and sealDataLink handle
 * data link files, folders and the registry.
 */
#include "demodata.h"

#include "demofiles.h"
#include "demoserver.h"
#include <passwords/userpasswords.h>

#include <schema/catalog.h>

#include <db/connection.h>
#include <db/datalink.h>
#include <registry/registry.h>
#include <serverfolder/serverfolder.h>
#include <settings/globalsettingstable.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <QDateTime>

#include <random>

namespace kv::newdb {

namespace {

// Deterministic picks: the engine's output is fixed by the standard, the
// distributions of the library are not, so picks are taken modulo.
class Dice {
public:
    explicit Dice(quint32 seed) : m_engine(seed) {}
    // An n of zero or less answers 0 without drawing, so it does not move the sequence on; any
    // other call uses up exactly one number.
    int below(int n) { return n <= 0 ? 0 : int(m_engine() % quint32(n)); }
    // N comes from the array type, so a pick always stays inside the list. Adding or removing
    // entries changes the modulo, and with it what a given seed picks.
    template <typename T, size_t N>
    const T &pick(const T (&items)[N]) { return items[below(int(N))]; }

private:
    std::mt19937 m_engine;
};

const char *const kFirstNames[] = {"Anna", "Ben", "Clara", "David", "Elena", "Farid", "Greta", "Hugo", "Ines", "Jonas",
                                   "Katrin", "Luis", "Mira", "Noah", "Olga", "Paul", "Rosa", "Sven", "Tara", "Umar"};
const char *const kLastNames[] = {"Adler", "Brandt", "Costa", "Dietz", "Engel", "Fischer", "Garcia", "Hansen", "Ito",
                                  "Jensen", "Keller", "Lopez", "Meyer", "Novak", "Olsen", "Petrov", "Quinn", "Roth"};
const char *const kCompanies[] = {"Alder Logistics", "Birch Dental", "Cobalt Print", "Delta Farms", "Elm Street Books",
                                  "Fjord Travel", "Granite Insurance", "Harbor Clinic", "Iris Architects", "Juniper Foods"};
const char *const kCities[] = {"Springfield", "Riverton", "Lakeside", "Hillview", "Northport", "Easton"};
const char *const kProblems[] = {"Cannot print invoices after the update", "Login screen freezes on start",
                                 "Report totals differ from the ledger", "E-mail import stops at a large message",
                                 "Licence key rejected on the new laptop", "Backup job ends with an error",
                                 "Slow search in the customer list", "Export to spreadsheet loses accents",
                                 "Scanner not found after restart", "Password reset mail never arrives",
                                 "Dashboard shows yesterday's figures", "Sync with the phone app fails"};
// fillDemoData counts this list as 4 entries and kCategories as 5 in its own code, so a change of
// length here has to be made there too.
const char *const kProducts[] = {"Ledger Pro", "Ledger Lite", "Scan Desk", "Mail Bridge"};
const char *const kCategories[] = {"Installation", "How-to", "Fault", "Licensing", "Performance"};
const char *const kNotes[] = {"Called the customer, reproduced the fault on their machine.",
                              "Asked for the log file; waiting for the reply.",
                              "Workaround sent: restart the service after the update.",
                              "Passed to development with the sample file attached.",
                              "Customer confirms the fix works."};
const char *const kTaskTexts[] = {"Call back the customer", "Check the log file", "Send the workaround",
                                  "Test the fix on a clean install", "Update the known issue"};
const char *const kTips[] = {"Reprinting an invoice", "Moving to a new computer", "Rebuilding the search index",
                             "Choosing the export code page", "Renewing a licence", "Setting up the backup job",
                             "Scanner drivers after an update", "Resetting a forgotten password"};
const char *const kBugs[] = {"Invoice print crash", "Import stops on big mail", "Accents lost in export",
                             "Slow customer search", "Dashboard cache stale", "Phone sync timeout"};
// State letters the queues show: new, open, scheduled, waiting.
// The states an inquiry is stored in: open (P), called back (S), waiting (W).
// Never N: that marks an inquiry its window has not saved yet, which Cancel deletes.
const char *const kStates[] = {"P", "P", "S", "W"};

// Each department named here has to exist by the time the users are inserted: SUPPORT comes with
// the database, DEV and SALES are added when absent. MGRACE is also written as the manager of
// every tip, so a renamed operator has to be changed there too.
const QList<DemoOperator> kOperators = {
    {"MGRACE", "Mary Grace", "SUPPORT", true, true},
    {"TBAKER", "Tom Baker", "SUPPORT", false, true},
    {"LCHEN", "Lin Chen", "SUPPORT", false, true},
    {"RPATEL", "Ravi Patel", "DEV", false, true},
    {"SKOWAL", "Sara Kowalski", "SALES", false, false},
};

// Inquiry numbers as the client draws them: counter n shows as n div 10000,
// "-", n mod 10000 in four digits. The demo counts from 10001 ("1-0001"), the
// numbers the Goto dialog's short form ("7" for "1-0007") reaches.
constexpr int kFirstInquiryCounter = 10000;
QString inqNo(int n) { return QStringLiteral("%1-%2").arg(n / 10000).arg(n % 10000, 4, 10, QLatin1Char('0')); }

} // namespace

const QList<DemoOperator> &demoOperators() { return kOperators; }

// Both checks on the options come before the transaction opens. Inside it a failure takes one of
// two ways: a direct return, or the text in failure, which turns the later insert and exec calls
// into no-ops until it is reported just before the commit. Each way out except the last leaves the
// transaction uncommitted.
Result<DemoDataSummary> fillDemoData(db::Connection &c, const DemoDataOptions &o)
{
    if (o.scale < 1)
        return makeError(QStringLiteral("The demo data scale must be 1 or more."));
    if (o.operatorPassword.isEmpty())
        return makeError(QStringLiteral("The demo operators need a password."));
    Dice dice(o.seed);
    DemoDataSummary summary;
    // All demo rows are dated relative to one fixed day, so that a demo made
    // today and one made next year look alike apart from that day.
    const QDateTime base(QDate::currentDate(), QTime(9, 0));

    db::Transaction tx(c);
    if (auto r = tx.begin(); !r)
        return r.failure();
    QString failure;
    // Returns the new row's key, or 0 once anything has failed. A caller may pass that 0 on as a
    // foreign key, because the next insert sees the failure text and stops before it reaches the
    // database. The first error is the one kept, so the message names the table where the trouble
    // began.
    auto insert = [&](const char *table, const char *key, const db::Params &values) -> qint64 {
        if (!failure.isEmpty())
            return 0;
        auto r = c.insert(QLatin1String(table), QLatin1String(key), values);
        if (!r) {
            failure = QStringLiteral("Adding demo rows to %1 failed: %2").arg(QLatin1String(table), r.error());
            return 0;
        }
        return *r;
    };
    auto exec = [&](const QString &sql, const db::Params &params) {
        if (!failure.isEmpty())
            return;
        if (auto r = c.execute(sql, params); !r)
            failure = QStringLiteral("Writing demo data failed: %1").arg(r.error());
    };

    // Departments: the new database's SUPPORT plus two more.
    QHash<QString, qint64> depts;
    {
        auto rows = c.query(QStringLiteral("SELECT DEPTS_ID, DEPTID FROM DEPTS"));
        if (!rows)
            return rows.failure();
        for (auto &rs = *rows; !rs->eof(); rs->next())
            depts.insert(rs->value(1).toString().toUpper(), rs->value(0).toLongLong());
    }
    for (const auto &[id, name] : {std::pair{"DEV", "Development"}, std::pair{"SALES", "Sales"}}) {
        if (!depts.contains(QLatin1String(id)))
            depts.insert(QLatin1String(id), insert("DEPTS", "DEPTS_ID",
                                                   {{QStringLiteral("DEPTID"), QLatin1String(id)},
                                                    {QStringLiteral("DEPTNAME"), QLatin1String(name)}}));
    }

    // Hashed once, before the loop, and the same hash is stored for each demo operator, so they
    // share one password.
    auto hash = HashUserPassword(o.operatorPassword);
    if (!hash)
        return hash.failure();
    // Every right of an agent except the supervisor's administration.
    QStringList agentRights;
    // The rights come from the schema catalog and not from a fixed list, so a new SEC_ column in
    // USERS is picked up here and granted to each operator unless the loop below makes an
    // exception for it. The catalog must hold a USERS table.
    for (const schema::Column &col : schema::findTable(u"USERS")->columns) {
        const QString name = QLatin1String(col.name);
        if (name.startsWith(QLatin1String("SEC_")))
            agentRights << name;
    }
    QStringList operIds;
    for (const DemoOperator &op : kOperators) {
        db::Params user{{QStringLiteral("OPERID"), QLatin1String(op.operId)},
                        {QStringLiteral("OPNAME"), QLatin1String(op.name)},
                        {QStringLiteral("DEPTS_ID"), depts.value(QLatin1String(op.deptId))},
                        {QStringLiteral("OPPASSHASH"), *hash},
                        {QStringLiteral("OPEMAIL"), QString::fromLatin1(op.operId).toLower() + QStringLiteral("@helpdesk.example")},
                        {QStringLiteral("SUPERVISOR"), op.supervisor},
                        {QStringLiteral("USERACTIVE"), true}};
        for (const QString &right : agentRights) {
            // Granted unless one of the names below says otherwise: the history right follows the
            // operator's tabHistory, and report editing and SEC_PO_MANAGE go to supervisors alone.
            bool on = true;
            if (right == QLatin1String("SEC_TAB_HISTORY"))
                on = op.tabHistory;
            else if (right == QLatin1String("SEC_REPORT_EDIT") || right == QLatin1String("SEC_PO_MANAGE"))
                on = op.supervisor;
            user.append({right, on});
        }
        const qint64 id = insert("USERS", "USERS_ID", user);
        // The tab list has to agree with the rights above: HISTORY appears in it exactly when
        // SEC_TAB_HISTORY is on. Without it the list shrinks to four tabs, dropping BUGS, HOTTIPS,
        // RMA and INFOBASE as well.
        insert("USERSETTINGS", "USERSETTINGS_ID",
               {{QStringLiteral("USERS_ID"), id},
                {QStringLiteral("OPERID"), QLatin1String(op.operId)},
                {QStringLiteral("KEY"), QStringLiteral("TABSECURITY")},
                {QStringLiteral("DATA"), op.tabHistory ? QStringLiteral("BUGS;CONTACTS;EMAIL;HISTORY;HOTTIPS;CURRENT;RMA;INFOBASE;SENDEMAIL")
                                                       : QStringLiteral("CONTACTS;EMAIL;CURRENT;SENDEMAIL")}});
        // Owners are drawn from this list later on, so the inactive FORMER account, inserted after
        // the loop, can never own an inquiry or issue.
        operIds << QLatin1String(op.operId);
        ++summary.operators;
    }
    // A former colleague: inactive, cannot log in.
    insert("USERS", "USERS_ID",
           {{QStringLiteral("OPERID"), QStringLiteral("FORMER")},
            {QStringLiteral("OPNAME"), QStringLiteral("Former Colleague")},
            {QStringLiteral("DEPTS_ID"), depts.value(QStringLiteral("SUPPORT"))},
            {QStringLiteral("USERACTIVE"), false}});

    // Categories, each offering every product: the inquiry window chooses a
    // product within a category and saves no inquiry without both.
    QHash<QString, qint64> categoryIds;
    QHash<QString, qint64> productIds; // by category and product name
    // In this loop c is the category index and hides the connection of the same name; insert still
    // reaches the connection through its capture. Product codes join both indexes counted from
    // one, so the second product of the third category is P32.
    for (int c = 0; c < 5; ++c) {
        const QString category = QLatin1String(kCategories[c]);
        categoryIds.insert(category, insert("CATEGORY", "CATEGORY_ID", {{QStringLiteral("CATNAME"), category}}));
        // Each category gets its own row for each product, 20 rows in all, so a product name alone
        // does not identify a row. The hash key therefore joins both names, as in "Fault/Scan
        // Desk", and the inquiries and issues build the same key to find PROD_ID.
        for (int i = 0; i < 4; ++i)
            productIds.insert(category + QLatin1Char('/') + QLatin1String(kProducts[i]),
                              insert("PROD", "PROD_ID",
                                     {{QStringLiteral("CATEGORY_ID"), categoryIds.value(category)},
                                      {QStringLiteral("PRODCODE"), QStringLiteral("P%1%2").arg(c + 1).arg(i + 1)},
                                      {QStringLiteral("PRODDESC"), QLatin1String(kProducts[i])}}));
    }

    // Contacts.
    struct Contact {
        QString id, name, company, phone, email;
        QString key; // CONTACTS_ID: how the built-in contact link names a contact (ConID)
    };
    QList<Contact> contacts;
    // A scale of 1 or more, checked on entry, gives at least 20 contacts, so the later draws from
    // the list always find one.
    const int contactCount = 20 * o.scale;
    for (int i = 0; i < contactCount; ++i) {
        const QString first = QLatin1String(dice.pick(kFirstNames));
        const QString last = QLatin1String(dice.pick(kLastNames));
        // Initialisers in braces are evaluated from left to right, so the company is drawn before
        // the telephone number. With a constructor call in parentheses the compiler could choose
        // the order, and one seed could give different data. The number runs from 1000 to 9999.
        Contact ct{QStringLiteral("DEMO%1").arg(i + 1, 5, 10, QLatin1Char('0')), first + QLatin1Char(' ') + last,
                   QLatin1String(dice.pick(kCompanies)), QStringLiteral("555-%1").arg(1000 + dice.below(9000)),
                   first.toLower() + QLatin1Char('.') + last.toLower() + QStringLiteral("@customer.example")};
        // The key is known only after the insert and is kept as text, because inquiries, time logs
        // and mails store it in ConID. Start dates move forward by a day per contact, from 400
        // days before the base day.
        ct.key = QString::number(insert("CONTACTS", "CONTACTS_ID",
               {{QStringLiteral("CONTACT"), ct.name},
                {QStringLiteral("FIRSTNAME"), first},
                {QStringLiteral("LASTNAME"), last},
                {QStringLiteral("COMPANY"), ct.company},
                {QStringLiteral("PHONE"), ct.phone},
                {QStringLiteral("EMAIL"), ct.email},
                {QStringLiteral("CITY"), QLatin1String(dice.pick(kCities))},
                {QStringLiteral("SN"), ct.id},
                {QStringLiteral("STARTDATE"), base.addDays(-400 + i)}}));
        contacts << ct;
        ++summary.contacts;
    }

    // Inquiries in every state and priority, open and finished.
    const int inquiryCount = 30 * o.scale;
    const QList<int> priorities{1, 2, 3};
    int lastInqNo = kFirstInquiryCounter;
    for (int i = 0; i < inquiryCount; ++i) {
        const Contact &ct = contacts.at(dice.below(int(contacts.size())));
        // Every fifth inquiry is finished (i = 4, 9, 14 and so on), six out of each 30. STATE and
        // FINISHED are both set from this flag so that they agree; the others go through kStates
        // by i % 4.
        const bool finished = i % 5 == 4;
        const QString state = finished ? QStringLiteral("F") : QLatin1String(kStates[i % 4]);
        const QString owner = operIds.at(dice.below(int(operIds.size())));
        // Opened between 2 and 721 hours before the base time, which spreads the inquiries over
        // about 30 days. The LL suffix makes the product 64 bits wide, as addSecs takes it.
        const QDateTime opened = base.addSecs(-3600LL * (2 + dice.below(24 * 30)));
        const QString problem = QLatin1String(dice.pick(kProblems));
        // Drawn in the order the seed has always drawn them: notes, product, category.
        const QString notes = QLatin1String(dice.pick(kNotes));
        const QString product = QLatin1String(dice.pick(kProducts));
        const QString category = QLatin1String(dice.pick(kCategories));
        // The first inquiry gets 10001, and after the loop the variable holds the highest number
        // given out (10030 at scale 1), which is later written to the counter.
        lastInqNo = kFirstInquiryCounter + i + 1;
        db::Params inq{{QStringLiteral("INQNO"), inqNo(lastInqNo)},
                       {QStringLiteral("STATE"), state},
                       {QStringLiteral("FINISHED"), finished},
                       {QStringLiteral("PRIORITY_ID"), priorities.at(i % 3)},
                       {QStringLiteral("NOPER"), owner},
                       {QStringLiteral("SOPER"), owner},
                       {QStringLiteral("ConID"), ct.key},
                       {QStringLiteral("CONNAME"), ct.name},
                       {QStringLiteral("CONCOM"), ct.company},
                       {QStringLiteral("CONPHONE"), ct.phone},
                       {QStringLiteral("CONEMAIL"), ct.email},
                       {QStringLiteral("DESCR"), problem},
                       {QStringLiteral("ORIGPROB"), problem + QStringLiteral(". The customer describes it in detail.")},
                       {QStringLiteral("NOTES"), notes},
                       {QStringLiteral("PRODUCT"), product},
                       {QStringLiteral("CATEGORY"), category},
                       {QStringLiteral("CATEGORY_ID"), categoryIds.value(category)},
                       {QStringLiteral("PROD_ID"), productIds.value(category + QLatin1Char('/') + product)},
                       {QStringLiteral("SDATE"), opened},
                       {QStringLiteral("CREATION_DATE"), opened},
                       {QStringLiteral("LDATE"), opened.addSecs(3600)},
                       {QStringLiteral("LOPER"), owner}};
        if (state == QLatin1String("S") || state == QLatin1String("W"))
            inq.append({QStringLiteral("WHENSCHED"), base.addDays(state == QLatin1String("S") ? 1 : -1)});
        if (finished)
            inq.append({QStringLiteral("DDATE"), opened.addDays(1)});
        const qint64 inquiryId = insert("INQUIRY", "INQUIRY_ID", inq);
        const int logs = dice.below(4);
        for (int l = 0; l < logs; ++l) {
            // Between 5 and 59 minutes, while the starts lie one hour apart, so the entries of one
            // inquiry never overlap: the first starts an hour after opening and ends before the
            // second begins.
            const int minutes = 5 + dice.below(55);
            const QDateTime start = opened.addSecs(3600LL * (l + 1));
            insert("TIMELOG", "TIMELOG_ID",
                   {{QStringLiteral("INQUIRY_ID"), inquiryId},
                    {QStringLiteral("ConID"), ct.key},
                    {QStringLiteral("OPERID"), owner},
                    {QStringLiteral("LOGTYPE"), 0},
                    {QStringLiteral("LOGMINS"), minutes},
                    {QStringLiteral("RAWMINS"), minutes},
                    {QStringLiteral("BILLMINS"), 0},
                    {QStringLiteral("BILLABLE"), false},
                    {QStringLiteral("SDATE"), start},
                    {QStringLiteral("EDATE"), start.addSecs(60LL * minutes)},
                    {QStringLiteral("NOTE1"), QLatin1String(dice.pick(kNotes)).left(50)}});
            ++summary.timeLogs;
        }
        // Takes every third inquiry that is still open. Of the first 30, i = 9 and i = 24 drop out
        // as finished, which leaves eight tasks.
        if (!finished && i % 3 == 0) {
            insert("TASKS", "TASKS_ID",
                   {{QStringLiteral("INQUIRY_ID"), inquiryId},
                    {QStringLiteral("DESCRIPT"), QLatin1String(dice.pick(kTaskTexts))},
                    {QStringLiteral("NOPERID"), owner},
                    {QStringLiteral("SOPERID"), owner},
                    {QStringLiteral("PRIORITY_ID"), 1},
                    {QStringLiteral("PROGRESS"), dice.below(5) * 25},
                    {QStringLiteral("COMPLETE"), false},
                    {QStringLiteral("STATUS"), QStringLiteral("Open")},
                    {QStringLiteral("CreatedDate"), opened},
                    {QStringLiteral("DueDate"), base.addDays(1 + dice.below(7))}});
            ++summary.tasks;
        }
        ++summary.inquiries;
    }

    const int mailCount = 5 * o.scale;
    for (int i = 0; i < mailCount; ++i) {
        const Contact &ct = contacts.at(dice.below(int(contacts.size())));
        // The same struct supplies the row and the file, so both carry the same sender, subject
        // and time. Messages arrive ten minutes apart going backwards from the base time, and
        // every fourth one, starting with the first, is marked as having attachments.
        DemoInboxMessage message{QStringLiteral("demo-%1.eml").arg(i + 1), ct.name, ct.email, QStringLiteral("support@helpdesk.example"),
                                 QLatin1String(dice.pick(kProblems)), base.addSecs(-600LL * (i + 1)), i % 4 == 0};
        insert("EMAILINBOX", "EMAILINBOX_ID",
               {{QStringLiteral("EMAILFROM"), message.fromAddress},
                {QStringLiteral("EMAILTO"), message.to},
                {QStringLiteral("SUBJECT"), message.subject},
                {QStringLiteral("CONNAME"), ct.name},
                {QStringLiteral("CONCOM"), ct.company},
                {QStringLiteral("ConID"), ct.key},
                {QStringLiteral("EMAILMESSAGE"), message.fileName},
                {QStringLiteral("DATERECEIVED"), message.received},
                {QStringLiteral("PROCESSED"), false},
                {QStringLiteral("ATTACHMENTS"), message.attachments}});
        // Without an inbox folder only the rows are written. EMAILMESSAGE holds just the file
        // name, so the file has to be created under that name.
        if (!o.inboxFolder.isEmpty()) {
            if (auto written = writeDemoInboxMessage(o.inboxFolder, message); !written)
                return written.failure();
        }
        ++summary.mails;
    }

    int tipNo = 0;
    for (const char *tip : kTips) {
        ++tipNo;
        // Tip n takes the n-th attachment path, if there are that many, as a "Checklist|path"
        // line; the rest store a null value. The title goes into the rich text unescaped, so an
        // entry in kTips must not contain a backslash or a brace. Tips 4 and 8 are pending, the
        // others active.
        const qint64 id = insert("HOTTIPS", "HOTTIPS_ID",
                                 {{QStringLiteral("TIPID"), QString::number(tipNo)},
                                  {QStringLiteral("TIPDESC"), QLatin1String(tip)},
                                  // Tip bodies are rich text, as the editor writes them.
                                  {QStringLiteral("TIPMEMO"), QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
                                                                             "\\f0\\fs20 Step by step: %1.\\par}")
                                                                  .arg(QLatin1String(tip))},
                                  {QStringLiteral("TIPATTACH"), tipNo <= o.tipAttachments.size()
                                                                    ? QVariant(QStringLiteral("Checklist|%1\r\n").arg(o.tipAttachments.at(tipNo - 1)))
                                                                    : QVariant()},
                                  {QStringLiteral("TIP_PUBLISH"), true},
                                  {QStringLiteral("TIPSTATUS"), tipNo % 4 == 0 ? QStringLiteral("Pending") : QStringLiteral("Active")},
                                  {QStringLiteral("TIPDATE"), base.addDays(-30 * tipNo)},
                                  {QStringLiteral("TIPMGR"), QStringLiteral("MGRACE")},
                                  {QStringLiteral("TIPUSED"), dice.below(40)}});
        // The first word of the title in upper case is the keyword: "Reprinting an invoice" gives
        // REPRINTING. An active tip needs one by the rule in saveRuleViolation.
        insert("HTKEYS", "HTKEYS_ID",
               {{QStringLiteral("HOTTIPS_ID"), id}, {QStringLiteral("KEYWORD"), QString::fromLatin1(tip).section(QLatin1Char(' '), 0, 0).toUpper()}});
        ++summary.hotTips;
    }

    const int bugCount = 6 * o.scale;
    for (int i = 0; i < bugCount; ++i) {
        // Filed under a category and product, with a priority and an owner,
        // as the issue window requires before it stores an issue.
        const QString product = QLatin1String(dice.pick(kProducts));
        const QString loggedBy = operIds.at(dice.below(int(operIds.size())));
        const QString category = QLatin1String(kCategories[i % 5]);
        insert("BUGS", "BUGS_ID",
               {{QStringLiteral("BUGNAME"), QStringLiteral("KI-%1").arg(i + 1)},
                {QStringLiteral("DESCR"), QLatin1String(kBugs[i % 6])},
                {QStringLiteral("STATUS"), i % 3 == 0 ? QStringLiteral("Fixed") : QStringLiteral("Open")},
                {QStringLiteral("CATNAME"), category},
                {QStringLiteral("PRODNAME"), product},
                {QStringLiteral("PROD_ID"), productIds.value(category + QLatin1Char('/') + product)},
                {QStringLiteral("PRICODE"), priorities.at(i % 3)},
                {QStringLiteral("OWNER"), loggedBy},
                {QStringLiteral("LOGBY"), loggedBy},
                {QStringLiteral("LOGDATE"), base.addDays(-dice.below(90))},
                {QStringLiteral("IMPORTANCE"), 1 + i % 3},
                {QStringLiteral("ISSUETYPE"), i % 2}});
        ++summary.knownIssues;
    }

    // The pick lists the finish dialog offers (status and the "prevent" reason).
    const std::pair<const char *, std::pair<const char *, QList<const char *>>> lists[] = {
        {"STATUS", {"Status", {"Resolved", "Workaround given", "No fault found", "Duplicate"}}},
        {"PREVENT", {"Prevent", {"Better documentation", "Training", "Product fix", "Nothing"}}},
    };
    for (const auto &[field, list] : lists) {
        const qint64 listId = insert("LISTS", "LISTS_ID",
                                     {{QStringLiteral("TABLE_NAME"), QStringLiteral("INQUIRY")},
                                      {QStringLiteral("FIELD_NAME"), QLatin1String(field)},
                                      {QStringLiteral("TITLE"), QLatin1String(list.first)},
                                      {QStringLiteral("ALLOW_BLANK"), true},
                                      {QStringLiteral("VALID_ENTRY"), false}});
        // Exactly one item per list becomes the default, the first: "Resolved" for STATUS and
        // "Better documentation" for PREVENT.
        bool first = true;
        for (const char *item : list.second) {
            insert("LISTITEM", "LISTITEM_ID",
                   {{QStringLiteral("LISTS_ID"), listId},
                    {QStringLiteral("FIELD_VAL"), QLatin1String(item)},
                    {QStringLiteral("ITEMDESC"), QLatin1String(item)},
                    {QStringLiteral("ISDEFAULT"), first}});
            first = false;
        }
    }

    // E-mail templates and signatures for the composer and the designer.
    const std::pair<const char *, std::pair<const char *, const char *>> documents[] = {
        {"EmailTemplates", {"Acknowledgement", "<html><body><p>Dear [CONNAME],</p><p>thank you for your message. "
                                               "Your inquiry [INQNO] is in our queue.</p></body></html>"}},
        {"EmailTemplates", {"Solved", "<html><body><p>Dear [CONNAME],</p><p>we consider inquiry [INQNO] solved. "
                                      "Reply to this message if the problem comes back.</p></body></html>"}},
        {"EmailSignatures", {"Support team", "<html><body><p>-- <br>The support team<br>support@helpdesk.example</p>"
                                             "</body></html>"}},
    };
    // Asked after the operators are in, so a supervisor is there to be found; the lowest key wins
    // when there are several. A query that fails gives 0 as the author of the documents.
    const qint64 adminId = [&]() -> qint64 {
        auto r = c.scalar(QStringLiteral("SELECT MIN(USERS_ID) FROM USERS WHERE SUPERVISOR = :s"), {{QStringLiteral(":s"), true}});
        return r ? r->toLongLong() : 0;
    }();
    for (const auto &[table, document] : documents) {
        insert(table, "ID",
               {{QStringLiteral("TemplateGroup"), QStringLiteral("Demo")},
                {QStringLiteral("TemplateName"), QLatin1String(document.first)},
                {QStringLiteral("TemplateData"), QLatin1String(document.second)},
                {QStringLiteral("CreatedBy"), adminId},
                {QStringLiteral("CreatedOn"), base},
                {QStringLiteral("ModifiedBy"), adminId},
                {QStringLiteral("ModifiedOn"), base}});
    }

    // The counters continue after the demo numbers; tasks shown, as a living desk uses them.
    exec(QStringLiteral("UPDATE UNIQNUMS SET NEXTNUM = :n WHERE TABLE_NAME = :t"),
         {{QStringLiteral(":n"), lastInqNo}, {QStringLiteral(":t"), QStringLiteral("inquiry")}});
    // An UPDATE adds no row, so the counter rows must already be in UNIQNUMS. The value stored is
    // the last number used, 6 for the issues KI-1 to KI-6 at scale 1.
    exec(QStringLiteral("UPDATE UNIQNUMS SET NEXTNUM = :n WHERE TABLE_NAME = :t"),
         {{QStringLiteral(":n"), bugCount}, {QStringLiteral(":t"), QStringLiteral("BUGS")}});
    // Sets the whole TASKS group to this one line, unlike appendGroup below. The call does not
    // pass through insert or exec, so it runs even after a failure, and the second condition keeps
    // the earlier message.
    if (auto r = GlobalSettingsTable(c).replaceGroupData(QStringLiteral("TASKS"), QStringLiteral("USETASKS=True\r\n"));
        !r && failure.isEmpty())
        failure = QStringLiteral("Writing demo data failed: %1").arg(r.error());
    // The inquiry window's first field view and its customer-status page, as
    // an administrator sets them up: site details kept with each inquiry.
    const struct {
        int position;
        const char *caption, *table, *field, *validator;
        bool canModify;
    } fieldViews[] = {{1, "Serial number", "Inquiry", "USERFLD_TEXT01", "STRING", true},
                      {2, "Purchased", "Inquiry", "USERFLD_DATE01", "DATE", true},
                      {8, "Units", "Inquiry", "USERFLD_NUM01", "INTEGER", true},
                      {9, "Phone", "CONTACTS", "PHONE", "", false}};
    for (const auto &f : fieldViews)
        insert("FIELDMAP", "FIELDMAP_ID",
               {{QStringLiteral("VIEWID"), 1}, {QStringLiteral("MAP_POSITION"), f.position}, {QStringLiteral("CAPTION"), QLatin1String(f.caption)},
                {QStringLiteral("TableName"), QLatin1String(f.table)}, {QStringLiteral("FieldName"), QLatin1String(f.field)},
                {QStringLiteral("FIELDVALIDATOR"), QLatin1String(f.validator)}, {QStringLiteral("CANMODIFY"), f.canModify}});
    {
        GlobalSettingsTable settings(c);
        // Adds lines to a settings group without losing what it holds. There are three cases: the
        // group cannot be read, which is an error; it exists, and its old text is written back
        // with the new lines after it; or it is absent and is created.
        auto appendGroup = [&](const QString &group, const QString &lines) {
            if (!failure.isEmpty())
                return;
            auto old = settings.groupData(group);
            Result<void> written;
            if (!old)
                written = old.failure();
            else if (*old) {
                // The old text gets a line break only when it has content and lacks one at the
                // end, or the new line would run on from the last: "A=1" becomes "A=1", break,
                // "UserInqFields=True".
                const QString text = (*old)->isEmpty() || (*old)->endsWith(QLatin1Char('\n')) ? **old : **old + QStringLiteral("\r\n");
                if (auto r = settings.replaceGroupData(group, text + lines); !r)
                    written = r.failure();
            } else if (auto r = settings.addGroup(group, lines); !r) {
                written = r.failure();
            }
            if (!written)
                failure = QStringLiteral("Writing demo data failed: %1").arg(written.error());
        };
        appendGroup(QStringLiteral("Options"), QStringLiteral("UserInqFields=True\r\n"));
        appendGroup(QStringLiteral("PROMPTS"), QStringLiteral("InquiryUserTab=Customer Status\r\nInquiryUserMemo=Status notes\r\n"
                                                              "InquiryUserString1=Vendor ticket\r\nInquiryUserString2=Courier\r\n"));
    }
    if (!failure.isEmpty())
        return makeError(failure);
    if (auto r = tx.commit(); !r)
        return r.failure();
    return summary;
}

// Reads the data link before it touches the disk, so a link that cannot be read leaves no folders
// behind. Then it creates the folders, writes the two link files and, if there is one, updates the
// registry. The result is the path of the client's link.
Result<QString> attachServerFolder(const QString &folder, const QString &udlPath, kv::registry::Registry *registry)
{
    if (folder.trimmed().isEmpty())
        return makeError(QStringLiteral("No server folder was given."));
    auto link = db::readDataLink(udlPath);
    if (!link)
        return link.failure();
    const QDir root(QFileInfo(folder).absoluteFilePath());
    QStringList subs = serverSubFolders();
    subs << QStringLiteral("Programs");
    for (const QString &sub : subs) {
        // mkpath also succeeds for a folder that exists, so an already prepared server folder can
        // be attached again.
        if (!root.mkpath(sub))
            return makeError(QStringLiteral("The folder %1 cannot be created.").arg(root.filePath(sub)));
    }
    db::DataLink copy = *link;
    copy.fileName.clear();
    const QString serverLink = root.filePath(demoUdlRelativePath());
    const QString clientLink = root.filePath(QStringLiteral("Programs/KvClient.udl"));
    for (const QString &target : {serverLink, clientLink}) {
        if (auto r = db::writeDataLink(target, copy); !r)
            return r.failure();
    }
    // A null registry skips this step. It comes last, so the registry names the folder only once
    // both links are in place.
    if (registry) {
        if (auto r = writeServerFolder(*registry, ServerFolder::fromStored(root.absolutePath())); !r)
            return r.failure();
    }
    return clientLink;
}

// Rewrites the link in its own place through the same read and write as above. If reading fails
// nothing is written, and the file stays as it was.
Result<void> sealDataLink(const QString &udlPath)
{
    auto link = db::readDataLink(udlPath);
    if (!link)
        return link.failure();
    db::DataLink copy = *link;
    copy.fileName.clear();
    return db::writeDataLink(udlPath, copy);
}

} // namespace kv::newdb
