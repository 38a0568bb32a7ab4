/*
 * The two windows reach their model differently: the dialog borrows one by reference, while the
 * tab page is its own model through inheritance. In both, private helpers copy the model's state
 * into the child widgets after a change. The accessors hand out those child widgets without giving
 * up ownership.
 */
#pragma once

// The billing windows: TInqTab_Billing, the inquiry window's billing tab page
// (a thin widget over BillingTabModel), and TBillingUnitsDlg, the material
// dialog over MaterialEntryModel.

#include <timelog/billingtab.h>
#include <windowwidgets/inquiryrecordform.h>

#include <picklist/picklistdata.h>

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace kv::picklist {
class TorvListEdit;
}

namespace kv::timelog {

class TBillingUnitsDlg : public QDialog {
    Q_OBJECT
public:
    TBillingUnitsDlg(MaterialEntryModel &model, QWidget *parent = nullptr);
    ~TBillingUnitsDlg() override;

    QComboBox *edBillingRate() const { return m_rate; }
    picklist::TorvListEdit *edAction() const { return m_action; }
    QLineEdit *edQuantity() const { return m_units; }
    QLineEdit *edRate() const { return m_rateText; }
    QLabel *lblTotalCost() const { return m_cost; }
    QPushButton *btnOk() const { return m_ok; }

public Q_SLOTS:
    void accept() override;

private:
    void showCost();

    // Borrowed, not owned: the model must outlive the dialog, and the entry stays in it after the
    // dialog is gone.
    MaterialEntryModel &m_model;
    // Declared before m_action because members are initialised in this order and the edit is
    // constructed with this store.
    picklist::PickListStore m_store;
    QComboBox *m_category, *m_product, *m_rate;
    picklist::TorvListEdit *m_action;
    QLineEdit *m_units, *m_rateText;
    QPlainTextEdit *m_notes;
    QCheckBox *m_billable;
    QLabel *m_cost;
    QPushButton *m_ok;
};

// QWidget has to stay the first base, since Qt's moc expects the QObject branch there.
class TInqTab_Billing : public QWidget, public BillingTabModel, public inquiry::IWidgetTab {
    Q_OBJECT
public:
    explicit TInqTab_Billing(TimeLogServices services, QWidget *parent = nullptr);

    QWidget *PageWidget() override { return this; }
    void SetTimeLogs(const inquiry::RecordList &list) override;
    void Refresh() override;

    QTableView *grid() const { return vstBilling; }
    // The focused row of the list (-1: none).
    int currentRow() const;
    QPushButton *addTimeButton() const { return btnAddTime; }
    QPushButton *addUnitButton() const { return btnAddUnit; }
    QPushButton *editButton() const { return btnEdit; }
    QPushButton *deleteButton() const { return btnDelete; }
    QLabel *balance() const { return lblBalance; }

private:
    void fill();
    void enableButtons();
    void run(const std::function<void()> &command);

    prompt::Prompter *m_prompter;
    // Null until the constructor body builds the grid; fill() relies on this to return early.
    QTableView *vstBilling = nullptr;
    QPushButton *btnDelete = nullptr, *btnEdit = nullptr, *btnAddTime = nullptr, *btnAddUnit = nullptr;
    QLabel *lblBalance = nullptr;
};

} // namespace kv::timelog
