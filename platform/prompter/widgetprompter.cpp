/*
 * Shows each prompt as a modal Qt dialog and turns the outcome into the Prompter's answer. Every
 * dialog asks parent() for its owner at the moment it opens, so a later setParent() affects the
 * next prompt. Closing a dialog without choosing becomes escapeAnswer(), the choice's escape
 * button or nullopt, depending on the prompt.
 */
#include "widgetprompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace kv::prompt {

QWidget *WidgetPrompter::parent() const
{
    // The QPointer turns null when the window is destroyed, so a prompt raised afterwards falls
    // back to the active window instead of using a dangling pointer. With no active window either,
    // the dialog has no parent.
    return m_parent ? m_parent.data() : QApplication::activeWindow();
}

Answer WidgetPrompter::message(Kind kind, const QString &caption, const QString &text, Buttons buttons)
{
    QMessageBox box(parent());
    box.setWindowTitle(caption);
    // Texts of the system carry Windows line ends; a box shows them as one break.
    QString shown = text;
    box.setText(shown.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    switch (kind) {
    case Kind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Kind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Kind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Kind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    // Any result that is not one of the four buttons counts as closing the box.
    default:
        return escapeAnswer(buttons);
    }
}

int WidgetPrompter::choose(Kind kind, const QString &caption, const QString &text, const Choice &choice)
{
    QMessageBox box(parent());
    box.setWindowTitle(caption);
    QString shown = text;
    box.setText(shown.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    box.setIcon(kind == Kind::Error         ? QMessageBox::Critical
                : kind == Kind::Warning     ? QMessageBox::Warning
                : kind == Kind::Information ? QMessageBox::Information
                                            : QMessageBox::Question);
    QList<QAbstractButton *> buttons;
    // Buttons are added in the order of choice.buttons, so a position in this list is also the
    // index to return. ActionRole tells Qt nothing about which of several buttons means cancel, so
    // the escape button has to be set below or the Escape key would do nothing.
    for (const QString &label : choice.buttons)
        buttons << box.addButton(label, QMessageBox::ActionRole);
    // An index outside the list, such as -1, sets no default here and leaves the pick to Qt; at()
    // must not be called with it.
    if (choice.defaultButton >= 0 && choice.defaultButton < buttons.size())
        box.setDefaultButton(qobject_cast<QPushButton *>(buttons.at(choice.defaultButton)));
    if (choice.escapeButton >= 0 && choice.escapeButton < buttons.size())
        box.setEscapeButton(buttons.at(choice.escapeButton));
    box.exec();
    // For custom buttons the result of exec() is not an index, so the clicked button is looked up
    // in the list. A button that is not there gives -1, which becomes the escape button's index.
    const int chosen = int(buttons.indexOf(box.clickedButton()));
    return chosen >= 0 ? chosen : choice.escapeButton;
}

std::optional<QString> WidgetPrompter::askText(const QString &caption, const QString &prompt, const QString &initial)
{
    bool ok = false;
    // Cancelling also yields an empty string, so only ok tells it from an empty text the user
    // accepted.
    const QString text = QInputDialog::getText(parent(), caption, prompt, QLineEdit::Normal, initial, &ok);
    return ok ? std::optional<QString>(text) : std::nullopt;
}

std::optional<QString> WidgetPrompter::openFileName(const QString &caption, const QString &folder, const QString &filter)
{
    // The dialog returns an empty name when cancelled.
    const QString name = QFileDialog::getOpenFileName(parent(), caption, folder, filter);
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

std::optional<QString> WidgetPrompter::saveFileName(const QString &caption, const QString &folder, const QString &filter)
{
    const QString name = QFileDialog::getSaveFileName(parent(), caption, folder, filter);
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

} // namespace kv::prompt
