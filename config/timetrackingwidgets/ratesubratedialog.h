#pragma once

// TRateSubRateDlg: one entry of a mapped rate's code table ("Code:",
// "Rate:" and "Default"), and the key filter of the rate edits.

#include <timetracking/billingrates.h>

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kv::config {

// Drops the keys a rate edit does not take (all but digits, "." and
// control keys); other keys (arrows, shortcuts) pass.
void installRateKeyFilter(QLineEdit *edit);

class TRateSubRateDlg : public QDialog {
    Q_OBJECT
public:
    explicit TRateSubRateDlg(QWidget *parent = nullptr);

    void SetEntry(const RateCode &entry);
    // The entry as typed (the rate not yet converted).
    RateCode Entry() const;

    QLineEdit *edCode() const { return m_code; }
    QLineEdit *edRate() const { return m_rate; }
    QCheckBox *cbDefault() const { return m_default; }
    QPushButton *btnOk() const { return m_ok; }

private:
    QLineEdit *m_code = nullptr;
    QLineEdit *m_rate = nullptr;
    QCheckBox *m_default = nullptr;
    QPushButton *m_ok = nullptr;
};

// The page's sub-rate dialog: TRateSubRateDlg over `parent`.
TBillingRateDetails::SubRateDialog subRateDialogOver(QWidget *parent);

} // namespace kv::config
