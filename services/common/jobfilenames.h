/*
 * Keeps the section names, keys and fixed values of the job file in one place, so that code
 * including it shares one spelling of each. Every constant is an inline variable, so a header
 * included by many source files still gives a single object per name.
 */
#pragma once

#include <QString>

// Sections, keys and values of the job file, spelled as the programs write them.
namespace kv::services::jobkeys {

inline const QString JobInfo = QStringLiteral("jobinfo");
inline const QString Type = QStringLiteral("type");
inline const QString JobIdKey = QStringLiteral("jobid");
inline const QString JobCreatedText = QStringLiteral("jobcreated_s");
inline const QString JobCreated = QStringLiteral("jobcreated");
inline const QString RetryCount = QStringLiteral("retrycount");
inline const QString RetryValue = QStringLiteral("retryvalue");

inline const QString KvSmtp = QStringLiteral("kvsmtp");
inline const QString KvPop3 = QStringLiteral("kvpop3");
inline const QString Server = QStringLiteral("server");
inline const QString Username = QStringLiteral("username");
inline const QString Password = QStringLiteral("password");
inline const QString AuthType = QStringLiteral("authtype");
inline const QString MailDropDir = QStringLiteral("maildropdir");
inline const QString OutboxDir = QStringLiteral("KVEMAILOUTBOXDIR");
inline const QString SentDir = QStringLiteral("KVEMAILSENTDIR");
inline const QString DeleteMsgsFromServer = QStringLiteral("DeleteMsgsFromServer");

inline const QString KvImpEmail = QStringLiteral("kvimpemail");
inline const QString EmailInbox = QStringLiteral("emailinbox");

inline const QString Email = QStringLiteral("email");
inline const QString Count = QStringLiteral("count");
// The entry number follows directly and starts at 1: with a count of 2 the entries are MSG1 and
// MSG2.
inline const QString MsgPrefix = QStringLiteral("MSG");

inline const QString Status = QStringLiteral("status");
// Stored under the part of a listed name before its first dot: a message listed as A1.OUT is
// marked by the key A1.
inline const QString Sent = QStringLiteral("SENT");

inline const QString Imported = QStringLiteral("IMPORTED");
inline const QString ImportedCount = QStringLiteral("Count");

// Values of jobinfo/type.
inline const QString EmailRetrieve = QStringLiteral("emailretrieve");
inline const QString EmailSend = QStringLiteral("emailsend");
inline const QString Escalation = QStringLiteral("escalation");
inline const QString Isp = QStringLiteral("isp");

inline const QString AuthAuto = QStringLiteral("auto");

} // namespace kv::services::jobkeys
