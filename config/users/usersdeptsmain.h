#pragma once

// TUsersDeptsMain: the tree of departments with their users, the user
// templates and (when the workflow keeps its own list) the sales people, with
// Add, Edit and Delete. TDeptDetails: one department's id, name and e-mail.
//
// Deleting refuses while rows still name what would go: a department with
// users or with inquiries (open or finished), a user with open inquiries, and
// either one while a priority escalates or notifies to it or a billing rate is
// restricted to it. A delete is one transaction.
//
// Changing a department's id carries the new id into the rows that name the
// old one (inquiry owners, priority escalation owners and recipients) in the
// same transaction as the department, so no inquiry is left with an owner
// that no longer exists.

#include <config/core/wizard.h>

#include <QString>

#include <vector>

namespace kv::config {

class TUsersDeptsMain : public WizardPage {
    Q_OBJECT
public:
    enum Kind { Department = 1, User = 2, TemplateGroup = 3, Template = 4, SalesGroup = 5, SalesPerson = 6 };
    struct Row {
        int kind = 0;
        qint64 id = -1;
        QString text;
        QString code;
        bool disabled = false;
        int parent = -1; // index of the group or department row; -1 for a top row
    };

    explicit TUsersDeptsMain(const PageContext &context);

    bool hasNextPage() const override { return true; }
    void SetWizardManager(WizardManager &manager) override;
    void NextPageEvent() override;
    QString title() const override { return QStringLiteral("  Maintain Users and Departments"); }

    bool salesOnly() const { return m_salesOnly; }
    bool addButtonsEnabled() const { return !m_salesOnly; }
    bool addSalesPersonEnabled() const { return m_addSales; }
    bool showDisabled() const { return m_showDisabled; }
    const std::vector<Row> &rows() const { return m_rows; }
    int focused() const { return m_focused; }
    // The row of that kind and id, or -1.
    int findRow(int kind, qint64 id) const;

    void focus(int row);
    QString editCaption() const;
    QString deleteCaption() const;
    bool editEnabled() const;

    void setShowDisabled(bool show);
    void addDepartment();
    void addUser();
    void addTemplate();
    void addSalesPerson();
    void edit();
    void remove();

    // Fills the tree from the database, selecting the row the session names.
    void fill();

private:
    void removeDepartment(const Row &row);
    void removeUser(const Row &row);
    void removeTemplate(const Row &row);
    void removeSalesPerson(const Row &row);
    bool refuse(const QString &text);
    void failed(const QString &text);

    bool m_salesOnly = false;
    bool m_addSales = false;
    bool m_showDisabled = false;
    std::vector<Row> m_rows;
    int m_focused = -1;
};

class TDeptDetails : public WizardPage {
    Q_OBJECT
public:
    explicit TDeptDetails(const PageContext &context);

    bool hasNextPage() const override { return true; }
    void SetWizardManager(WizardManager &manager) override;
    void NextPageEvent() override;
    QString title() const override { return QStringLiteral("  Department Details"); }

    QString deptId() const { return m_deptId; }
    QString deptName() const { return m_deptName; }
    QString deptEmail() const { return m_deptEmail; }
    void setDeptId(const QString &text);
    void setDeptName(const QString &text);
    void setDeptEmail(const QString &text) { m_deptEmail = text; }

    static constexpr int kMaxIdLength = 8;
    // Saves; false (with the reason shown) when refused or failed.
    bool save();

private:
    void EditChanged();

    qint64 m_key = -1;
    QString m_storedId;
    QString m_deptId;
    QString m_deptName;
    QString m_deptEmail;
};

namespace userstexts {
inline QString caption() { return QStringLiteral("Quenlix Kelvaro Configuration"); }
inline QString deptHasUsers() { return QStringLiteral("Unable to delete the selected department while \r\nthe department contains users."); }
inline QString deptHasInquiries() { return QStringLiteral("Unable to delete the selected department while \r\ninquiries are assigned to the department."); }
inline QString confirmDeleteDept() { return QStringLiteral("Are you sure you wish to delete the selected department?"); }
inline QString userHasInquiries() { return QStringLiteral("Unable to delete the selected user while open\r\ninquiries are assigned to the user."); }
inline QString confirmDeleteUser() { return QStringLiteral("Are you sure you wish to delete the selected User?"); }
inline QString confirmDeleteTemplate()
{
    return QStringLiteral("Are you sure you wish to delete the selected Template?\r\n\r\nAttached users will revert to custom security with the current rights set.");
}
inline QString confirmDeleteSales() { return QStringLiteral("Are you sure you wish to delete the selected Sales Person?"); }
inline QString namedByPriorities() { return QStringLiteral("Unable to delete the selected %1 while \r\npriorities escalate or notify to it:\r\n%2"); }
inline QString namedByRates() { return QStringLiteral("Unable to delete the selected %1 while \r\nbilling rates are restricted to it."); }
inline QString deptIdTaken()
{
    return QStringLiteral("You can not save a department with the same id as\r\nanother department.  Please change the department\r\nid to another id.");
}
inline QString deptIdIsUser()
{
    return QStringLiteral("You can not save a department with the same id as\r\nan existing user.  Please change the department id \r\nto something different.");
}
} // namespace userstexts

} // namespace kv::config
