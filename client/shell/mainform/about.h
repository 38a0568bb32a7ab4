#pragma once

// TfrmAbout: the about box. A thin window over AboutController: the version
// and the contact-manager link, the vendor's contact data with its mail
// links, the credits, and the "Submit Technical Support Information" button.

#include <client/shell/start/techsupport.h>

#include <QDialog>

class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;

namespace kv::client {

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(AboutController &controller, QWidget *parent = nullptr);

    QTabWidget *pgAbout = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblCMLink = nullptr;
    QLabel *lblSupportEmail = nullptr;
    QLabel *lblSalesEmail = nullptr;
    QLabel *lblCredits = nullptr;
    QLabel *imgVendor = nullptr;
    QPushButton *btnSubmit = nullptr;
    QPushButton *btnCredits = nullptr;
    QPushButton *btnOK = nullptr;

    // The add-note dialog in its "Problem Details" form; empty when cancelled.
    static std::optional<QString> askProblemDetails(QWidget *parent);

public Q_SLOTS:
    void FormCreate();
    void btnSubmitClick();
    void lblSupportEmailClick();
    void lblSalesEmailClick();
    void btnCreditsClick();

private:
    AboutController &m_controller;
    QTimer *m_scroll = nullptr;
    QString m_credits;
    int m_offset = 0;
};

} // namespace kv::client
