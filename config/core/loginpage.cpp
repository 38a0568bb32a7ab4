/*
 * Checks a user id and password with the data module and opens the hub once they are accepted. The
 * fields object holds what is typed and decides whether it can be submitted; updateNext() carries
 * that answer to the host's Next button after each change.
 */
#include "loginpage.h"

#include "kelvarodata.h"
#include "pagenames.h"
#include "startup.h"

#include <prompter/prompter.h>

namespace kv::config {

TfrmLoginKelvaro::TfrmLoginKelvaro(const PageContext &context) : WizardPage(pages::login(), context)
{
    // Typing in the view reaches the fields directly; Ok follows them.
    connect(&m_fields, &kv::pages::LoginPage::canSubmitChanged, this, [this] { updateNext(); });
}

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
    m_fields.setUserId(text);
    updateNext();
}

void TfrmLoginKelvaro::setPassword(const QString &text)
{
    m_fields.setPassword(text);
    updateNext();
}

// The fields can change before SetWizardManager() has stored a manager, so nothing is passed on
// until then; SetWizardManager() calls this itself to catch up.
void TfrmLoginKelvaro::updateNext()
{
    if (hasManager())
        manager().EnableNext(m_fields.canSubmit());
}

void TfrmLoginKelvaro::NextPageEvent()
{
    auto login = data().ValidLogin(m_fields.userId(), m_fields.password());
    if (login && login.value() == LoginResult::Accepted) {
        // Wiped before ShowPage(), since the host keeps a replaced page alive until its queued
        // release.
        m_fields.wipePassword();
        manager().ShowPage(pages::hub(), false);
        return;
    }
    if (!login)
        prompter().error(starttexts::applicationTitle(), login.error());
    prompter().error(starttexts::applicationTitle(), invalidLogin());
    m_fields.clear();
    updateNext();
    Q_EMIT changed();
}

void TfrmLoginKelvaro::PrevPageEvent(bool &popPageStack)
{
    popPageStack = false;
    manager().closeProgram();
}

} // namespace kv::config
