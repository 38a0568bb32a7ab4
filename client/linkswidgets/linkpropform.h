#pragma once

// TLinkPropFrm ("Link Properties"): a thin dialog over LinkPropModel.

#include <links/linkprop.h>

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kv::links {

class TLinkPropFrm : public QDialog {
    Q_OBJECT
public:
    explicit TLinkPropFrm(LinkPropModel &model, QWidget *parent = nullptr);

    QComboBox *typeBox() const { return cbType; }
    QLineEdit *descriptionEdit() const { return edDescription; }
    QLineEdit *fileEdit() const { return edFileName; }
    QPushButton *browseButton() const { return btnBrowse; }
    QPushButton *okButton() const { return btnOK; }
    QPushButton *cancelButton() const { return btnCancel; }
    QLabel *dateLabel() const { return lblDate; }
    QLabel *userLabel() const { return lblUser; }
    // Whether the file edit draws its text in red (the file is missing).
    bool fileShownMissing() const;

    // Shows the dialog modally; true when closed with OK.
    static bool Show(LinkPropModel &model, QWidget *parent);

public Q_SLOTS:
    void btnOKClick();
    void btnBrowseClick();

private:
    void showFileColour();

    LinkPropModel &m_model;
    QComboBox *cbType;
    QLineEdit *edDescription, *edFileName;
    QLabel *lblDate, *lblUser;
    QPushButton *btnBrowse, *btnOK, *btnCancel;
};

} // namespace kv::links
