#pragma once
// The one small interface through which the client sends short system
// messages (the refer notice) without knowing how mail leaves the machine.
#include <core/result.h>

#include <QString>
#include <QStringList>

#include <memory>

namespace kv::mail {

// One outgoing message: filled once, sent once, then dropped.
class IEmailMessage {
public:
    virtual ~IEmailMessage() = default;
    // Address lists are split at ";" only (splitAddressList).
    virtual void SetTo(const QString &addresses) = 0;
    virtual void SetSubject(const QString &subject) = 0;
    virtual void SetCC(const QString &addresses) = 0;
    virtual void SetBCC(const QString &addresses) = 0;
    virtual void SetBody(const QString &text) = 0;
    virtual void AddAttachment(const QString &filePath) = 0;
    // Hands the message on. The post office answers the message file written.
    [[nodiscard]] virtual Result<QString> Send() = 0;
};

class IEmailSystem {
public:
    virtual ~IEmailSystem() = default;
    // Null when the back end cannot make messages on this machine.
    virtual std::unique_ptr<IEmailMessage> CreateMessage() = 0;
};

// The list cut at every ";" (commas do not separate), each piece trimmed of
// blanks and control characters, empty pieces skipped, order kept.
QStringList splitAddressList(const QString &text);

// Which back end the `POSTOFFICE`/`SENDMETHOD` value selects.
enum class SendMethod { PostOffice, Mapi, NotConfigured };
SendMethod sendMethodFromSetting(const QString &value);

// The message of the start-up failure for any other value.
QString notConfiguredMessage();

} // namespace kv::mail
