#pragma once

// The inquiry's intake tab (TInqTab_Intake) without widgets: the inquiry's
// filled-in forms from VIEWINQUIRYINTAKEFORMS, New (choose a form, fill it
// in), Properties (reopen a stored one) and Delete (the filled-in form goes,
// its answers stay). Each command that stored something sets bit 0x4000 of
// the inquiry's SYSFLAG, which the inquiry window saves with the inquiry.

#include "intakeroles.h"
#include "intakeservices.h"

#include <itemmodels/rowtablemodel.h>
#include <window/tabpages.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kv::data {
class IINQUIRY;
}

namespace kv::intake {

constexpr int kIntakeSysFlag = 0x4000;

struct IntakeTabRow {
    int key = 0;          // INQUIRYINTAKEFORMS_ID
    int intakeFormId = 0; // INTAKEFORM_ID
    int requiredCount = 0;
    QStringList cells; // in the order of IntakeTabModel::ColumnTitles()
};

// The rows of the tab as a table (the Alert column tells RequiredCount
// through AlertRole: true when an alert shows).
class IntakeTabGridModel : public models::RowTableModel<IntakeTabRow> {
public:
    explicit IntakeTabGridModel(QObject *parent = nullptr);

protected:
    QVariant cell(const IntakeTabRow &row, int column, int role) const override;
};

// What the tab asks its windows: the chooser (the chosen form's key, or 0)
// and the fill-in window (true when a submission was stored).
struct IntakeTabWindows {
    std::function<int()> chooseForm;
    std::function<bool(int inquiryId, int intakeFormId, const QString &contactId)> fillNew;
    std::function<bool(int inquiryId, int intakeFormId, int inquiryIntakeFormId, const QString &contactId)> fillStored;
};

class IntakeTabModel : public inquiry::ITabPage,
                       public inquiry::IInquiryHolder,
                       public inquiry::IContactHolder,
                       public inquiry::IRefreshableList {
public:
    IntakeTabModel(IntakeServices services, IntakeTabWindows windows);
    ~IntakeTabModel() override;

    static QStringList ColumnTitles();

    // IInquiryHolder: keeps the inquiry and reloads the list.
    void SetInquiry(const data::IInterfacePtr &inquiry) override;
    std::shared_ptr<data::IINQUIRY> GetInquiry() const { return m_inquiry; }
    // IContactHolder
    void SetContactId(const QString &id) override { m_contactId = id; }
    void SetAltContactId(const QString &id) override { m_altContactId = id; }
    QString GetContactId() const { return m_contactId; }
    QString GetAltContactId() const { return m_altContactId; }
    // IRefreshableList
    void RefreshList() override { Refresh(); }

    void Refresh();
    IntakeTabGridModel &grid() { return m_grid; }
    int RowCount() const { return int(m_grid.rows().size()); }
    const IntakeTabRow &Row(int row) const { return m_grid.row(row); }

    // The commands; true when something was stored or deleted.
    bool New();
    bool Properties(int row);
    bool Delete(int row);

private:
    void markInquiry();

    IntakeServices m_services;
    IntakeTabWindows m_windows;
    std::shared_ptr<data::IINQUIRY> m_inquiry;
    QString m_contactId, m_altContactId;
    IntakeTabGridModel m_grid;
};

} // namespace kv::intake

namespace kv::intake {

// The form chooser (TfrmNewIntakeForm): every form, active or not, from
// VIEWINTAKEFORMS ordered by category, in the view's default columns.
struct IntakeChoiceRow {
    int key = 0;
    QStringList cells;
};
class IntakeFormChooserModel : public models::RowTableModel<IntakeChoiceRow> {
public:
    explicit IntakeFormChooserModel(QObject *parent = nullptr);
    void Load();
    int keyAt(int row) const { return row >= 0 && row < rows().size() ? this->row(row).key : 0; }

protected:
    QVariant cell(const IntakeChoiceRow &row, int column, int role) const override;
};

} // namespace kv::intake
