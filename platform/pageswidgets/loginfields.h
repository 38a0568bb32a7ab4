#pragma once

// The user id and password boxes of every login window, over a LoginPage:
// typed text goes to the page and the boxes show what the page keeps (the
// user id in upper case as it is typed, the password within its length).

#include <QWidget>

class QLineEdit;

namespace kv::pages {

class LoginPage;

class LoginFields : public QWidget {
    Q_OBJECT
public:
    // Captions beside the boxes (a form), or above them (stacked).
    enum class Captions { Beside, Above };
    struct Texts {
        QString userCaption;
        QString passwordCaption;
        Captions captions = Captions::Beside;
    };

    LoginFields(LoginPage &page, const Texts &texts, QWidget *parent = nullptr);

    LoginPage &page() const { return m_page; }
    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }
    // Focus on the user id with its text selected.
    void focusUser();
    void focusPassword();

private:
    LoginPage &m_page;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
};

} // namespace kv::pages
