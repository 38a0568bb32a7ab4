#pragma once

// "Find Inquiry": a text in one field, a date range and open/finished, within
// the user's queues (InquiryLookupModel); the caller opens the chosen row.

#include <dialogs/dialoglists.h>
#include <dialogs/lookupmodel.h>

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace kv::inquiry {

class Tfrm_InquiryLookup : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_InquiryLookup(DialogServices services, QWidget *parent = nullptr);

    QComboBox *cbxField() const { return m_field; }
    QLineEdit *edtValue() const { return m_value; }
    QTableView *grid() const { return m_grid; }
    QPushButton *okButton() const { return m_ok; }
    InquiryLookupModel &model() { return m_model; }

    QString GetSelectedInquiryId() const;
    QString GetSelectedInqNo() const;

public Q_SLOTS:
    void btnSearchClick();

private:
    void showDates();
    void readDates();
    int focusedRow() const;

    InquiryLookupModel m_model;
    QComboBox *m_field;
    QLineEdit *m_value;
    QDateEdit *m_start;
    QDateEdit *m_end;
    QCheckBox *m_useStart;
    QCheckBox *m_useEnd;
    QButtonGroup *m_dates;
    QButtonGroup *m_lookIn;
    QTableView *m_grid;
    LookupResultsModel *m_results;
    QPushButton *m_ok;
};

} // namespace kv::inquiry
