#pragma once
// "Known Issue Options": the tracker's shared options, edited by supervisors.
#include <bugs/bugsettings.h>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QToolButton;

namespace kv::db {
class Connection;
}

namespace kv::bugs {

class TBugsOptionsForm : public QDialog {
    Q_OBJECT
public:
    // Loads the options; `row` is what was read (the dialog stores it on OK).
    TBugsOptionsForm(db::Connection &connection, BugSettingsRow row, QWidget *parent = nullptr);

    // Reads the row and shows the dialog; errors go back to the caller.
    [[nodiscard]] static Result<void> Show(db::Connection &connection, QWidget *parent);

    // OK: controls to the document, stored with the counter raised.
    [[nodiscard]] Result<void> save();
    const BugSettingsRow &row() const { return m_row; }

    QCheckBox *cbAllowQuickFilter;
    QGroupBox *GroupBox1;
    QComboBox *ComboBox1;
    QCheckBox *cbFilterInquiry;
    QCheckBox *cbInquiryDescription;
    QToolButton *typeButtons[kIssueTypeCount];

private:
    void LoadOptions();
    db::Connection &m_connection;
    BugSettingsRow m_row;
};

} // namespace kv::bugs
