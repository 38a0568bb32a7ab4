/*
 * Turns raw settings groups into typed settings with defaults filled in. loadServiceSettings()
 * reads all the groups before it interprets any, so a caller gets either a complete set or the
 * first failure. Scheduler settings come from the merged list, the others from their own group.
 * Day plans stay raw text here and are interpreted later, hour by hour, by the two letter helpers.
 */
#include "servicesettings.h"

#include "datetimenumber.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kv::services {

namespace {

// A value of blanks alone counts as unset and takes the fallback. Both branches end in a
// separator, so callers can append a file name directly.
QString folderSetting(const SettingsGroup &group, const QString &key, const ServerFolder &serverFolder,
                      const QString &fallbackRelative)
{
    const QString stored = group.valueOr(key).trimmed();
    if (stored.isEmpty())
        return fs::withTrailingSeparator(serverFolder.filePath(fallbackRelative));
    return fs::withTrailingSeparator(serverFolder.localPath(stored));
}

// A member that is missing or not a string, such as a number, reads as an empty string.
QString jsonString(const QJsonObject &o, const char *name) { return o.value(QLatin1String(name)).toString(); }

} // namespace

QString weekdayKeySuffix(int index)
{
    // These spellings are part of the stored key names, "Thr" included; a changed one would no
    // longer find its plan.
    static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thr", "Fri", "Sat"};
    return (index >= 0 && index < 7) ? QString::fromLatin1(days[index]) : QString();
}

// Qt numbers Monday 1 to Sunday 7, so the remainder moves Sunday to 0 and leaves the other days at
// 1 to 6.
int sundayFirstIndex(const QDate &date) { return date.dayOfWeek() % 7; }

SchedulerSettings SchedulerSettings::read(const SettingsGroup &merged)
{
    SchedulerSettings s;
    s.scheduleAdvanced = settingBool(merged.value(QStringLiteral("ScheduleAdvanced")), false);
    for (int d = 0; d < 7; ++d) {
        s.emailPlans[d] = merged.value(QStringLiteral("AdvSch") + weekdayKeySuffix(d));
        s.ispPlans[d] = merged.value(QStringLiteral("IspSch") + weekdayKeySuffix(d));
    }
    s.scheduleIsp = settingBool(merged.value(QStringLiteral("ScheduleIsp")), false);
    s.ispCheckStatusMinutes = settingInt(merged.value(QStringLiteral("ISPCheckStatus")), 60);
    s.scheduleHolidays = settingBool(merged.value(QStringLiteral("ScheduleHolidays")), false);
    const int count = settingInt(merged.value(QStringLiteral("HolidayCount")), 0);
    for (int n = 1; n <= count; ++n) {
        const QString entry = merged.valueOr(QStringLiteral("Holiday") + QString::number(n));
        bool ok = false;
        // An entry is the day number, a semicolon and the name: "45000;New Year" gives day 45000.
        // The name is everything after the first semicolon, so it may contain more of them.
        const int day = entry.section(QLatin1Char(';'), 0, 0).trimmed().toInt(&ok);
        // An entry that is blank or has no readable day is skipped without ending the loop, so a
        // gap in the numbering does not hide later holidays.
        if (!ok || day == 0)
            continue;
        s.holidays.push_back(Holiday{day, entry.section(QLatin1Char(';'), 1)});
    }
    return s;
}

bool SchedulerSettings::isHoliday(const QDate &date) const
{
    const int day = dayNumber(date);
    for (const Holiday &h : holidays)
        if (h.dayNumber == day)
            return true;
    return false;
}

QString currentHourLetter(const std::optional<QString> &plan, int hour)
{
    // The extra letter only matters for the hour just past the plan's end. With 24 letters no hour
    // of the day reaches it; with 23 letters hour 23 reads "Y"; with no plan hour 0 reads "Y" and
    // hour 1 is empty.
    const QString padded = plan.value_or(QString()) + QLatin1Char('Y');
    return (hour >= 0 && hour < padded.size()) ? QString(padded[hour]) : QString();
}

QString plannedHourLetter(const std::optional<QString> &plan, int hour)
{
    // Nothing is appended here, so hour 23 of a 23-letter plan is empty, while currentHourLetter()
    // gives "Y" for it.
    const QString p = plan.value_or(QString());
    return (hour >= 0 && hour < p.size()) ? QString(p[hour]) : QString();
}

bool PostOfficeSettings::postOfficeSends() const
{
    return sendMethod.compare(QLatin1String("POSTOFFICE"), Qt::CaseInsensitive) == 0;
}

QString PostOfficeSettings::sharedSmtpUser() const { return useSmtpLogon ? smtpAccount : mailUser; }

QString PostOfficeSettings::sharedSmtpPasswordStored() const
{
    // Tests the same flag as sharedSmtpUser(), so that name and password come from the same
    // account. The result is still in stored form and must be revealed before a login.
    return useSmtpLogon ? smtpPasswordStored : mailPasswordStored;
}

std::optional<SmtpAccountEntry> PostOfficeSettings::accountForSender(const QString &senderAddress) const
{
    QString member = senderAddress;
    member.replace(QLatin1Char('.'), QLatin1Char('_'));
    // The exact spelling goes first, so it wins when two members differ only in case. Otherwise
    // the first match in the map's key order is taken.
    if (const auto it = smtpAccounts.constFind(member); it != smtpAccounts.constEnd())
        return *it;
    // Addresses are not case-sensitive; the pages write the member name as typed.
    for (auto it = smtpAccounts.constBegin(); it != smtpAccounts.constEnd(); ++it)
        if (it.key().compare(member, Qt::CaseInsensitive) == 0)
            return *it;
    return std::nullopt;
}

PostOfficeSettings PostOfficeSettings::read(const SettingsGroup &g, const ServerFolder &serverFolder)
{
    PostOfficeSettings s;
    s.sendMethod = g.valueOr(QStringLiteral("SENDMETHOD"));
    s.pop3CheckFrequency = settingInt(g.value(QStringLiteral("POP3CheckFrequency")), 3);
    s.pop3CheckFrequencyDisplay = settingInt(g.value(QStringLiteral("POP3CheckFrequency")), 15);
    s.inboxDir = folderSetting(g, QStringLiteral("INBOX"), serverFolder, QStringLiteral("PostOfficeBoxes/In"));
    s.outboxDir = folderSetting(g, QStringLiteral("OUTBOX"), serverFolder, QStringLiteral("PostOfficeBoxes/Out"));
    s.sentDir = folderSetting(g, QStringLiteral("SENT"), serverFolder, QStringLiteral("PostOfficeBoxes/Sent"));
    s.deletedDir = folderSetting(g, QStringLiteral("DELETED"), serverFolder, QStringLiteral("PostOfficeBoxes/Deleted"));
    s.mailServer = g.valueOr(QStringLiteral("MAILSERVER"));
    s.mailUser = g.valueOr(QStringLiteral("MAILUSER"));
    s.mailPasswordStored = g.valueOr(QStringLiteral("MAILPASSWORD"));
    s.deleteMsgsFromServer = g.value(QStringLiteral("DeleteMsgsFromServer"));
    s.smtpServer = g.valueOr(QStringLiteral("SmtpServer"));
    // A missing or blank value also leaves the logon on; just the exact text "0" makes the shared
    // login use the mail account.
    s.useSmtpLogon = g.valueOr(QStringLiteral("UseSmtpLogon")) != QLatin1String("0");
    s.smtpAccount = g.valueOr(QStringLiteral("SmtpAccount"));
    s.smtpPasswordStored = g.valueOr(QStringLiteral("SmtpPassword"));
    s.multipleSmtp = settingBool(g.value(QStringLiteral("MultipleSmtp")), false);
    s.managedEmailAddress = g.valueOr(QStringLiteral("ManagedEmailAddress"));

    QString json = g.valueOr(QStringLiteral("SmtpAccounts")).trimmed();
    // The parser reports empty text as an error, so a blank value is replaced by an empty object:
    // having no accounts is valid.
    if (json.isEmpty())
        json = QStringLiteral("{}");
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    // Well-formed JSON that is not an object, such as an array, is refused too. The read still
    // succeeds with an empty account map, so the flag is what tells bad data from no accounts.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        s.smtpAccountsValid = false;
    } else {
        const QJsonObject accounts = doc.object();
        for (auto it = accounts.begin(); it != accounts.end(); ++it) {
            // A member whose value is not an object still gets an entry, with all its fields
            // empty.
            const QJsonObject a = it.value().toObject();
            s.smtpAccounts.insert(it.key(), SmtpAccountEntry{jsonString(a, "ManagedEmailAddress"),
                                                             jsonString(a, "SmtpServer"), jsonString(a, "SmtpAccount"),
                                                             jsonString(a, "SmtpPassword")});
        }
    }
    return s;
}

EscalationServerSettings EscalationServerSettings::read(const SettingsGroup &g)
{
    EscalationServerSettings s;
    s.useEscSvr = settingBool(g.value(QStringLiteral("UseEscSvr")), false);
    s.escIntervalMinutes = settingInt(g.value(QStringLiteral("EscInterval")), 15);
    s.escIntervalDisplayMinutes = settingInt(g.value(QStringLiteral("EscInterval")), 10);
    // The text is compared exactly, so "1" leaves authentication off.
    s.sendAuth = g.valueOr(QStringLiteral("EscSvrSMTPSendAuth")) == QLatin1String("-1");
    s.smtpServer = g.valueOr(QStringLiteral("EscSvrSMTPServer"));
    s.smtpUserId = g.valueOr(QStringLiteral("EscSvrSMTPUserId"));
    s.smtpPasswordStored = g.valueOr(QStringLiteral("EscSvrSMTPPassword"));
    s.fromAddress = g.valueOr(QStringLiteral("EscSvrSMTPFromAddress"));
    s.fromDisplay = g.valueOr(QStringLiteral("EscSvrSMTPFromDisplay"));
    const int notification = settingInt(g.value(QStringLiteral("EMailNotification")), 0);
    // Folds the stored number into three cases: 0 and 1 stay, and any other value, such as 5 or
    // -1, becomes 2.
    s.emailNotification = notification == 0 ? 0 : (notification == 1 ? 1 : 2);
    return s;
}

TimeFileSettings TimeFileSettings::read(const SettingsGroup &g)
{
    return TimeFileSettings{settingBool(g.value(QStringLiteral("TimeLineEvents")), false)};
}

Result<ServiceSettings> loadServiceSettings(SettingsGroupSource &source, const ServerFolder &serverFolder)
{
    ServiceSettings s;
    auto scheduler = readSettingsGroup(source, SchedulerGroup);
    if (!scheduler)
        return scheduler.failure();
    auto postOffice = readSettingsGroup(source, PostOfficeGroup);
    if (!postOffice)
        return postOffice.failure();
    auto esc = readSettingsGroup(source, EscServerGroup);
    if (!esc)
        return esc.failure();
    auto timeFile = readSettingsGroup(source, TimeFileGroup);
    if (!timeFile)
        return timeFile.failure();
    s.schedulerGroup = *scheduler;
    s.postOfficeGroup = *postOffice;
    s.escServerGroup = *esc;
    // The merged list must exist before the scheduler settings are read from it. Post-office
    // settings use their own group, so a scheduler line with the same key cannot affect them.
    s.merged = SettingsGroup::merged(s.schedulerGroup, s.postOfficeGroup);
    s.scheduler = SchedulerSettings::read(s.merged);
    s.postOffice = PostOfficeSettings::read(s.postOfficeGroup, serverFolder);
    s.escalation = EscalationServerSettings::read(s.escServerGroup);
    s.timeFile = TimeFileSettings::read(*timeFile);
    return s;
}

} // namespace kv::services
