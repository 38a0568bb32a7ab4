#pragma once

// TfrmRMAList: the "RMA List" window, a thin window over RmaListModel: the
// search column, text and RMA type, the grid with its sortable titles, and
// the Properties, Delete, Print and Close buttons.

#include <rma/rmalist.h>

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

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
    QTableWidget *grid() const { return grdRma; }
    QPushButton *propertiesButton() const { return btnProperties; }
    QPushButton *deleteButton() const { return btnDelete; }
    QPushButton *printButton() const { return btnPrint; }

public Q_SLOTS:
    void btnPropertiesClick();
    void btnDeleteClick();
    void btnPrintClick();

private:
    void fill();
    void run(const std::function<void()> &command);

    RmaServices m_services;
    std::unique_ptr<RmaListModel> m_model;
    QComboBox *cbxWhere;
    QLineEdit *edSearch;
    QRadioButton *rbType[3];
    QTableWidget *grdRma = nullptr;
    QPushButton *btnProperties, *btnDelete, *btnPrint, *btnClose;
};

} // namespace kv::rma
