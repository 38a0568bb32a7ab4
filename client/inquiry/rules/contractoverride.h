#pragma once

// The contract-override dialog without its window: the question, whether the
// supervisor credentials are asked for, and the check of those credentials.
// An operator who is not a supervisor may go on with an expired or missing
// contract only when a supervisor types his user name and password.

#include <QString>

namespace kv::db {
class Connection;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::inquiry {

class TContractOverride {
public:
    // `caption` empty: "This contract has expired"; `question` empty:
    // "Continue working with this inquiry?".
    TContractOverride(db::Connection &connection, prompt::Prompter &prompter, bool userIsSupervisor,
                      const QString &caption = {}, const QString &question = {});

    QString Caption() const { return m_caption; }
    QString Question() const { return m_question; }
    // The credentials group "Override(requires supervisor credentials)?" is
    // shown only to an operator who is not a supervisor.
    bool CredentialsShown() const { return m_credentialsShown; }

    // OK pressed with these credentials: true when the dialog may close.
    // While the credentials are shown they must name a supervisor whose
    // password this is; otherwise the error "Invalid user name/password" is
    // shown and the dialog stays open.
    bool Accept(const QString &userName, const QString &password);

private:
    bool supervisorPassword(const QString &userName, const QString &password);

    db::Connection &m_connection;
    prompt::Prompter &m_prompter;
    bool m_credentialsShown;
    QString m_caption;
    QString m_question;
};

} // namespace kv::inquiry
