#pragma once

// TInqTab_Intake: the inquiry window's intake tab, a thin widget over
// IntakeTabModel (the grid of the inquiry's filled-in forms with its Alert
// column, and the New, Properties and Delete buttons); and the form chooser
// TfrmNewIntakeForm.

#include <intake/intaketab.h>
#include <windowwidgets/inquiryrecordform.h>

#include <QDialog>
#include <QWidget>

class QPushButton;
class QTableView;

namespace kv::intake {

class TfrmNewIntakeForm : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNewIntakeForm(QWidget *parent = nullptr);
    // The chosen form's key after OK (0: none).
    int chosenForm() const;
    QTableView *grid() const { return m_grid; }
    IntakeFormChooserModel &model() { return *m_model; }

private:
    IntakeFormChooserModel *m_model;
    QTableView *m_grid;
};

class TInqTab_Intake : public QWidget, public IntakeTabModel, public inquiry::IWidgetTab {
    Q_OBJECT
public:
    TInqTab_Intake(IntakeServices services, IntakeTabWindows windows, QWidget *parent = nullptr);

    QWidget *PageWidget() override { return this; }
    QTableView *view() const { return m_view; }
    QPushButton *newButton() const { return btnNew; }
    QPushButton *propertiesButton() const { return btnProperties; }
    QPushButton *deleteButton() const { return btnDelete; }

public Q_SLOTS:
    void btnNewClick();
    void btnPropertiesClick();
    void btnDeleteClick();

private:
    int currentRow() const;
    void run(const std::function<void()> &command);

    prompt::Prompter *m_prompter;
    QTableView *m_view;
    QPushButton *btnNew, *btnProperties, *btnDelete;
};

// The windows of the tab as the client shows them: the chooser and the
// fill-in window, modal over `parent`.
IntakeTabWindows clientTabWindows(const IntakeServices &services, QWidget *parent);

} // namespace kv::intake
