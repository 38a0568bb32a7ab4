#pragma once

// TInqTab_Custom without widgets: a tab page the administrator describes in
// the stored tab layout. Its `tab` element lists controls (labels, edits,
// memos, pick lists, buttons) with their positions; each field names its
// source: "inquiry.<column>" (the inquiry's INQDATA record),
// "userinqfields.<column>" (the inquiry's UserInqFields row) or any other
// name (a contact-manager field). The page fills the fields, checks typed
// entries by their validators before a save, writes them back when the
// inquiry is saved, and runs its buttons (a stamped note into one of its
// memos, or a launch item with the inquiry's and contact's values).
//
// The layout is outside input: a field whose column the source lacks (or
// that is no plain column name) is shown empty and read-only and never
// written; missing attributes read as empty texts; a column is written only
// under the name the table reports for it, never as typed in the layout.

#include <window/launchparams.h>
#include "tabservices.h"

#include <window/tabpages.h>

#include <QDomElement>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kv::picklist {
class PickListStore;
class ListEditController;
} // namespace kv::picklist

namespace kv::inquiry {

enum class CustomKind { Label, Edit, Memo, PickList, Button };

// One control as the layout describes it.
struct CustomControl {
    CustomKind kind = CustomKind::Label;
    QRect geometry{10, 10, 100, 21}; // left, top, width, height
    bool positionError = false;      // an attribute of the position was missing
    QString caption;
    QString fieldName;               // as written ("inquiry.USERFLD_TEXT01")
    QString source;                  // "inquiry", "userinqfields" or "" (contact manager), lower case
    QString field;                   // the part after the first "." (the whole name for a contact field)
    QString listName;                // "TABLE.FIELD" of a pick list
    QString validator;               // lower case, "" for none
    bool canEdit = false;            // canedit is "-1"
    QString buttonType;              // lower case: "addnote" or anything else (launch)
    QString notepad, fileName, params;
};

// The controls of a custom tab's element in document order; elements of
// other names are skipped.
std::vector<CustomControl> ParseCustomTab(const QDomElement &element);

// The message of a failed check of `text` under `validator` (lower case),
// empty when it passes. A blank "yesno" field passes, as the date family does.
QString CustomValidationMessage(const QString &validator, const QString &text, const FormatSettings &fs, const QDateTime &now);
// A loaded value shown as its validator shows it ("Yes"/"No", "True"/"False").
QString CustomDisplayText(const QString &validator, const QString &text);

class TInqTab_CustomModel : public ITabPage,
                            public IReadOnlyTab,
                            public IInquiryHolder,
                            public IInqDataHolder,
                            public IContactHolder,
                            public ICustomTabLayout,
                            public IQuickSaveUser,
                            public ISaveableTab,
                            public IValidatingTab {
public:
    explicit TInqTab_CustomModel(TabServices services);
    ~TInqTab_CustomModel() override;

    bool GetReadOnly() const override { return m_readOnly; }
    void SetReadOnly(bool value) override { m_readOnly = value; }
    void SetInquiry(const data::IInterfacePtr &inquiry) override;
    void SetInqData(const data::IInterfacePtr &inqData) override { m_inqData = inqData; }
    void SetAltContactId(const QString &id) override { m_altContactId = id; }
    void SetContactId(const QString &id) override { m_contactId = id; }
    // Builds the controls and loads their values.
    void SetLayout(const QDomElement &element) override;
    void SetQuickSave(IInquiryQuickSave *window) override { m_quickSave = window; }
    void Save() override;
    bool Validate() override;
    QString GetValidationMessage() const override { return m_validationMessage; }
    // The control of the last failed check (its index), -1 for none.
    int ValidationControl() const { return m_validationControl; }

    struct Control {
        CustomControl layout;
        QString text;
        QString loaded; // the text as the page filled it: an unchanged field is not written
        bool readOnly = true;
        std::unique_ptr<picklist::ListEditController> list; // pick lists only
    };
    const std::vector<Control> &Controls() const { return m_controls; }
    // Typed text of a control (the widgets call it as the user types).
    void SetText(int index, const QString &text);
    QString Text(int index) const;
    // The list store the page's pick lists share (the widgets' list edits use it).
    picklist::PickListStore &PickLists() { return *m_pickLists; }
    // A button: a note into its memo, or the launch item. False when nothing
    // was done (an error was shown, or the note dialog was cancelled).
    bool Click(int index);

    // Errors shown while the page was built ("Error setting control position.", ...).
    QStringList BuildErrors() const { return m_buildErrors; }

private:
    QString loadValue(Control &control);
    void saveValue(const Control &control);
    bool addNote(const Control &button);
    bool launch(const Control &button);
    prompt::Prompter &prompter() const;

public:
    const TabServices &Services() const { return m_services; }

private:
    TabServices m_services;
    DialogServices m_dialog;
    std::unique_ptr<picklist::PickListStore> m_pickLists;
    bool m_readOnly = false;
    data::IInterfacePtr m_inquiry, m_inqData;
    QString m_contactId, m_altContactId;
    IInquiryQuickSave *m_quickSave = nullptr;
    std::vector<Control> m_controls;
    QString m_validationMessage;
    int m_validationControl = -1;
    QStringList m_buildErrors;
};

} // namespace kv::inquiry
