/*
 * Sends mail by starting an external program with the message as command-line arguments.
 * TEmailMAPISystem looks the program up and creates a message only if it is found. The message
 * collects its parts through setters, and Send() turns them into an argument list and gives it to
 * the launcher. Nothing is started if an address is refused.
 */
#include "emailmapi.h"

#include <launcher/launcher.h>
#include <prompter/prompter.h>

#include <QFileInfo>
#include <QStandardPaths>

namespace kv::mail {

// Searches the executable path and gives an empty string when the program is not there, which
// CreateMessage() takes as not installed.
QString findXdgEmail() { return QStandardPaths::findExecutable(QStringLiteral("xdg-email")); }

QString mapiNotInstalledText()
{
    return QStringLiteral(
        "It does not appear that the MAPI system is currently installed, so\r\n"
        "your message will not be delivered.\r\n"
        "\r\n"
        "You will need to have a MAPI compilent email package installed\r\n"
        "and setup as the default MAPI email client, or you will need to run\r\n"
        "the Quenlix Kelvaro Post Office system.");
}

TEmailMAPISystem::TEmailMAPISystem(launch::Launcher &launcher, prompt::Prompter &prompter, MailProgramFinder finder)
    : m_launcher(launcher), m_prompter(prompter), m_finder(std::move(finder))
{
}

std::unique_ptr<IEmailMessage> TEmailMAPISystem::CreateMessage()
{
    // The lookup runs for each message, so a program installed later is found without a restart.
    // An empty finder counts as not found, since calling it would throw.
    const QString program = m_finder ? m_finder() : QString();
    if (program.isEmpty()) {
        m_prompter.error(QStringLiteral("Error"), mapiNotInstalledText());
        return nullptr;
    }
    return std::make_unique<TEmailMapiMessage>(m_launcher, program);
}

TEmailMapiMessage::TEmailMapiMessage(launch::Launcher &launcher, QString program)
    : m_launcher(launcher), m_program(std::move(program))
{
}

// Options come first and the To addresses last, as bare arguments. With cc "x", subject "Hi" and
// to "y" the list is --utf8 --cc x --subject Hi y. An empty subject or body is left out, and the
// first refused address ends the work with InvalidInput.
Result<QStringList> TEmailMapiMessage::arguments() const
{
    // Every value is a separate argument; a value that starts with "-" would
    // still be read as an option by the program, so it is refused.
    const auto checked = [](const QString &address) { return !address.startsWith(QLatin1Char('-')); };
    QStringList args{QStringLiteral("--utf8")};
    for (const QString &a : m_cc) {
        if (!checked(a))
            return Error{QStringLiteral("Not an e-mail address: %1").arg(a), ErrorKind::InvalidInput};
        args << QStringLiteral("--cc") << a;
    }
    for (const QString &a : m_bcc) {
        if (!checked(a))
            return Error{QStringLiteral("Not an e-mail address: %1").arg(a), ErrorKind::InvalidInput};
        args << QStringLiteral("--bcc") << a;
    }
    if (!m_subject.isEmpty())
        args << QStringLiteral("--subject") << m_subject;
    if (!m_body.isEmpty())
        args << QStringLiteral("--body") << m_body;
    for (const QString &path : m_attachments)
        args << QStringLiteral("--attach") << QFileInfo(path).absoluteFilePath();
    for (const QString &a : m_to) {
        if (!checked(a))
            return Error{QStringLiteral("Not an e-mail address: %1").arg(a), ErrorKind::InvalidInput};
        args << a;
    }
    return args;
}

// Success gives an empty string and means that the program was started, not that the mail was
// sent. A failed start keeps its error but is reworded to "MAPI: ... ErrorCode = 2", where the 2
// is fixed.
Result<QString> TEmailMapiMessage::Send()
{
    auto args = arguments();
    if (!args)
        return args.failure();
    auto started = m_launcher.startProgram(m_program, *args);
    if (!started)
        return started.failure().reworded(QStringLiteral("MAPI: %1. ErrorCode = %2").arg(started.error()).arg(2));
    return QString();
}

} // namespace kv::mail
