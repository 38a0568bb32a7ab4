/*
 * Ties line edits to the lists of a registry. Attaching stores the registry's index as a property
 * on the edit and hooks its events; the key filter, the OK check and the button then read that
 * property back to find the list. No table of edits is kept here, so the edit itself carries the
 * whole binding.
 */
#include "picklists.h"

#include "picklisteditdlg.h"

#include <picklist/picklistregistry.h>
#include <prompter/prompter.h>

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>

namespace kv::picklist {

namespace {
const char kTag[] = "Tag";
const char kHooked[] = "pickListHooked";
} // namespace

PickLists::PickLists(PickListRegistry &registry, prompt::Prompter &prompter, PickListRights rights)
    : m_registry(registry), m_prompter(prompter), m_rights(rights)
{
}

int PickLists::tag(const QLineEdit *edit)
{
    const QVariant v = edit->property(kTag);
    return v.isValid() ? v.toInt() : -1;
}

bool PickLists::AttachPickList(QLineEdit *edit, const QString &tableName, const QString &fieldName)
{
    auto index = m_registry.attach(tableName, fieldName);
    if (!index) {
        m_prompter.error(QStringLiteral("Error"), index.error());
        return false;
    }
    edit->setProperty(kTag, *index);
    // Attaching the same edit again just replaces its index. Without this flag a second attach
    // would add another button, and one click would then open the dialog for each connection.
    if (!edit->property(kHooked).toBool()) {
        edit->setProperty(kHooked, true);
        edit->installEventFilter(this);
        QAction *button = edit->addAction(edit->style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
        button->setObjectName(QStringLiteral("btnPickList"));
        button->setShortcut(Qt::Key_F2);
        // F2 acts for the edit that has the focus, so several attached edits in one window do not
        // compete for the key.
        button->setShortcutContext(Qt::WidgetShortcut);
        connect(button, &QAction::triggered, this, [this, edit] { buttonClick(edit); });
    }
    return true;
}

void PickLists::DetachPickList(QLineEdit *edit)
{
    const int index = tag(edit);
    if (index >= 0)
        m_registry.detach(index);
}

bool PickLists::PickListValueValid(int index, const QString &value) const { return m_registry.valueValid(index, value); }

QString PickLists::GetPickListTitle(int index) const { return m_registry.title(index); }

bool PickLists::checkValue(const QLineEdit *edit)
{
    const int index = tag(edit);
    // An edit without an index has no list to satisfy, so it passes.
    if (index < 0 || PickListValueValid(index, edit->text()))
        return true;
    m_prompter.error(QStringLiteral("Error"), notInListMessage(GetPickListTitle(index)));
    return false;
}

void PickLists::buttonClick(QLineEdit *edit)
{
    const int index = tag(edit);
    if (index < 0)
        return;
    TPickListEditDlg dialog(m_registry, index, m_prompter, edit);
    dialog.LocateValue(edit->text());
    dialog.SetListId(m_rights);
    dialog.setWindowTitle(m_registry.title(index));
    if (dialog.exec() == QDialog::Accepted)
        edit->setText(dialog.GetSelectedValue());
    // Asked whether or not the dialog was accepted, because the options can have changed before a
    // cancel.
    if (dialog.optionsChanged()) {
        if (auto reloaded = m_registry.reload(index); !reloaded)
            m_prompter.error(QStringLiteral("Error"), reloaded.error());
    }
}

bool PickLists::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (!edit || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Keys without text, and control keys such as Backspace, go on to the edit's own handling.
    if (key->text().size() != 1 || !key->text().at(0).isPrint())
        return false;
    const int selectionLength = edit->hasSelectedText() ? int(edit->selectedText().size()) : 0;
    // A selection is about to be replaced by the typed character, so its start counts as the
    // caret, whichever end the cursor is on.
    const int caret = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const auto completion =
        m_registry.completeKeyPress(tag(edit), edit->text(), caret, selectionLength, key->text().at(0));
    if (!completion)
        return false;
    edit->setText(completion->text);
    // Selecting backwards leaves the cursor at the front of the completed part. With start 2 and
    // length 3 this is setSelection(5, -3): characters 2 to 4 are selected and the cursor stands
    // at 2.
    edit->setSelection(completion->selectionStart + completion->selectionLength, -completion->selectionLength);
    // A length of zero selects nothing, and setText has moved the cursor to the end, so it is
    // placed by hand.
    if (completion->selectionLength == 0)
        edit->setCursorPosition(completion->selectionStart);
    return true; // the key is swallowed
}

} // namespace kv::picklist
