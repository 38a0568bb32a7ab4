#pragma once

// The new-inquiry window (TfrmNewInquiry) without its widgets: the operator
// finds the caller through the contact-manager link, checks the contact's
// values, and then creates an inquiry for the contact, opens one of its open
// inquiries or re-opens a finished one. In relink mode the same search moves
// an existing inquiry to another contact.
//
// Values typed by the operator reach SQL only as bound parameters. Nothing is
// written to the database here: Create makes an unsaved inquiry through the
// rule book, and Relink changes the in-memory record for its caller to save.

#include "newinquirytools.h"

#include <dialogs/dialogservices.h>

#include <linkclient/contract.h>

#include <contract/istrings.h>
#include <core/result.h>

#include <db/recordset.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

namespace kv::data {
class IINQUIRY;
}
namespace kv::cmlinks {
class TCMLinks;
}

namespace kv::inquiry {

// One entry of the contact-name list.
struct TContact {
    QString Name, Company, Addr1, Addr2, City, State, Zip, Phone, Fax, Ext, Email;
    std::array<QString, 7> UsrFld;
    QString AltContactId;
    QString text; // as the list shows it ("[kv]" marks a name from an earlier inquiry)
};

// The contact values the operator sees in the edits when Create runs.
struct ContactEdits {
    QString name; // the contact-name text (the "[kv]" marker is removed)
    QString company, phone, fax, email, city, state, zip, user1, user2;
};

// What the contract page shows; empty dates for zero dates.
struct ContractInfo {
    QString typeName, startDate, endDate, modifiedDate;
    bool counted = false;
    int purchased = 0, used = 0, balance = 0;
};

struct NewInquiryServices {
    DialogServices dialog;              // the rule book in it is required
    cmlinks::TCMLinks *links = nullptr; // required
    // Starts the outside contact tool (waits for its end when `wait`); none: the tool's commands are off.
    std::function<Result<int>(const QString &program, const QStringList &arguments, bool wait)> runProgram;
};

class NewInquiryModel {
public:
    // Reads the link's search methods, searchable and result fields.
    explicit NewInquiryModel(NewInquiryServices services);
    ~NewInquiryModel();

    // --- search
    const QStringList &searchMethods() const { return m_methods; }
    QStringList searchableCaptions() const;
    QStringList resultCaptions() const;
    int methodIndex = 0;
    int fieldIndex = -1;
    // SelectSearchField: the field with that caption (none when missing); empty: the first.
    void SelectSearchField(const QString &caption);
    QString SearchField() const { return m_searchField; }

    void Search(const QString &text);
    void SearchByEmail(const QString &address);
    struct Row {
        QString contactId;
        QStringList values;
    };
    const QList<Row> &rows() const { return m_rows; }
    QString recordCountText() const;
    bool recordCountVisible() const { return m_countVisible; }
    // Loading errors of an e-mail search (values too long for their field).
    const QStringList &loadErrors() const { return m_loadErrors; }

    // --- the chosen contact
    void SelectContact(const QString &contactId);
    void SetAltContact(const QString &altId, bool replace);
    void ClearForSearch();
    QString contactId() const { return m_contactId; }
    QString altContactId() const { return m_altContactId; }
    const QList<TContact> &contacts() const { return m_contacts; }
    int selectedContact() const { return m_selected; }
    // Selecting an entry of the contact list (with its alternate record).
    void selectContactEntry(int index);
    // Opening the list while it holds one entry: secondary contacts and the
    // names used on the contact's earlier inquiries.
    void addAlternatives();

    bool createEnabled() const { return m_createEnabled; }
    bool linkCompanyVisible() const;
    bool linkCompanyEnabled() const { return m_linkCompanyEnabled; }
    bool noLinkedCompany() const { return m_noLinkedCompany; }
    bool currentVisible() const { return m_currentVisible; }
    bool historyVisible() const { return m_historyVisible; }
    bool contractVisible() const { return m_contractVisible; }

    // The contact's open and finished inquiries (ViewInquiry rows).
    std::unique_ptr<db::RecordSet> currentInquiries() const;
    std::unique_ptr<db::RecordSet> historyInquiries() const;
    ContractInfo contractInfo() const;

    // --- commands
    // Create: the new, unsaved inquiry, or null when the contract check
    // refused it (the window stays open).
    std::shared_ptr<data::IINQUIRY> Create(const ContactEdits &edits);
    // "&Open" / re-open: the inquiry of that id; null for none.
    std::shared_ptr<data::IINQUIRY> Open(int inquiryId) const;
    // Relink: asks the operator; true only when the inquiry now points at the
    // chosen contact (No leaves it unchanged and answers false).
    bool Relink(const std::shared_ptr<data::IINQUIRY> &inquiry, const QString &company);
    static QString relinkQuestion(const QString &inqNo);

    // --- the contact databases of the link (IOrvContactManagerDatabase)
    bool databaseChooserVisible() const { return m_databaseInterface; }
    // The chooser's names: each line's name, or the whole line without one.
    QStringList databaseNames() const;
    int databaseIndex() const { return m_databaseIndex; }
    // Clears the contact area and selects the database in the link.
    void selectDatabase(int index);
    // The value behind the chosen database (DATADIR of a new inquiry).
    QString databaseValue() const;

    // --- New Contact and Edit Contact: the outside tool of QNKVNIS.INI, or
    // the built-in contact manager's contact dialog
    const OutsideContactTool &outsideTool() const { return m_tool; }
    bool newContactVisible() const;
    bool newContactEnabled() const;
    bool editContactVisible() const;
    bool editContactEnabled() const;
    QString newContactCaption() const;
    QString editContactCaption() const;
    // True when a contact was made (or changed) and is now the chosen one;
    // `focusedContact` is the focused result row's contact id (the CONTACT macro).
    bool NewContact(const QString &focusedContact = {});
    bool EditContact(const QString &focusedContact = {});
    // Reads the outside tool's results file: the search it names runs and its
    // contact is chosen. False when there was no file.
    bool readToolResults();

    // --- the results grid's columns with the saved layout (group NISG.<code>)
    const ResultGridLayout &resultLayout() const { return m_layout; }
    QString resultLayoutGroup() const;

    // The caption of user-field edit 1 or 2: PROMPTS/User<n>Prompt when set.
    QString userFieldCaption(int n) const;

    // The IFORM values of an e-mailed inquiry form into a new inquiry, when
    // the feature is on and the operator agrees (Create does this).
    void applyIForm(const std::shared_ptr<data::IINQUIRY> &inquiry);

private:
    void initDatabases();
    void initLayout();
    QString macroUser() const;
    bool runTool(const QString &command, bool wait, const QString &focusedContact);
    bool afterEditing(bool saved);
    QString mapped(const QString &mapping);
    bool settingIsOn(const QString &group, const QString &name) const;
    void fillRows(const QStringList &flat, bool checkSizes);
    static QStringList strings(Result<cmlinks::StringsRef> result);

    NewInquiryServices m_services;
    QStringList m_methods;
    QStringList m_searchable; // "Name=Type,Size,Caption"
    QStringList m_resultFields;
    QString m_searchField;
    QList<Row> m_rows;
    bool m_countVisible = false;
    QStringList m_loadErrors;
    QString m_contactId;
    QString m_altContactId;
    QList<TContact> m_contacts;
    int m_selected = -1;
    bool m_createEnabled = false;
    bool m_linkCompanyEnabled = false;
    bool m_noLinkedCompany = false;
    bool m_currentVisible = false;
    bool m_historyVisible = false;
    bool m_contractVisible = false;
    bool m_databaseInterface = false;
    QStringList m_databases;
    int m_databaseIndex = -1;
    OutsideContactTool m_tool;
    bool m_searched = false;
    ResultGridLayout m_layout;
};

} // namespace kv::inquiry
