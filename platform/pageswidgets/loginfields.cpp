/*
 * Ties two line edits to a LoginPage in both directions. Edits go to the page, which applies its
 * rules, and the page's reset signal brings its fields back into the boxes. The page is held by
 * reference and not owned, so it must outlive this widget.
 */
#include "loginfields.h"

#include <pages/loginpage.h>

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kv::pages {

LoginFields::LoginFields(LoginPage &page, const Texts &texts, QWidget *parent) : QWidget(parent), m_page(page)
{
    m_user = new QLineEdit(page.userId(), this);
    m_password = new QLineEdit(page.password(), this);
    m_password->setEchoMode(QLineEdit::Password);
    // The box then stops at the same length at which the page would cut the text, so both hold the
    // same password.
    if (page.rules().maxPasswordLength > 0)
        m_password->setMaxLength(page.rules().maxPasswordLength);
    if (texts.captions == Captions::Beside) {
        auto *form = new QFormLayout(this);
        form->setContentsMargins(0, 0, 0, 0);
        form->addRow(texts.userCaption, m_user);
        form->addRow(texts.passwordCaption, m_password);
    } else {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new QLabel(texts.userCaption, this));
        layout->addWidget(m_user);
        layout->addWidget(new QLabel(texts.passwordCaption, this));
        layout->addWidget(m_password);
    }
    // textEdited comes only from the user's own edits. When the page changed the text, for example
    // "ab" to "AB", the box takes the page's form.
    connect(m_user, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_page.setUserId(text);
        if (m_user->text() != m_page.userId()) {
            // setText moves the cursor to the end, so without this an edit in the middle of the id
            // would throw the user out of place.
            const int at = m_user->cursorPosition();
            m_user->setText(m_page.userId());
            m_user->setCursorPosition(at);
        }
    });
    // Text set by the program counts as typed.
    connect(m_user, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text != m_page.userId())
            m_page.setUserId(text);
    });
    connect(m_password, &QLineEdit::textChanged, this, [this](const QString &text) { m_page.setPassword(text); });
    // Setting the boxes fires textChanged, but that leads only to the page's setters, which do not
    // emit reset, so there is no loop.
    connect(&m_page, &LoginPage::reset, this, [this] {
        m_user->setText(m_page.userId());
        m_password->setText(m_page.password());
    });
}

void LoginFields::focusUser()
{
    m_user->setFocus();
    m_user->selectAll();
}

void LoginFields::focusPassword()
{
    m_password->setFocus();
    m_password->selectAll();
}

} // namespace kv::pages
