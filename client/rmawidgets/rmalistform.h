#pragma once

// TfrmRMAList: the "RMA List" window, a thin window over RmaListModel: the
// search column, text and RMA type, the grid with its sortable titles, and
// the Properties, Delete, Print and Close buttons.

#include <rma/rmagridmodels.h>
#include <rma/rmalist.h>

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace kv::rma {

class TfrmRMAList : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRMAList(const RmaServices &services, QWidget *parent = nullptr);
    ~TfrmRMAList() override;

    RmaListModel &model() { return *m_model; }
    QComboBox *searchColumnBox() const { return cbxWhere; }
    QLineEdit *searchEdit() const { return edSearch; }
    QRadioButton *typeButton(RmaType type) const { return rbType[int(type)]; }
    QTableView *grid() const { return grdRma; }
    RmaListGridModel &gridModel() { return *m_grid; }
    QPushButton *propertiesButton() const { return btnProperties; }
    QPushButton *deleteButton() const { return btnDelete; }
    QPushButton *printButton() const { return btnPrint; }

public Q_SLOTS:
    void btnPropertiesClick();
    void btnDeleteClick();
    void btnPrintClick();

private:
    void fill();
    int currentRow() const;
    void run(const std::function<void()> &command);

    RmaServices m_services;
    std::unique_ptr<RmaListModel> m_model;
    QComboBox *cbxWhere;
    QLineEdit *edSearch;
    QRadioButton *rbType[3];
    QTableView *grdRma = nullptr;
    RmaListGridModel *m_grid = nullptr;
    int m_lastRow = 0; // the current row before the rows were read again
    QPushButton *btnProperties, *btnDelete, *btnPrint, *btnClose;
};

} // namespace kv::rma
