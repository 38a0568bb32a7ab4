#pragma once

// The login dialog's controller: its state, rules and data access, without
// widgets. It is also the template every window of the client copies:
//
//  1. A controller like this one (no widgets) holds the window's state, its
//     rules and its database access, and receives everything it talks to:
//     the connection (or the main data services), the Prompter for every
//     question and message, a Launcher when it starts programs, a clock when
//     time matters. Its methods say what they do (accept(), not btnOKClick()).
//     Tests drive it directly (tests/client/shell/start/tst_logincontroller.cpp).
//  2. A thin window class, named as the window is named in the system
//     (TLoginFrm, client/shell/mainform/loginform.h), builds the widgets with
//     the object names of the design (edt_UserName, ...), and has the design's
//     event handlers (btnOKClick, FormShow, ...) as slots that only forward to
//     the controller and move focus or close as the controller answers.
//  3. Menus and toolbars of a window live in an action handler class
//     (TMainFormActions, client/shell/mainform/mainformactions.h), which owns
//     the QActions, enables them from a state the controller computes and
//     forwards their triggers; the window only places them.
//  4. The window gets a gallery entry (tests/gallery/tst_gallery.cpp): it is
//     opened over the demo server folder at a fixed size and saved as a PNG.

#include <launcher/launcher.h>
#include <prompter/prompter.h>

#include <QString>
#include <QStringList>

#include <memory>

namespace kv::db {
class Connection;
}
namespace kv::data {
class IUSERS;
}

namespace kv::client {

class LoginController {
public:
    // The prompter and the launcher must outlive the controller; without a
    // launcher the artist's page is not offered.
    LoginController(std::shared_ptr<db::Connection> connection, prompt::Prompter &prompter,
                    launch::Launcher *launcher = nullptr);

    enum class Field { UserName, Password };

    // The user-name field takes its text in upper case, as the dialog forces it.
    void setUserName(const QString &text);
    QString userName() const { return m_userName; }
    // Leading and trailing blanks of a prefilled password are removed; typed
    // text is taken as it stands.
    void setPassword(const QString &text) { m_password = text; }
    void prefillPassword(const QString &text) { m_password = text.trimmed(); }
    QString password() const { return m_password; }

    // Where the focus goes when the dialog is shown: the password field when a
    // user name is there already.
    Field initialFocus() const;

    // The close check for OK: true when the user name and password belong to
    // an active operator (the dialog may close and user() holds the record).
    // Otherwise the reason was shown through the prompter, the dialog stays
    // open and focusAfterFailure() names the field to focus and select.
    bool accept();
    Field focusAfterFailure() const { return m_failedField; }

    // The found operator after a successful accept(); empty before.
    std::shared_ptr<data::IUSERS> user() const { return m_user; }

    // The artist link under the picture: the page about the pictured work,
    // opened through the launcher; a failure is shown as a warning.
    static QString artistName() { return QStringLiteral("Kelvaro design team"); }
    static QUrl artistPage() { return QUrl(QStringLiteral("https://en.wikipedia.org/wiki/Landscape_painting")); }
    bool canOpenArtistPage() const { return m_launcher != nullptr; }
    void openArtistPage();

    // The version panel's text for a program version text "a.b.c.build":
    // "Version 5.0.0.<build>", or "Version 5.0.0 Pre-Release" when the text
    // starts with "XXX".
    static QString versionText(const QString &fileVersion);

    // The longest password the field takes. Passwords are kept as hashes, so
    // the field is not held to the 8 characters of the old password column.
    static constexpr int kMaxPasswordLength = 128;

private:
    bool check();

    std::shared_ptr<db::Connection> m_connection;
    prompt::Prompter &m_prompter;
    launch::Launcher *m_launcher;
    QString m_userName;
    QString m_password;
    Field m_failedField = Field::UserName;
    std::shared_ptr<data::IUSERS> m_user;
};

// Texts of the login dialog.
namespace logintexts {
inline QString caption() { return QStringLiteral("Quenlix Kelvaro"); }
inline QString userNotValid() { return QStringLiteral("The User Specified is not Valid"); }
inline QString passwordInvalid() { return QStringLiteral("The specified password is invalid."); }
} // namespace logintexts

} // namespace kv::client
