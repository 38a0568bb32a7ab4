#pragma once

#include "settingsgroup.h"

#include <serverfolder/serverfolder.h>

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <optional>

namespace kv::services {

// Group names as the configuration pages write them (matched without regard to case).
inline const QString SchedulerGroup = QStringLiteral("SCHEDULER");
inline const QString PostOfficeGroup = QStringLiteral("POSTOFFICE");
inline const QString EscServerGroup = QStringLiteral("ESCSERVER");
inline const QString TimeFileGroup = QStringLiteral("TIMEFILE");
inline const QString SchedulerMarkGroup = QStringLiteral("PO_COMP");

// Weekday plans are indexed Sunday first, as the key names run:
// AdvSchSun, AdvSchMon, AdvSchTue, AdvSchWed, AdvSchThr, AdvSchFri, AdvSchSat.
QString weekdayKeySuffix(int sundayFirstIndex);
int sundayFirstIndex(const QDate &date);

struct Holiday {
    int dayNumber = 0; // days since 30 December 1899
    QString name;
};

// The keys the scheduler reads from its merged list (SCHEDULER lines first,
// then POSTOFFICE), with the defaults the scheduler applies.
struct SchedulerSettings {
    bool scheduleAdvanced = false;
    // A missing plan stays empty optional; how a missing hour counts is the
    // reader's choice (see the plan helpers below).
    std::array<std::optional<QString>, 7> emailPlans; // AdvSch*
    std::array<std::optional<QString>, 7> ispPlans;   // IspSch*
    bool scheduleIsp = false;                          // ScheduleIsp / ScheduleISP
    int ispCheckStatusMinutes = 60;                    // ISPCheckStatus
    bool scheduleHolidays = false;
    // Entries 1..HolidayCount whose day number reads as a non-zero integer.
    QList<Holiday> holidays;

    static SchedulerSettings read(const SettingsGroup &merged);
    bool isHoliday(const QDate &date) const;
};

// The letter of an hour in a day plan: the check of the current hour reads
// the plan with one "Y" appended (empty when even that is too short); the
// search for the next run time counts a missing letter as closed (empty).
QString currentHourLetter(const std::optional<QString> &plan, int hour);
QString plannedHourLetter(const std::optional<QString> &plan, int hour);

// One sender account of `SmtpAccounts`.
struct SmtpAccountEntry {
    QString managedEmailAddress;
    QString smtpServer;
    QString smtpAccount;
    QString smtpPasswordStored; // protected form
};

struct PostOfficeSettings {
    QString sendMethod;
    int pop3CheckFrequency = 3;           // minutes, for the timing of checks
    int pop3CheckFrequencyDisplay = 15;   // the same key with the status display's default
    QString inboxDir, outboxDir, sentDir, deletedDir; // local paths, with a trailing '/'
    QString mailServer, mailUser, mailPasswordStored;
    std::optional<QString> deleteMsgsFromServer; // copied as stored
    QString smtpServer;
    bool useSmtpLogon = true; // any value but "0"
    QString smtpAccount, smtpPasswordStored;
    bool multipleSmtp = false;
    QMap<QString, SmtpAccountEntry> smtpAccounts; // by member name (address with '.' -> '_')
    bool smtpAccountsValid = true;                // false when the JSON could not be read
    QString managedEmailAddress;

    // "POSTOFFICE" in any case: mail goes through the background jobs.
    bool postOfficeSends() const;
    // The SMTP login of the shared account: SmtpAccount/SmtpPassword, or the
    // POP3 account when UseSmtpLogon is "0".
    QString sharedSmtpUser() const;
    QString sharedSmtpPasswordStored() const;
    // The account of a sender when MultipleSmtp is on; empty optional when
    // no member is named after the sender.
    std::optional<SmtpAccountEntry> accountForSender(const QString &senderAddress) const;

    // Folder values are stored paths ('\' allowed), mapped by the rules the
    // server folder was made with. Blank or missing folders take their
    // defaults under the server folder.
    static PostOfficeSettings read(const SettingsGroup &group, const ServerFolder &serverFolder);
};

struct EscalationServerSettings {
    bool useEscSvr = false;
    int escIntervalMinutes = 15;        // for the timing of runs
    int escIntervalDisplayMinutes = 10; // the same key with the status display's default
    bool sendAuth = false;              // EscSvrSMTPSendAuth is exactly "-1"
    QString smtpServer, smtpUserId, smtpPasswordStored;
    QString fromAddress, fromDisplay;
    // 0 none, 1 through the post office, 2 sent by the escalation job (any other non-zero value).
    int emailNotification = 0;

    static EscalationServerSettings read(const SettingsGroup &group);
};

struct TimeFileSettings {
    bool timeLineEvents = false;
    static TimeFileSettings read(const SettingsGroup &group);
};

// Everything the scheduler reads in one pass.
struct ServiceSettings {
    SettingsGroup schedulerGroup, postOfficeGroup, escServerGroup;
    SettingsGroup merged; // scheduler lines, then post-office lines
    SchedulerSettings scheduler;
    PostOfficeSettings postOffice;
    EscalationServerSettings escalation;
    TimeFileSettings timeFile;
    // True when the merged list holds anything but blanks.
    bool hasSettings() const { return merged.hasContent(); }
};

Result<ServiceSettings> loadServiceSettings(SettingsGroupSource &source, const ServerFolder &serverFolder);

} // namespace kv::services
