/*
 * Declares a page that is widget and data model in one object, so the grid model reads its rows
 * from the page itself. Calls that change the data arrive through the overridden methods, which
 * update the grid as well.
 */
#pragma once

// TInqTab_Rma: the inquiry window's RMA tab page, a thin widget over
// RmaTabModel (the grid of the inquiry's returns and the New, Properties and
// Delete buttons).

#include <rma/rmagridmodels.h>
#include <rma/rmatab.h>
#include <windowwidgets/inquiryrecordform.h>

#include <QWidget>

class QPushButton;
class QTableView;

namespace kv::rma {

// QWidget has to stay the first base, because Qt's meta-object compiler expects the QObject class
// there.
class TInqTab_Rma : public QWidget, public RmaTabModel, public inquiry::IWidgetTab {
    Q_OBJECT
public:
    explicit TInqTab_Rma(const RmaServices &services, QWidget *parent = nullptr);

    QWidget *PageWidget() override { return this; }
    void SetRmas(const inquiry::RecordList &list) override;
    void SetDeletedRmas(const inquiry::RecordList &list) override;
    void SetInquiry(const data::IInterfacePtr &inquiry) override;
    void SetReadOnly(bool value) override;
    void RefreshList() override;

    QTableView *grid() const { return lvRma; }
    RmaTabGridModel &gridModel() { return *m_grid; }
    QPushButton *newButton() const { return btnNew; }
    QPushButton *propertiesButton() const { return btnProperties; }
    QPushButton *deleteButton() const { return btnDelete; }

public Q_SLOTS:
    void btnNewClick();
    void btnPropertiesClick();
    void btnDeleteClick();

private:
    // The default of -1 keeps the row that is current.
    void fill(int current = -1);
    int currentRow() const;
    void run(const std::function<void()> &command);

    // Taken from the services and not owned; it must outlive the page.
    prompt::Prompter *m_prompter;
    // Null until the constructor makes the view, which RefreshList() tests.
    QTableView *lvRma = nullptr;
    RmaTabGridModel *m_grid = nullptr;
    QPushButton *btnNew, *btnProperties, *btnDelete;
};

} // namespace kv::rma
