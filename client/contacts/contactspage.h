#pragma once

// The Contacts page (TfrmMainContacts) without widgets: the column catalogue
// and the shown columns, the quick filter and the saved filter, the row
// limit, the sort column, the list statement and its rows, add and edit
// through the built-in contact manager, bulk e-mail and the print data.

#include "contactcatalogue.h"

#include <contract/orvunknown.h>

#include <core/result.h>
#include <db/connection.h>

#include <QAbstractTableModel>
#include <QObject>

#include <functional>
#include <memory>

namespace kv::prompt {
class Prompter;
}

namespace kv::client {

struct ContactRow {
    qint64 id = 0;
    QStringList values; // one per shown column, in the shown columns' order
};

// The rows of the Contacts page: one column per shown column. Display: the
// value trimmed; Qt::UserRole: the row's CONTACTS_ID.
class ContactRowsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces headers and rows at once (the columns change with the layout).
    void reset(QStringList headers, QList<ContactRow> rows);
    const ContactRow &row(int row) const { return m_rows.at(row); }
    const QList<ContactRow> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QStringList m_headers;
    QList<ContactRow> m_rows;
};

struct ContactsPageRights {
    bool add = false;        // SEC_ADD_CONTACT
    bool edit = false;       // SEC_EDIT_CONTACT
    bool remove = false;     // SEC_DEL_CONTACT
    bool supervisor = false; // SUPERVISOR: "Edit Filters ..."
};

// A saved filter of the set "CONTFILT" as the page uses it.
struct ContactSavedFilter {
    int id = 0;
    QString name;
    QString condition;       // the WHERE condition, its tags already replaced
    bool useQuickFilter = false;
};

struct ContactsPageServices {
    std::shared_ptr<db::Connection> connection; // required
    QString serverFolder;                       // where SAPROMPTS.INI lives
    ContactsPageRights rights;
    prompt::Prompter *prompter = nullptr;
    int letterWidth = 7;                         // the page font's width of "e"
    // The contact-manager link: add and edit go through its IOrvContactEditing
    // and IOrvEditedContact; without them nothing happens.
    std::function<cmlinks::LinkRef()> link;
    // The saved filters of the set; empty: only the quick filter.
    std::function<QList<ContactSavedFilter>()> savedFilters;
    // "Edit Filters ...": the filter list dialog over the catalogue lines.
    std::function<void(const QStringList &catalogue)> editFilters;
    // The filter criteria dialog with no filter loaded (a double-click on the
    // page's caption), over the catalogue lines.
    std::function<void(const QStringList &catalogue)> criteriaDialog;
    // Bulk mail to these contacts (CONTACTS_ID); empty: the EMail command is off.
    std::function<void(const QList<qint64> &contactIds)> bulkMail;
};

class ContactsPage : public QObject {
    Q_OBJECT
public:
    enum Limit { First100 = 0, First200 = 1, AllRecords = 2 };
    static constexpr int quickFilterIndex = -1;
    static constexpr int editFiltersIndex = -2;

    explicit ContactsPage(ContactsPageServices services, QObject *parent = nullptr);
    ~ContactsPage() override;

    // Creation: the catalogue, the stored layout, the quick-filter column
    // box and the filter box. The page shows nothing before this succeeds.
    Result<void> create();

    const ContactCatalogue &catalogue() const { return m_catalogue; }
    const QList<ShownContactColumn> &shownColumns() const { return m_shown; }
    ContactRowsModel *model() const { return m_model; }
    const ContactsPageRights &rights() const { return m_services.rights; }
    prompt::Prompter *prompter() const { return m_services.prompter; }

    // ---- the list
    // Rebuilds the list; focusId -1 keeps the focused contact.
    Result<void> LoadContacts(qint64 focusId = -1);
    int focusedRow() const { return m_focused; }
    qint64 focusedId() const;
    void setFocusedRow(int row) { m_focused = row; }
    QString statusText() const;
    // The statement of the last load and its bound values.
    QString lastStatement() const { return m_lastSql; }
    // The condition and order of the last load (printing and e-mail reuse them).
    QString lastConditionOrder() const { return m_lastCondition + m_lastOrder; }
    const db::Params &lastParams() const { return m_lastParams; }

    // ---- quick filter
    // The shown columns that are not dates: (prompt, column name), by prompt.
    QList<std::pair<QString, QString>> quickFilterColumns() const;
    QString quickFilterColumn() const { return m_quickColumn; }
    void setQuickFilterColumn(const QString &name) { m_quickColumn = name; }
    QString quickFilterValue() const { return m_quickValue; }
    void setQuickFilterValue(const QString &value) { m_quickValue = value; }
    Limit limit() const { return m_limit; }
    void setLimit(Limit limit) { m_limit = limit; }
    static QStringList limitTexts();
    static int limitRows(Limit limit);

    // ---- saved filters: the filter box's entries (text, value)
    QList<std::pair<QString, int>> filterBoxEntries() const;
    // Selects an entry by value: -1 the quick filter, -2 edits the filters, a
    // saved filter's id. Returns whether the quick-filter panel shows; the
    // list is reloaded.
    Result<bool> chooseFilter(int value);
    int chosenFilter() const { return m_chosenFilter; }
    bool quickFilterVisible() const { return m_quickVisible; }
    QString savedCondition() const { return m_savedCondition; }
    // The filter description of the list report.
    QString filterDescription() const;

    // ---- sorting and columns
    int sortColumn() const { return m_sortColumn; } // catalogue index
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // A left click on the header of shown column `shownIndex`.
    Result<void> headerClick(int shownIndex);
    Result<void> sortBy(int shownIndex, Qt::SortOrder order);
    // "Add Column" of catalogue column `column`; false when already shown.
    Result<bool> addColumn(int column);
    // "Remove This Column" for the shown column `shownIndex`.
    Result<void> removeColumn(int shownIndex);
    bool isShown(int column) const;
    // Moves and widths made in the view.
    void columnResized(int shownIndex, int width);
    void columnMoved(int shownIndex, int position);
    // "Set as Default": the layout for the whole installation.
    Result<void> setAsDefault();

    // ---- commands
    bool canAdd() const { return m_services.rights.add; }
    bool canEdit() const { return m_services.rights.edit && focusedId() > 0; }
    bool canPrintContact() const { return focusedId() > 0; }
    bool canPrintList() const { return m_model->rowCount() > 0; }
    bool canMail() const { return bool(m_services.bulkMail); }
    // The caption's double-click.
    void showCriteriaDialog() const
    {
        if (m_services.criteriaDialog)
            m_services.criteriaDialog(m_catalogue.lines());
    }
    // Add Contact and Edit Contact through the built-in manager; the list is
    // reloaded with the focus on the contact. False when nothing was saved.
    Result<bool> addContact();
    Result<bool> editContact();
    // The grid menu's Delete Contact (SEC_DEL_CONTACT): the focused contact
    // after the contact dialog's question; the list is reloaded. False when
    // nothing was deleted.
    bool canDelete() const { return m_services.rights.remove && focusedId() > 0; }
    Result<bool> deleteContact();
    // Bulk e-mail: the listed contacts with an address, after the question.
    Result<void> bulkMail();
    // The list's contacts as the list report prints them ("Select * from
    // contacts" with the kept condition and order).
    Result<std::unique_ptr<db::RecordSet>> listRecords() const;
    // The focused contact's whole row.
    Result<std::unique_ptr<db::RecordSet>> contactRecord() const;
    QString sortPrompt() const;

Q_SIGNALS:
    // After every load and column change: the view follows.
    void columnsChanged();
    void loaded();

private:
    QString columnName(int shownIndex) const;
    Result<bool> runEditor(bool add);

    ContactsPageServices m_services;
    ContactCatalogue m_catalogue;
    QList<ShownContactColumn> m_shown;
    ContactRowsModel *m_model;
    int m_focused = -1;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QString m_quickColumn;
    QString m_quickValue;
    Limit m_limit = First100;
    int m_chosenFilter = quickFilterIndex;
    bool m_quickVisible = true;
    QString m_savedCondition;
    QList<ContactSavedFilter> m_filters;
    QString m_lastSql;
    QString m_lastCondition;
    QString m_lastOrder;
    db::Params m_lastParams;
};

} // namespace kv::client
