/*
 * Builds the installation window as a stack of named pages and passes the user's choices on to the
 * InstallWrapper, which does the work and words the refusals. From the start page a click leads to
 * the guide or to the choice of method; a new installation runs from there, while the 4.x upgrade
 * first passes the instructions page and its tick box. Pages and buttons are looked up by object
 * name, so the names set in the constructor must match those used in the slots.
 */
#include "installform.h"

#include "installwrapper.h"

#include <launcher/launcher.h>
#include <richtext/rtfreader.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace kv::install {

namespace {

// Makes an empty page with a vertical layout, owned by the stack. The object name is the key by
// which showPage() finds the page and currentPage() reports it.
QWidget *newPage(QStackedWidget *stack, const QString &name)
{
    auto *page = new QWidget(stack);
    page->setObjectName(name);
    new QVBoxLayout(page);
    stack->addWidget(page);
    return page;
}

// The name must be unique in the whole window, because button() searches every page for it.
QPushButton *addButton(QWidget *page, const QString &name, const QString &text)
{
    auto *button = new QPushButton(text, page);
    button->setObjectName(name);
    page->layout()->addWidget(button);
    return button;
}

void showRichText(QTextBrowser *view, const QByteArray &rtf)
{
    richtext::readRtfOrPlainText(rtf, *view->document());
}

} // namespace

// Makes all four pages at once and shows the first. The wrapper and the launcher are kept as
// references and must outlive the window.
TForm1::TForm1(InstallWrapper &wrapper, launch::Launcher &launcher, Contacts contacts, QWidget *parent)
    : QDialog(parent), m_wrapper(wrapper), m_launcher(launcher)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(installCaption());
    auto *layout = new QVBoxLayout(this);
    auto *banner = new QLabel(QStringLiteral("Quenlix Kelvaro 5.0"), this);
    banner->setStyleSheet(QStringLiteral("background: #1f4e79; color: white; font-size: 18pt; font-weight: bold; padding: 10px;"));
    layout->addWidget(banner);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);

    // TabSheet1: start.
    QWidget *start = newPage(m_pages, QStringLiteral("TabSheet1"));
    connect(addButton(start, QStringLiteral("btnServerInstall"), QStringLiteral("Server Installation")), &QPushButton::clicked,
            this, &TForm1::btnServerInstallClick);
    connect(addButton(start, QStringLiteral("btnAdminGuide"), QStringLiteral("Administrators Guide - PDF")),
            &QPushButton::clicked, this, &TForm1::btnAdminGuideClick);
    connect(addButton(start, QStringLiteral("btnQuickStart"), QStringLiteral("Quick Start Guide")), &QPushButton::clicked, this,
            &TForm1::btnQuickStartClick);
    auto *contact = new QLabel(start);
    contact->setObjectName(QStringLiteral("lblContacts"));
    contact->setTextFormat(Qt::RichText);
    // The addresses are escaped because the label reads its text as HTML. Both go in with one
    // arg() call, so a percent sign followed by a digit in the first is not taken for a
    // placeholder.
    contact->setText(QStringLiteral("Sales: <a href=\"mailto:%1\">%1</a><br>Support: <a href=\"mailto:%2\">%2</a>")
                         .arg(contacts.salesAddress.toHtmlEscaped(), contacts.supportAddress.toHtmlEscaped()));
    // A QLabel does not open links itself unless told to, so a clicked address is handed to the
    // launcher here.
    connect(contact, &QLabel::linkActivated, this, [this](const QString &link) { (void)m_launcher.openUrl(QUrl(link)); });
    start->layout()->addWidget(contact);
    // The cast holds because newPage() gave the page a QVBoxLayout; a plain QLayout has no
    // addStretch().
    static_cast<QVBoxLayout *>(start->layout())->addStretch();

    // TabSheet2: the quick-start guide.
    QWidget *guide = newPage(m_pages, QStringLiteral("TabSheet2"));
    m_guide = new QTextBrowser(guide);
    m_guide->setObjectName(QStringLiteral("reGuide"));
    guide->layout()->addWidget(m_guide);
    auto *guideButtons = new QHBoxLayout;
    static_cast<QVBoxLayout *>(guide->layout())->addLayout(guideButtons);
    auto *pdf = new QPushButton(QStringLiteral("Quick Start Guide - PDF"), guide);
    pdf->setObjectName(QStringLiteral("btnQuickStartPdf"));
    auto *rtf = new QPushButton(QStringLiteral("Quick Start Guide - RTF"), guide);
    rtf->setObjectName(QStringLiteral("btnQuickStartRtf"));
    auto *back = new QPushButton(QStringLiteral("back"), guide);
    back->setObjectName(QStringLiteral("lblBack"));
    back->setFlat(true);
    guideButtons->addWidget(pdf);
    guideButtons->addWidget(rtf);
    guideButtons->addStretch();
    guideButtons->addWidget(back);
    connect(pdf, &QPushButton::clicked, this, &TForm1::btnQuickStartPdfClick);
    connect(rtf, &QPushButton::clicked, this, &TForm1::btnQuickStartRtfClick);
    connect(back, &QPushButton::clicked, this, &TForm1::lblBackClick);

    // TabSheet3: the upgrade instructions.
    QWidget *upgrade = newPage(m_pages, QStringLiteral("TabSheet3"));
    m_upgrade = new QTextBrowser(upgrade);
    m_upgrade->setObjectName(QStringLiteral("reUpgrade"));
    upgrade->layout()->addWidget(m_upgrade);
    connect(addButton(upgrade, QStringLiteral("btnUpgradePdf"), QStringLiteral("Upgrade Instructions - PDF")),
            &QPushButton::clicked, this, &TForm1::btnUpgradePdfClick);
    m_read = new QCheckBox(QStringLiteral("I have read the above documentation, and understand the instructions."), upgrade);
    m_read->setObjectName(QStringLiteral("chkRead"));
    upgrade->layout()->addWidget(m_read);
    connect(m_read, &QCheckBox::toggled, this, &TForm1::chkReadClick);
    auto *upgradeButtons = new QHBoxLayout;
    static_cast<QVBoxLayout *>(upgrade->layout())->addLayout(upgradeButtons);
    auto *upgradeNext = new QPushButton(QStringLiteral("Next"), upgrade);
    upgradeNext->setObjectName(QStringLiteral("btnUpgradeNext"));
    // Next starts disabled and follows the tick box through chkReadClick().
    upgradeNext->setEnabled(false);
    auto *upgradeCancel = new QPushButton(QStringLiteral("Cancel"), upgrade);
    upgradeCancel->setObjectName(QStringLiteral("btnUpgradeCancel"));
    upgradeButtons->addStretch();
    upgradeButtons->addWidget(upgradeNext);
    upgradeButtons->addWidget(upgradeCancel);
    connect(upgradeNext, &QPushButton::clicked, this, &TForm1::btnUpgradeNextClick);
    connect(upgradeCancel, &QPushButton::clicked, this, &TForm1::btnCancelClick);

    // TabSheet4: the installation method.
    QWidget *method = newPage(m_pages, QStringLiteral("TabSheet4"));
    auto *question = new QLabel(QStringLiteral("Please select an installation method from one of the following:"), method);
    method->layout()->addWidget(question);
    auto *group = new QButtonGroup(this);
    const QStringList options = {
        QStringLiteral("Install as a new installation, or update or repair an existing installation."),
        QStringLiteral("Install as an upgrade from a 4.x installation."),
        QStringLiteral("Install as an upgrade from a 5.x installation."),
    };
    for (int i = 0; i < options.size(); ++i) {
        auto *radio = new QRadioButton(options[i], method);
        // Names count from 1, but list positions and group ids from 0: rbOption1 is m_options[0].
        radio->setObjectName(QStringLiteral("rbOption%1").arg(i + 1));
        group->addButton(radio, i);
        method->layout()->addWidget(radio);
        // clicked() comes from the user or from click(), not from setChecked(), so an option set
        // by code does not enable Next by itself.
        connect(radio, &QRadioButton::clicked, this, &TForm1::rbOptionClick);
        m_options.append(radio);
    }
    // The third option is hidden but stays in the list, so index 2 remains valid in
    // btnMethodNextClick().
    m_options[2]->setVisible(false);
    static_cast<QVBoxLayout *>(method->layout())->addStretch();
    auto *methodButtons = new QHBoxLayout;
    static_cast<QVBoxLayout *>(method->layout())->addLayout(methodButtons);
    auto *methodNext = new QPushButton(QStringLiteral("Next"), method);
    methodNext->setObjectName(QStringLiteral("btnMethodNext"));
    methodNext->setEnabled(false);
    auto *methodCancel = new QPushButton(QStringLiteral("Cancel"), method);
    methodCancel->setObjectName(QStringLiteral("btnMethodCancel"));
    methodButtons->addStretch();
    methodButtons->addWidget(methodNext);
    methodButtons->addWidget(methodCancel);
    connect(methodNext, &QPushButton::clicked, this, &TForm1::btnMethodNextClick);
    connect(methodCancel, &QPushButton::clicked, this, &TForm1::btnCancelClick);

    resize(620, 460);
    showPage(QStringLiteral("TabSheet1"));
}

QString TForm1::currentPage() const { return m_pages->currentWidget()->objectName(); }
// Gives nullptr for an unknown name. The slots use the result unchecked, so renaming a button in
// the constructor means changing its lookups too.
QPushButton *TForm1::button(const QString &name) const { return findChild<QPushButton *>(name); }
// value() gives nullptr for an index outside the list, where operator[] would be an error.
QRadioButton *TForm1::option(int index) const { return m_options.value(index); }

// An unknown name leaves the current page showing.
void TForm1::showPage(const QString &name)
{
    for (int i = 0; i < m_pages->count(); ++i)
        if (m_pages->widget(i)->objectName() == name)
            m_pages->setCurrentIndex(i);
}

void TForm1::btnServerInstallClick() { showPage(QStringLiteral("TabSheet4")); }
void TForm1::btnAdminGuideClick() { m_wrapper.openGuide(Guide::AdminPdf); }

void TForm1::btnQuickStartClick()
{
    // The text is fetched anew at each click; a resource that is not there gives an empty page,
    // not an error.
    showRichText(m_guide, m_wrapper.richText(QStringLiteral("QUICKSTARTRTF")));
    showPage(QStringLiteral("TabSheet2"));
}

void TForm1::btnQuickStartPdfClick() { m_wrapper.openGuide(Guide::QuickStartPdf); }
void TForm1::btnQuickStartRtfClick() { m_wrapper.openGuide(Guide::QuickStartRtf); }
void TForm1::lblBackClick() { showPage(QStringLiteral("TabSheet1")); }
void TForm1::btnUpgradePdfClick() { m_wrapper.openGuide(Guide::UpgradePdf); }
void TForm1::chkReadClick() { button(QStringLiteral("btnUpgradeNext"))->setEnabled(m_read->isChecked()); }
void TForm1::btnCancelClick() { showPage(QStringLiteral("TabSheet1")); }

void TForm1::rbOptionClick()
{
    // Next needs one checked option, whichever it is; with none checked it stays disabled.
    bool any = false;
    for (QRadioButton *radio : m_options)
        any = any || radio->isChecked();
    button(QStringLiteral("btnMethodNext"))->setEnabled(any);
}

// Options 0 and 2 start the installation at once as New and Upgrade. Option 1 only opens the
// instructions; its installation starts from btnUpgradeNextClick().
void TForm1::btnMethodNextClick()
{
    if (m_options[0]->isChecked()) {
        runInstallation(int(InstallMode::New));
    } else if (m_options[1]->isChecked()) {
        showRichText(m_upgrade, m_wrapper.richText(QStringLiteral("UPGRADERTF")));
        showPage(QStringLiteral("TabSheet3"));
    } else if (m_options[2]->isChecked()) {
        runInstallation(int(InstallMode::Upgrade));
    }
}

void TForm1::btnUpgradeNextClick()
{
    // The wrapper's upgradeNext() would also run the installation when the key is present, but
    // without the busy look. So it is called only for its refusal, and the accepted case goes
    // through this window's runInstallation().
    if (!m_wrapper.previousVersionInstalled()) {
        m_wrapper.upgradeNext(); // tells why it cannot go on
        return;
    }
    // The 4.x key has just been checked, so the mode that skips the wrapper's own two checks is
    // used.
    runInstallation(int(InstallMode::Unconditional));
}

void TForm1::runInstallation(int mode)
{
    QPushButton *install = button(QStringLiteral("btnServerInstall"));
    const auto chosen = InstallMode(mode);
    // The refusals come first; the busy look only once the program is written out.
    if ((chosen == InstallMode::New && m_wrapper.previousVersionInstalled()) ||
        (chosen == InstallMode::Upgrade && !m_wrapper.thisVersionInstalled())) {
        // The wrapper makes the same check again and shows the message. The two conditions must
        // stay alike: a refusal added only there would appear under the wait cursor, with the
        // start page already showing.
        m_wrapper.runInstallation(chosen);
        return;
    }
    // Stays disabled until the run has ended, so a second one cannot be started from the start
    // page meanwhile.
    install->setEnabled(false);
    showPage(QStringLiteral("TabSheet1"));
    // Paints at once. The call below holds up the event loop, so an ordinary update() might not be
    // drawn before it.
    repaint();
    // Override cursors are stacked: each one set needs one restore, so no return may come between
    // this line and the restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The result is not used: the start page comes back alike after a finished, a failed and a
    // cancelled run.
    m_wrapper.runInstallation(chosen);
    QApplication::restoreOverrideCursor();
    install->setEnabled(true);
}

} // namespace kv::install
