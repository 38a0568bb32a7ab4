/*
 * Joins a line edit to its list: released keys ask the controller for a completion, while the
 * button, F2 and, if switched on, the right mouse button open one reused look-up dialog. Each
 * look-up reloads the list first and changes the text only if the dialog is accepted.
 */
#include "orvlistedit.h"

#include "listeditdlg.h"

#include <picklist/listeditcontroller.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

namespace kv::picklist {

TorvListEdit::TorvListEdit(PickListStore &store, prompt::Prompter &prompter, QWidget *parent)
    : QLineEdit(parent), m_controller(std::make_unique<ListEditController>(store, prompter))
{
    m_button = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    m_button->setObjectName(QStringLiteral("btnLookup"));
    m_button->setShortcut(Qt::Key_F2);
    // F2 works only while this control has the focus, so several of them in one window don't
    // compete for the key.
    m_button->setShortcutContext(Qt::WidgetShortcut);
    connect(m_button, &QAction::triggered, this, &TorvListEdit::ButtonClick);
    m_dialog = new TListEditDlg(m_controller->dialog(), this);
}

// Defined here, where ListEditController is a complete type, as the unique_ptr needs that to
// delete it.
TorvListEdit::~TorvListEdit() = default;

void TorvListEdit::setListTable(const QString &table) { m_controller->setListTable(table); }
void TorvListEdit::setListField(const QString &field) { m_controller->setListField(field); }
void TorvListEdit::setAutoCreate(bool on) { m_controller->setAutoCreate(on); }
void TorvListEdit::setListMaxLength(int length) { m_controller->setListMaxLength(length); }
void TorvListEdit::setLookupOnRightClick(bool on) { m_controller->setLookupOnRightClick(on); }
void TorvListEdit::SetPermissions(int flags)
{
    m_controller->setPermissions(flags);
    m_dialog->refresh();
}

bool TorvListEdit::lookup()
{
    if (auto loaded = m_controller->reload(); !loaded) {
        m_controller->dialog().prompter().error(QStringLiteral("Error"), loaded.error());
        return false;
    }
    m_controller->dialog().setValueMaxLength(m_controller->listMaxLength());
    m_dialog->refresh();
    return m_dialog->exec() == QDialog::Accepted;
}

void TorvListEdit::ButtonClick()
{
    // 32767 is QLineEdit's default length and is passed on as 0; a limit of 20 is passed as 20.
    if (lookup())
        setText(m_controller->lookupValue(maxLength() < 32767 ? maxLength() : 0));
}

void TorvListEdit::CompleteText(int key)
{
    // Both keys can carry text and so get past keyReleaseEvent(); completing now could put back
    // what the user just erased.
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
        return;
    const auto completion = m_controller->complete(text(), cursorPosition());
    if (!completion)
        return;
    setText(completion->text);
    // Selects backwards so that the cursor stays where typing goes on: with "Re" completed to
    // "Red", start 2 and length 1 give setSelection(3, -1), which marks the "d" and leaves the
    // cursor at 2. The next typed character replaces the "d".
    setSelection(completion->selectionStart + completion->selectionLength, -completion->selectionLength);
    if (completion->selectionLength == 0)
        setCursorPosition(completion->selectionStart);
}

void TorvListEdit::keyReleaseEvent(QKeyEvent *event)
{
    // Only releases of keys that typed text complete.
    if (!event->text().isEmpty() && !event->isAutoRepeat())
        CompleteText(event->key());
    QLineEdit::keyReleaseEvent(event);
}

void TorvListEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton) {
        QLineEdit::mouseReleaseEvent(event);
        return;
    }
    // The right button's release is consumed whether or not it looks up.
    if (m_controller->lookupOnRightClick() && lookup())
        setText(m_controller->dialog().selectedValue());
    event->accept();
}

// The menu request is an event separate from the button's release, so it has to be stopped here as
// well, or the edit's menu would open besides the look-up.
void TorvListEdit::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_controller->lookupOnRightClick()) {
        event->accept();
        return;
    }
    QLineEdit::contextMenuEvent(event);
}

} // namespace kv::picklist
