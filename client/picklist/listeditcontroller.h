#pragma once

// The pick-list edit control's state and rules (TorvListEdit), without
// widgets: which list it serves, finding or creating that list, validity of a
// text, completion of typed text and the value a look-up puts into the edit.
// It owns the look-up dialog's controller, which it reuses for every look-up.

#include "listeditdlgcontroller.h"

#include <optional>

namespace kv::picklist {

// What a completion leaves in the edit: the text and the selected tail.
struct Completion {
    QString text;
    int selectionStart = 0;
    int selectionLength = 0;
};

class ListEditController {
public:
    ListEditController(PickListStore &store, prompt::Prompter &prompter);

    QString listTable() const { return m_listTable; }
    QString listField() const { return m_listField; }
    // Changing the names drops the loaded list; the next need loads it again.
    void setListTable(const QString &table);
    void setListField(const QString &field);
    bool autoCreate() const { return m_autoCreate; }
    void setAutoCreate(bool on) { m_autoCreate = on; }
    int listMaxLength() const { return m_listMaxLength; }
    void setListMaxLength(int length) { m_listMaxLength = length; }
    bool lookupOnRightClick() const { return m_lookupOnRightClick; }
    void setLookupOnRightClick(bool on) { m_lookupOnRightClick = on; }
    void setPermissions(int flags) { m_dialog.setPermissions(flags); }

    // Finds the control's list, creating it when allowed; fails when the names
    // are not set or there is no list and none may be created.
    Result<PickListInfo> getList();
    // Loads the list into the dialog once; later calls reuse it.
    Result<void> ensureLoaded();
    // Reads the list and its items again (before every look-up).
    Result<void> reload();

    Result<bool> allowBlank();
    Result<bool> validEntry();
    // True for an exactly empty text with blanks allowed, else when the text
    // equals an item's value ignoring case.
    Result<bool> isValid(const QString &text);
    // The rule of a window that validates a bound field on OK: false after
    // telling the user why (through the prompter) when the text is refused.
    bool checkField(const QString &text, const QString &caption);

    // Completion after a key release with the caret at `caret`; nullopt when
    // the text stays as it is.
    std::optional<Completion> complete(const QString &text, int caret);
    // The value the look-up's OK puts into the edit: the selected value, cut
    // to the edit's maximum length when that is above 0.
    QString lookupValue(int editMaxLength) const;

    ListEditDlgController &dialog() { return m_dialog; }

private:
    PickListStore &m_store;
    prompt::Prompter &m_prompter;
    ListEditDlgController m_dialog;
    QString m_listTable;
    QString m_listField;
    bool m_autoCreate = true;
    int m_listMaxLength = 0;
    bool m_lookupOnRightClick = false;
};

// The close rule of the list options dialog: a list must have a caption.
// False after showing the error.
bool checkListCaption(const QString &caption, prompt::Prompter &prompter);

} // namespace kv::picklist
