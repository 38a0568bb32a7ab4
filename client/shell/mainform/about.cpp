/*
 * Builds the about window in code, with three tabs, and leaves the work behind its buttons and
 * links to the controller. The constructor creates and connects the widgets and then runs
 * FormCreate(), which fills in the version and link labels. Only the credits are handled here: a
 * checkable button swaps the vendor picture for a label whose text a timer rotates.
 * askProblemDetails() is a separate modal dialog that needs no about window to exist.
 */
#include "about.h"

#include <pageswidgets/aboutbox.h>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kv::client {

namespace {

// Painted at run time, so there is no image file to load. As with any QPixmap, the application
// object must exist first.
QPixmap vendorPicture()
{
    QPixmap picture(160, 120);
    picture.fill(QColor(0x2b, 0x4c, 0x7e));
    QPainter p(&picture);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(16);
    f.setBold(true);
    p.setFont(f);
    p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Orvanel"));
    return picture;
}

QLabel *link(const QString &text, QWidget *parent)
{
    // The "#" target is a placeholder: it makes QLabel emit linkActivated, and the slot connected
    // to that signal does the work. The text is escaped so that characters such as & or < appear
    // as typed.
    auto *label = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()), parent);
    // Replaces the label's default flags: the link works with mouse and keyboard, but the text
    // cannot be selected.
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return label;
}

} // namespace

TfrmAbout::TfrmAbout(AboutController &controller, QWidget *parent) : QDialog(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    pgAbout = new QTabWidget(this);
    pgAbout->setObjectName(QStringLiteral("pgAbout"));

    pages::AboutTexts texts;
    texts.product = product::name() + QStringLiteral("\u00AE");
    texts.productSizeIncrease = 8;
    // Two empty lines reserve the labels fetched below with line(0) and line(1). Their texts come
    // later from FormCreate(), so the number and order here must match those indexes.
    texts.lines = {QString(), QString()};
    texts.footer = QStringLiteral("Copyright \u00A9 Orvanel. All rights reserved.\nThis program is protected by copyright law "
                                  "and international treaties.");
    auto *general = new pages::AboutPanel(texts, pgAbout);
    lblVersion = general->line(0);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblCMLink = general->line(1);
    lblCMLink->setObjectName(QStringLiteral("lblCMLink"));
    pgAbout->addTab(general, QStringLiteral("&General"));

    auto *technical = new QWidget(pgAbout);
    btnSubmit = new QPushButton(QStringLiteral("Submit Technical Support Information"), technical);
    btnSubmit->setObjectName(QStringLiteral("btnSubmit"));
    auto *explain = new QLabel(QStringLiteral("Sends a description of your problem together with the configuration of this "
                                              "installation and of this workstation to technical support. Passwords, keys and "
                                              "other secrets are never included."),
                               technical);
    explain->setWordWrap(true);
    auto *t = new QVBoxLayout(technical);
    t->addWidget(explain);
    t->addWidget(btnSubmit, 0, Qt::AlignLeft);
    t->addStretch(1);
    pgAbout->addTab(technical, QStringLiteral("&Technical"));

    auto *vendor = new QWidget(pgAbout);
    imgVendor = new QLabel(vendor);
    imgVendor->setPixmap(vendorPicture());
    auto *contact = new QLabel(QStringLiteral("Orvanel\n1 Example Way, Springfield\nTelephone +1 555 0100, Fax +1 555 0101\n"
                                              "Support hours: Monday to Friday, 8:00 to 18:00"),
                               vendor);
    // The addresses are read once, while the window is built; a later change in the controller
    // does not reach these labels.
    lblSupportEmail = link(m_controller.supportAddress(), vendor);
    lblSupportEmail->setObjectName(QStringLiteral("lblSupportEmail"));
    lblSalesEmail = link(m_controller.salesAddress(), vendor);
    lblSalesEmail->setObjectName(QStringLiteral("lblSalesEmail"));
    // The blanks at the end keep the last sentence apart from the first when the text wraps round.
    m_credits = QStringLiteral("Written by the Kelvaro team.   Icons by the Kelvaro design team.   Thanks to everyone who reported a problem.   ");
    lblCredits = new QLabel(vendor);
    lblCredits->setObjectName(QStringLiteral("lblCredits"));
    // Hidden at first to match the unchecked credits button; btnCreditsClick() shows it in place
    // of the picture.
    lblCredits->hide();
    btnCredits = new QPushButton(QStringLiteral("&Credits"), vendor);
    btnCredits->setObjectName(QStringLiteral("btnCredits"));
    // Makes each click switch between two states, which btnCreditsClick() reads with isChecked().
    btnCredits->setCheckable(true);
    auto *v = new QVBoxLayout(vendor);
    auto *row = new QHBoxLayout;
    row->addWidget(imgVendor);
    row->addWidget(contact, 1);
    v->addLayout(row);
    v->addWidget(lblSupportEmail);
    v->addWidget(lblSalesEmail);
    v->addWidget(lblCredits);
    v->addStretch(1);
    v->addWidget(btnCredits, 0, Qt::AlignLeft);
    pgAbout->addTab(vendor, QStringLiteral("&Orvanel"));

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pgAbout, 1);
    layout->addWidget(btnOK, 0, Qt::AlignRight);

    m_scroll = new QTimer(this);
    // One step every 120 ms moves the credits by about eight characters a second.
    m_scroll->setInterval(120);
    connect(m_scroll, &QTimer::timeout, this, [this] {
        // Rotates by one character per tick: for "ABCD", offset 1 shows "BCDA", offset 3 shows
        // "DABC", and the next step returns to 0 and the full text. The remainder needs a text
        // that is not empty, or it would divide by zero.
        m_offset = (m_offset + 1) % int(m_credits.size());
        lblCredits->setText(m_credits.mid(m_offset) + m_credits.left(m_offset));
    });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnSubmit, &QPushButton::clicked, this, &TfrmAbout::btnSubmitClick);
    connect(btnCredits, &QPushButton::clicked, this, &TfrmAbout::btnCreditsClick);
    connect(lblSupportEmail, &QLabel::linkActivated, this, &TfrmAbout::lblSupportEmailClick);
    connect(lblSalesEmail, &QLabel::linkActivated, this, &TfrmAbout::lblSalesEmailClick);
    // Has to come after the widgets are created, because it writes to labels and the tab widget
    // made above.
    FormCreate();
}

// Takes the two label texts from the controller again and returns to the first tab, so it can also
// be called later to refresh an existing window.
void TfrmAbout::FormCreate()
{
    lblCMLink->setText(m_controller.linkLabel());
    lblVersion->setText(m_controller.versionLabel());
    pgAbout->setCurrentIndex(0);
}

void TfrmAbout::btnSubmitClick() { m_controller.submitTechnicalSupport(); }

void TfrmAbout::lblSupportEmailClick() { m_controller.mailSupport(); }

void TfrmAbout::lblSalesEmailClick() { m_controller.mailSales(); }

void TfrmAbout::btnCreditsClick()
{
    // The button has already changed its state when clicked arrives, so checked means that the
    // credits are to start now.
    const bool running = btnCredits->isChecked();
    imgVendor->setVisible(!running);
    lblCredits->setVisible(running);
    lblCredits->setText(m_credits);
    // The timer runs only while the credits are shown, so a hidden label is not updated.
    if (running)
        m_scroll->start();
    else
        m_scroll->stop();
}

// Waits until the user closes the dialog. Cancel, Escape and the close button give nullopt, while
// submitting without typing gives an empty string, so callers must test the optional and not just
// the text.
std::optional<QString> TfrmAbout::askProblemDetails(QWidget *parent)
{
    // Lives on the stack and owns the widgets created below, which go with it on return; the
    // note's text is copied out before that.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("AddNoteFrm"));
    dialog.setWindowTitle(QStringLiteral("Problem Details"));
    auto *instructions = new QLabel(QStringLiteral("Describe the problem you are having: what you did, what you expected and what "
                                                   "happened instead."),
                                    &dialog);
    instructions->setWordWrap(true);
    auto *note = new QPlainTextEdit(&dialog);
    note->setObjectName(QStringLiteral("memNote"));
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("&Submit"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(instructions);
    layout->addWidget(note, 1);
    layout->addWidget(buttons);
    // The button box only emits signals. Without these two connections neither button would close
    // the dialog.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.resize(480, 300);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return note->toPlainText();
}

} // namespace kv::client
