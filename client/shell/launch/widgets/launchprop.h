#pragma once

// "Launch Item Properties": description, file (with a browse button),
// parameters, who created the item and when, and "Inquiry Launch Item" where
// the InqLaunch settings group exists. Edits the row it is given; on OK the
// row holds the edits.

#include <launch/launchmanagercontroller.h>

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kv::launchpad {

class Tfrm_LaunchItemProperties : public QDialog {
    Q_OBJECT
public:
    // The controller must outlive the dialog.
    Tfrm_LaunchItemProperties(LaunchItemPropsController &controller, LaunchRow row, QWidget *parent = nullptr);

    const LaunchRow &row() const { return m_row; }
    QLineEdit *descriptionEdit() const { return m_description; }
    QLineEdit *fileEdit() const { return m_file; }
    QLineEdit *parametersEdit() const { return m_parameters; }
    QCheckBox *inquiryItem() const { return m_inquiry; }

    void done(int result) override;

public Q_SLOTS:
    void btnBrowseClick();

private:
    LaunchItemPropsController &m_controller;
    LaunchRow m_row;
    QLineEdit *m_description;
    QLineEdit *m_file;
    QLineEdit *m_parameters;
    QCheckBox *m_inquiry;
};

} // namespace kv::launchpad
