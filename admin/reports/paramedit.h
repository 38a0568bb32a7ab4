#pragma once

#include "parameditrules.h"

#include <reportcatalogue/reportcatalogue.h>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QToolButton;
class QWidget;

namespace kv::reports {

// "Select Default Date": a date keyword or a specific date.
class TDefaultDateDlg : public QDialog {
    Q_OBJECT
public:
    explicit TDefaultDateDlg(const FormatSettings &formats, QWidget *parent = nullptr);
    QString DateStr() const;
    QList<QRadioButton *> options() const { return m_options; }
    QDateEdit *dateEdit() const { return m_date; }

private:
    FormatSettings m_formats;
    QList<QRadioButton *> m_options;
    QDateEdit *m_date = nullptr;
};

// "Modify Report Parameter": one row of a report's parameter list.
class TfrmParamEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmParamEdit(const FormatSettings &formats, QWidget *parent = nullptr);

    void setParameter(const ReportParameter &p);
    // The row with the dialog's caption, data type, default, fixed flag and values.
    ReportParameter parameter() const;

    QLineEdit *edParamName = nullptr;
    QLineEdit *edParamCaption = nullptr;
    QComboBox *edParamType = nullptr;
    QLineEdit *edParamDefaultEdit = nullptr;
    QToolButton *edParamDefaultButton = nullptr;
    QComboBox *edParamDefaultCombo = nullptr;
    QCheckBox *edParamFixed = nullptr;
    QPlainTextEdit *edParamValues = nullptr;
    QWidget *valuesPanel = nullptr;

    // Opens the default-date dialog (for the two date types only).
    void pickDefaultDate();

private:
    void typeChanged();
    void valuesChanged();
    void defaultChanged();
    ParamEditState state() const;

    FormatSettings m_formats;
    ReportParameter m_parameter;
};

} // namespace kv::reports
