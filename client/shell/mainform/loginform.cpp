/*
 * Builds the login window and carries values between its fields and the controller, which decides
 * whether a login succeeds and where the focus goes. The constructor fills the fields from the
 * controller. Each showing runs FormShow(), and the login button sends both fields back before
 * asking the controller to accept. The dialog closes as accepted only when that succeeds;
 * otherwise it stays open for another try.
 */
#include "loginform.h"

#include <pageswidgets/loginfields.h>

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::client {

namespace {

// The picture beside the fields: drawn here rather than loaded, a calm
// landscape in the product's colours.
QPixmap loginArtwork()
{
    QPixmap picture(160, 200);
    QPainter p(&picture);
    // The gradient runs from 0 to 200, the full height of the picture, so both numbers have to
    // change together.
    QLinearGradient sky(0, 0, 0, 200);
    sky.setColorAt(0, QColor(0x2b, 0x4c, 0x7e));
    sky.setColorAt(1, QColor(0xe0, 0xa8, 0x5a));
    p.fillRect(picture.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf6, 0xe2, 0x9c));
    p.drawEllipse(QPointF(110, 70), 22, 22);
    p.setBrush(QColor(0x27, 0x3a, 0x2a));
    // The first and last points lie on the bottom edge at y = 200, so the closed shape fills the
    // ground below the ridge.
    p.drawPolygon(QPolygonF({QPointF(0, 200), QPointF(0, 140), QPointF(60, 110), QPointF(120, 150), QPointF(160, 130),
                             QPointF(160, 200)}));
    return picture;
}

} // namespace

TLoginFrm::TLoginFrm(LoginController &controller, QWidget *parent) : QDialog(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("LoginFrm"));
    setWindowTitle(logintexts::caption());
    // Replaces the whole set of window flags: title, system menu and close button are asked for,
    // minimize and maximize buttons are not.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(loginArtwork());
    auto *artistCaption = new QLabel(QStringLiteral("Artist:"), this);
    RzURLLabel1 = new QLabel(this);
    RzURLLabel1->setObjectName(QStringLiteral("RzURLLabel1"));
    // Without a page to open, the name is plain text with no anchor, so linkActivated does not
    // fire and RzURLLabel1Click() is not reached through the label.
    if (m_controller.canOpenArtistPage())
        RzURLLabel1->setText(QStringLiteral("<a href=\"artist\">%1</a>").arg(LoginController::artistName().toHtmlEscaped()));
    else
        RzURLLabel1->setText(LoginController::artistName());
    // The link is opened by the controller's launcher, not by the label.
    RzURLLabel1->setOpenExternalLinks(false);
    connect(RzURLLabel1, &QLabel::linkActivated, this, &TLoginFrm::RzURLLabel1Click);
    auto *artist = new QHBoxLayout;
    artist->addWidget(artistCaption);
    artist->addWidget(RzURLLabel1, 1);

    // The user id is forced to upper case as the user types.
    auto *fields = new pages::LoginFields(m_fields, {QStringLiteral("&User Id"), QStringLiteral("&Password")}, this);
    // The edits are created by the fields widget; the pointers kept here are what the later
    // methods read and focus.
    edt_UserName = fields->userEdit();
    edt_UserName->setObjectName(QStringLiteral("edt_UserName"));
    edt_Password = fields->passwordEdit();
    edt_Password->setObjectName(QStringLiteral("edt_Password"));

    btnOK = new QPushButton(QStringLiteral("&Login"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto *product = new QLabel(QStringLiteral("Quenlix Kelvaro\u00AE"), this);
    product->setObjectName(QStringLiteral("pnlProduct"));
    QFont big = product->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    product->setFont(big);
    VerPnl = new QLabel(this);
    VerPnl->setObjectName(QStringLiteral("VerPnl"));
    // The application version is read once, here, so it must be set before this window is created.
    // setVersionText() can replace the text later.
    setVersionText(LoginController::versionText(QCoreApplication::applicationVersion()));

    auto *right = new QVBoxLayout;
    right->addWidget(product);
    right->addWidget(VerPnl);
    right->addStretch();
    right->addWidget(fields);
    right->addStretch();
    right->addLayout(buttons);
    auto *left = new QVBoxLayout;
    left->addWidget(Image1);
    left->addLayout(artist);
    auto *top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addLayout(right, 1);

    // Filled before the window is first shown, because FormShow() hands the user name in the edit
    // back to the controller.
    edt_UserName->setText(m_controller.userName());
    edt_Password->setText(m_controller.password());
    connect(btnOK, &QPushButton::clicked, this, &TLoginFrm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TLoginFrm::btnCancelClick);
}

void TLoginFrm::setVersionText(const QString &text) { VerPnl->setText(text); }

// Runs FormShow() on every show event and not just the first, so the focus is chosen again when
// the window reappears.
void TLoginFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TLoginFrm::FormShow()
{
    // The name goes to the controller and back, so the edit shows it in the form the controller
    // keeps. This comes before initialFocus(), so that the controller chooses the field with the
    // current name at hand.
    m_controller.setUserName(edt_UserName->text());
    edt_UserName->setText(m_controller.userName());
    focusField(m_controller.initialFocus());
}

void TLoginFrm::btnOKClick()
{
    // Both values must be handed over first, since the controller's accept() takes no arguments
    // and works with what it holds.
    m_controller.setUserName(edt_UserName->text());
    m_controller.setPassword(edt_Password->text());
    // The condition asks the controller; the accept() below it is the dialog's own and closes the
    // window. After a failure the edits are not cleared here, and the focus moves to the field the
    // controller names.
    if (m_controller.accept())
        accept();
    else
        focusField(m_controller.focusAfterFailure());
}

void TLoginFrm::btnCancelClick() { reject(); }

void TLoginFrm::RzURLLabel1Click() { m_controller.openArtistPage(); }

void TLoginFrm::focusField(LoginController::Field field)
{
    // Any value other than Password leads to the user name.
    QLineEdit *edit = field == LoginController::Field::Password ? edt_Password : edt_UserName;
    edit->setFocus();
    // With the whole text selected, the next key typed replaces the old entry.
    edit->selectAll();
}

} // namespace kv::client
