#include "logincontroller.h"

#include <passwords/userpasswords.h>
#include <tables/kelvarodm.h>

#include <core/productversion.h>
#include <db/connection.h>

#include <core/exception.h>

namespace kv::client {

LoginController::LoginController(std::shared_ptr<db::Connection> connection, prompt::Prompter &prompter,
                                 launch::Launcher *launcher)
    : m_connection(std::move(connection)), m_prompter(prompter), m_launcher(launcher)
{
}

void LoginController::openArtistPage()
{
    if (!m_launcher)
        return;
    if (auto opened = m_launcher->openUrl(artistPage()); !opened)
        m_prompter.warning(logintexts::caption(), opened.error());
}

void LoginController::setUserName(const QString &text) { m_userName = text.toUpper(); }

LoginController::Field LoginController::initialFocus() const
{
    return m_userName.isEmpty() ? Field::UserName : Field::Password;
}

bool LoginController::accept()
{
    m_user.reset();
    // A database failure is shown like the other reasons and the dialog stays
    // open: it must not escape the window's event handler.
    try {
        return check();
    } catch (const std::exception &e) {
        m_prompter.error(logintexts::caption(), QString::fromUtf8(e.what()));
        m_failedField = Field::UserName;
        m_user.reset();
        return false;
    }
}

bool LoginController::check()
{
    // The first active operator of that id in id order; the id is bound, never
    // spliced into the statement.
    auto rows = m_connection->query(QStringLiteral("SELECT USERS_ID FROM USERS WHERE OPERID = :id AND USERACTIVE <> 0 "
                                                   "ORDER BY OPERID, USERS_ID"),
                                    {{QStringLiteral(":id"), m_userName}});
    if (!rows)
        throw kv::Exception(rows.error());
    if ((*rows)->eof()) {
        m_prompter.error(logintexts::caption(), logintexts::userNotValid());
        m_failedField = Field::UserName;
        return false;
    }
    const qint64 usersId = (*rows)->value(0).toLongLong();
    rows->reset();
    auto checked = CheckUserPassword(*m_connection, usersId, m_userName, m_password);
    if (!checked)
        throw kv::Exception(checked.error());
    if (*checked != PasswordCheck::Accepted) {
        m_prompter.error(logintexts::caption(), logintexts::passwordInvalid());
        m_failedField = Field::Password;
        return false;
    }
    // Read after the check: a legacy password was replaced by a hash there.
    m_user = data::Supports<data::IUSERS>(data::TUSERSDM::Create(m_connection)->Load(int(usersId)));
    if (!m_user)
        throw kv::Exception(QStringLiteral("The operator %1 could not be read.").arg(m_userName));
    return true;
}

QString LoginController::versionText(const QString &fileVersion)
{
    if (fileVersion.left(3) == QLatin1String("XXX"))
        return QStringLiteral("Version ") + product::version() + QStringLiteral(" Pre-Release");
    return (QStringLiteral("Version ") + product::version() + QLatin1Char('.') + fileVersion.section(QLatin1Char('.'), 3, 3)).trimmed();
}

} // namespace kv::client
