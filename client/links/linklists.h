#pragma once

// The lists of links without widgets: the read-only "Links" dialog of the
// main window (TfrmLinks), the inquiry window's links tab (TInqTab_Links)
// working on the window's own link lists, and the contact links tab
// (TContactTabLinks) that reads and writes CONLINKS rows at once.

#include "droppedlinks.h"
#include "linkservices.h"

#include <window/tabpages.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kv::links {

// One shown link: the record, its type (none when missing) and its texts.
struct LinkRow {
    data::IInterfacePtr link;
    std::shared_ptr<data::ILINKLAUNCH> type;
    QStringList cells;
    QDateTime date;
};

// Sorting shared by the lists: a click on the sort column reverses it, on
// another column sorts that one ascending.
class LinkRowList {
public:
    int RowCount() const { return int(m_rows.size()); }
    QString Cell(int row, int column) const;
    const LinkRow *RowAt(int row) const { return row >= 0 && row < RowCount() ? &m_rows[size_t(row)] : nullptr; }
    int SortColumn() const { return m_sortColumn; }
    bool SortDescending() const { return m_descending; }
    void TitleClick(int column);

protected:
    virtual ~LinkRowList() = default;
    virtual bool lessThan(const LinkRow &a, const LinkRow &b, int column) const;
    void sortRows();
    std::vector<LinkRow> m_rows;
    int m_sortColumn = -1;
    bool m_descending = false;
};

// TfrmLinks: the links of one inquiry or of its contact.
class LinksDialogModel : public LinkRowList {
public:
    explicit LinksDialogModel(const LinkServices &services);
    static QStringList ColumnTitles(); // "Link Type", "Description", "Date/Time"

    void SetInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry);
    const std::shared_ptr<data::IINQUIRY> &Inquiry() const { return m_inquiry; }
    bool ForContact() const { return m_forContact; }
    void SetForContact(bool value);
    // Properties of a row: the link in "Link Properties", read-only.
    void Properties(int row);

private:
    void fill();
    void fillRows();
    LinkServices m_services;
    std::shared_ptr<data::IINQUIRY> m_inquiry;
    bool m_forContact = false;
};

// TInqTab_Links: the window's links, or those of the inquiry's contact.
class InqLinksTabModel : public LinkRowList,
                         public inquiry::ITabPage,
                         public inquiry::IInquiryHolder,
                         public inquiry::ILinkListHolder,
                         public inquiry::IReadOnlyTab,
                         public inquiry::IRefreshableList {
public:
    explicit InqLinksTabModel(const LinkServices &services);
    static QStringList ColumnTitles(); // "Description", "Type", "Owner", "Date"

    // IInquiryHolder: keeps it and forgets both link lists.
    void SetInquiry(const data::IInterfacePtr &inquiry) override;
    const std::shared_ptr<data::IINQUIRY> &Inquiry() const { return m_inquiry; }
    // ILinkListHolder
    void SetDeletedLinks(const inquiry::RecordList &list) override;
    void SetLinks(const inquiry::RecordList &list) override;
    // IReadOnlyTab
    bool GetReadOnly() const override { return m_readOnly; }
    void SetReadOnly(bool value) override;
    // IRefreshableList
    void RefreshList() override;

    // The view: the window's links (false) or those of the contact (true).
    bool ContactView() const { return m_contactView; }
    void SetContactView(bool value);
    int FilterIndex() const { return m_filter; }
    void SetFilterIndex(int index);

    // Buttons for the focused row (-1: none).
    void SetFocusedRow(int row);
    bool LaunchEnabled() const { return m_launch; }
    bool NewEnabled() const { return m_new; }
    bool PropertiesEnabled() const { return m_properties; }
    bool DeleteEnabled() const { return m_delete; }

    // Launch of a row; without a file and a type that starts something the
    // properties are shown. Errors are shown to the user.
    void Launch(int row);
    // New: a link made by the rule book, in "Link Properties"; on OK it joins
    // the window's list. The row it got, or -1.
    int New();
    // Properties of a row; on OK the view is built again.
    void Properties(int row);
    // Delete of a row after the question; a saved link moves to the deleted
    // list, which the window deletes when the inquiry is saved.
    bool Delete(int row);
    // Dropped items: stored in the Links folder, then one link each after
    // "Link Properties" (the file fixed). The number of links made.
    int StoreDroppedItems(const QList<TKVDragNDropLink> &items);

protected:
    bool lessThan(const LinkRow &a, const LinkRow &b, int column) const override;

private:
    LinkRow makeRow(const std::shared_ptr<data::ILINKS> &link) const;
    bool ownLink(int row) const;
    void baseButtons();
    bool showProperties(const std::shared_ptr<data::ILINKS> &link, bool fileLocked, bool readOnly);

    LinkServices m_services;
    LinkRights m_rights;
    std::shared_ptr<data::IINQUIRY> m_inquiry;
    inquiry::RecordList m_links, m_deleted;
    bool m_readOnly = false;
    bool m_contactView = false;
    int m_filter = 0;
    bool m_launch = false, m_new = false, m_properties = true, m_delete = false;
};

// TContactTabLinks: a contact's links, saved at once.
class ContactLinksTabModel : public LinkRowList, public inquiry::ITabPage, public inquiry::IContactHolder {
public:
    explicit ContactLinksTabModel(const LinkServices &services);
    static QStringList ColumnTitles(); // "Date", "Type", "Description", "User"

    // IContactHolder: a new id builds the list again; the company id has no links.
    QString GetContactId() const { return m_contactId; }
    QString GetAltContactId() const { return {}; }
    void SetContactId(const QString &id) override;
    void SetAltContactId(const QString &) override {}
    int FilterIndex() const { return m_filter; }
    void SetFilterIndex(int index);
    void RefreshList();

    void SetFocusedRow(int row) { m_focused = row; }
    bool LaunchEnabled() const { return RowAt(m_focused) != nullptr; }
    bool PropertiesEnabled() const { return RowAt(m_focused) != nullptr; }
    bool DeleteEnabled() const { return RowAt(m_focused) != nullptr && m_rights.remove; }
    bool NewEnabled() const { return m_rights.add; }
    // The sort key and text of the Type column: LINKTYPE as hexadecimal, the
    // type's description; empty without a type.
    static std::pair<QString, QString> TypeValue(const std::shared_ptr<data::ILINKLAUNCH> &type);

    void Launch(int row);
    bool New();
    void Properties(int row);
    bool Delete(int row);
    int StoreDroppedItems(const QList<TKVDragNDropLink> &items);

protected:
    bool lessThan(const LinkRow &a, const LinkRow &b, int column) const override;

private:
    void fillRows();
    std::shared_ptr<data::ICONLINKS> newLink() const;
    LinkRow makeRow(const std::shared_ptr<data::ICONLINKS> &link) const;

    LinkServices m_services;
    LinkRights m_rights;
    QString m_contactId;
    int m_filter = 0;
    int m_focused = -1;
};

} // namespace kv::links
