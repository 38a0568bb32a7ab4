#include "loginpage.h"

#include "kelvarodata.h"
#include "pagenames.h"
#include "startup.h"

#include <prompter/prompter.h>

namespace kv::config {

TfrmLoginKelvaro::TfrmLoginKelvaro(const PageContext &context) : WizardPage(pages::login(), context) {}

void TfrmLoginKelvaro::SetWizardManager(WizardManager &m)
{
    WizardPage::SetWizardManager(m);
    manager().SetBackButton(QStringLiteral("Cancel"), images::Cancel);
    manager().EnableBack(true);
    manager().SetNextButton(QStringLiteral("Ok"), images::Ok);
    updateNext();
}

void TfrmLoginKelvaro::setUserId(const QString &text)
{
    m_userId = text.toUpper();
    updateNext();
}

void TfrmLoginKelvaro::setPassword(const QString &text)
{
    m_password = text.left(kMaxPasswordLength);
    updateNext();
}

void TfrmLoginKelvaro::updateNext()
{
    if (hasManager())
        manager().EnableNext(!m_userId.isEmpty());
}

void TfrmLoginKelvaro::NextPageEvent()
{
    auto login = data().ValidLogin(m_userId, m_password);
    if (login && login.value() == LoginResult::Accepted) {
        m_password.fill(QLatin1Char(' '));
        manager().ShowPage(pages::hub(), false);
        return;
    }
    if (!login)
        prompter().error(starttexts::applicationTitle(), login.error());
    prompter().error(starttexts::applicationTitle(), invalidLogin());
    m_userId.clear();
    m_password.clear();
    updateNext();
    Q_EMIT changed();
}

void TfrmLoginKelvaro::PrevPageEvent(bool &popPageStack)
{
    popPageStack = false;
    manager().closeProgram();
}

} // namespace kv::config
