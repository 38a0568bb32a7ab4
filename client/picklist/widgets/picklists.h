#pragma once

// Binds plain button edits (a QLineEdit with a trailing look-up button) to
// pick lists through the registry: typing completes from the list, the button
// (or F2) opens TPickListEditDlg, and the owning window asks on OK whether a
// value is acceptable. The kit's index is kept in the edit's "Tag" property.
// The program makes one binder over its registry and hands it to windows.

#include <picklist/picklistdata.h>

#include <QObject>
#include <QString>

class QLineEdit;

namespace kv::prompt {
class Prompter;
}

namespace kv::picklist {

class PickListRegistry;

class PickLists : public QObject {
    Q_OBJECT
public:
    // The registry and the prompter must outlive the binder.
    PickLists(PickListRegistry &registry, prompt::Prompter &prompter, PickListRights rights);

    // Fails (an error shown through the prompter) when the list cannot be read.
    bool AttachPickList(QLineEdit *edit, const QString &tableName, const QString &fieldName);
    // The edit's events stay hooked; it keeps its kit index.
    void DetachPickList(QLineEdit *edit);
    bool PickListValueValid(int index, const QString &value) const;
    QString GetPickListTitle(int index) const;
    // The kit index an attached edit keeps; -1 for an edit never attached.
    static int tag(const QLineEdit *edit);
    // The refusal of a window's OK for an attached edit whose value the list
    // does not accept; false after showing it.
    bool checkValue(const QLineEdit *edit);

    // The button's click: the list editor over the edit's kit.
    void buttonClick(QLineEdit *edit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PickListRegistry &m_registry;
    prompt::Prompter &m_prompter;
    PickListRights m_rights;
};

} // namespace kv::picklist
