/*
 * Runs the wizard's window and decides when pages change and when settings are saved. Next, Back,
 * Goto and restart all go through ShowWizardPage, which asks the frame manager for the frame and
 * then refreshes the buttons. Edits of most pages reach the settings when the page hears
 * fnDeactivating, so saving and cancelling send that event to the current page themselves before
 * they save or look for changes. m_closing marks a close that has already been agreed to.
 */
#include "statusconfigmain.h"

#include <statusconfig/qualifyeditors.h>

#include <pageswidgets/pagebuttonswidgets.h>
#include <prompter/prompter.h>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kv::status {

TMain::TMain(TQualifyEditors &editors, prompt::Prompter &prompter, launch::Launcher &launcher, const QString &programDir,
             QWidget *parent)
    : QWidget(parent), m_editors(editors), m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("Configuration Utility"));
    // Must precede the first ShowWizardPage, which looks the frame classes up by name. The frames
    // get this window as their manager.
    registerWizardFrames(m_frames, {&editors, this, &prompter, &launcher, programDir});
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Quenlix Kelvaro Inquiry Status"), this);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    title->setFont(big);
    m_header = new QLabel(this);
    layout->addWidget(title);
    layout->addWidget(m_header);
    m_container = new QStackedWidget(this);
    layout->addWidget(m_container, 1);
    m_frames.setFrameContainer(m_container);
    auto *buttons = new QHBoxLayout;
    m_goto = new QPushButton(QStringLiteral("&Goto"), this);
    m_gotoMenu = new QMenu(m_goto);
    // The numbers are WizardPage values, from ContactFilterPage (1) to TemplateFieldsPage (6).
    // UpdateWizardControls finds the entries again by this stored number.
    const std::pair<const char *, int> items[] = {{"Qualify Contact Manager Records", 1}, {"Qualify Inquiry Records", 2},
                                                  {"Select Template", 3}, {"Specify Optional Index Pages", 4},
                                                  {"Select Fields to Display", 5}, {"Change Template Standard Fields", 6}};
    for (const auto &[text, page] : items) {
        QAction *a = m_gotoMenu->addAction(QString::fromLatin1(text));
        a->setData(page);
        connect(a, &QAction::triggered, this, [this, page = page] { ShowWizardPage(page); });
    }
    m_goto->setMenu(m_gotoMenu);
    // The captions stay; the pages decide only whether each button works.
    m_buttons.back.caption = QStringLiteral("Back");
    m_buttons.next.caption = QStringLiteral("Next");
    m_buttons.next.isDefault = true;
    m_back = new QPushButton(this);
    m_next = new QPushButton(this);
    pages::applyButtons(m_next, m_back, m_buttons);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(m_goto);
    buttons->addStretch();
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(m_next, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(m_back, &QPushButton::clicked, this, [this] { btnBackClick(); });
    // close() leads to closeEvent while m_closing is still false, so cancelClick runs once more on
    // that way.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (cancelClick())
            close();
    });
    resize(640, 480);
    // Comes last because showing a page updates the header, Goto and both buttons, which must
    // exist by then.
    ShowWizardPage(LoginPage);
}

TMain::~TMain() = default;

TWizardFrame *TMain::currentFrame() const
{
    return qobject_cast<TWizardFrame *>(m_frames.ActiveFrame());
}

void TMain::ShowWizardPage(int index)
{
    // Also catches the -1 that the navigation gives when there is no further page.
    if (index < 0 || index > OverviewPage)
        return;
    if (auto r = m_frames.SetFrameAsClass(wizardFrameClass(index), wizardCaption(index)); !r) {
        m_prompter.error(QStringLiteral("Configuration Utility"), r.error());
        return;
    }
    // Changed only after the frame is shown, so a failure leaves the old number. A frame may call
    // UpdateWizardControls while it is being shown, before this line; that method therefore asks
    // the frame for its page instead of reading m_curPage.
    m_curPage = index;
    UpdateWizardControls();
}

void TMain::UpdateWizardControls()
{
    // Both start disabled, so they stay that way when no frame is active.
    m_buttons.back.enabled = false;
    m_buttons.next.enabled = false;
    TWizardFrame *frame = currentFrame();
    if (frame) {
        m_buttons.back.enabled = frame->GetPrevIndex() != -1;
        m_buttons.next.enabled = frame->GetNextIndex() != -1;
    }
    pages::applyButtons(m_next, m_back, m_buttons);
    if (!frame)
        return;
    m_goto->setEnabled(frame->page() != LoginPage);
    m_header->setText(frame->FrameCaption());
    // The field chooser is offered unless the theme option reads "false" in any letter case; any
    // other text leaves it on.
    const bool chooser = m_editors.TemplateOptions()->Attributes().Values(QStringLiteral("allowfieldchooser")).compare(
                             QLatin1String("false"), Qt::CaseInsensitive)
                         != 0;
    // Checked on every update, because selecting another theme can change both answers.
    for (QAction *a : m_gotoMenu->actions()) {
        if (a->data().toInt() == SelectDataFieldsPage)
            a->setVisible(chooser);
        if (a->data().toInt() == TemplateFieldsPage)
            a->setVisible(m_editors.TemplateVariables()->Count() > 0);
    }
}

// Leaving the login page takes three steps in order: a non-blank user id, a successful
// ValidateUser, then Initialize. A failure in any of them shows a message, resets the login
// fields, puts the focus back and keeps the page.
void TMain::btnNextClick()
{
    TWizardFrame *frame = currentFrame();
    if (!frame)
        return;
    if (auto *login = qobject_cast<TLoginFrame *>(frame)) {
        if (login->GetUserId().trimmed().isEmpty()) {
            m_prompter.error(QStringLiteral("Configuration Utility"), QStringLiteral("Invalid user id or password."));
            SetActiveControl(login->ResetEdits());
            return;
        }
        auto valid = m_editors.ValidateUser(login->GetUserId(), login->GetPassword());
        // Two different failures meet here: the check could not be made, which shows its own
        // error, or it was made and answered no, which shows the fixed text.
        if (!valid || !*valid) {
            m_prompter.error(QStringLiteral("Configuration Utility"),
                             valid ? QStringLiteral("Invalid user id or password, or user\r\ndoes not have supervisor access.") : valid.error());
            SetActiveControl(login->ResetEdits());
            return;
        }
        if (auto r = m_editors.Initialize(); !r) {
            m_prompter.error(QStringLiteral("Configuration Utility"), r.error());
            SetActiveControl(login->ResetEdits());
            return;
        }
    }
    // Asked before the page changes, since deactivation stores the closed days without reporting a
    // refusal. With "abc" in that box the user stays here and sees the message.
    if (auto *filter = qobject_cast<TFilterFrame *>(frame); filter && !filter->canLeave())
        return;
    ShowWizardPage(frame->GetNextIndex());
}

void TMain::btnBackClick()
{
    if (TWizardFrame *frame = currentFrame())
        ShowWizardPage(frame->GetPrevIndex());
}

// Starts at the page after the login, so the user does not have to sign in again.
void TMain::RestartWizard() { ShowWizardPage(ContactFilterPage); }

void TMain::SaveAndExit()
{
    // The page on top writes its edits first.
    if (TWizardFrame *frame = currentFrame())
        frame->FrameNotifyEvent(tFrameNotifyType::fnDeactivating);
    if (auto r = m_editors.SaveSettings(); !r) {
        m_prompter.error(QStringLiteral("Configuration Utility"), r.error());
        return;
    }
    // Set only after a successful save, so closeEvent skips the question. After a failed save the
    // window stays open and still asks later.
    m_closing = true;
    close();
}

void TMain::SetActiveControl(QWidget *control)
{
    if (control)
        control->setFocus();
}

bool TMain::cancelClick()
{
    // Nothing has been edited before the login, so there is nothing to ask about.
    if (m_curPage == LoginPage)
        return true;
    // Edits still held in the page's widgets would be missed by ConfigChanged without this.
    if (TWizardFrame *frame = currentFrame())
        frame->FrameNotifyEvent(tFrameNotifyType::fnDeactivating);
    if (!m_editors.ConfigChanged())
        return true;
    const auto answer = m_prompter.message(prompt::Kind::Confirmation, QStringLiteral("Configuration Utility"),
                                           QStringLiteral("There were changes to the configuration made.  \r\nDo you want to save these changes?"),
                                           prompt::Buttons::YesNoCancel);
    if (answer == prompt::Answer::Cancel)
        return false;
    if (answer == prompt::Answer::Yes) {
        if (auto r = m_editors.SaveSettings(); !r) {
            m_prompter.error(QStringLiteral("Configuration Utility"), r.error());
            return false;
        }
    }
    // Reached after No and after Yes with a successful save; Cancel or a failed save has returned
    // already.
    m_editors.UpdateConfigFlag();
    return true;
}

void TMain::closeEvent(QCloseEvent *event)
{
    // Closing from the title bar gets the same question as the Cancel button.
    if (!m_closing && !cancelClick()) {
        event->ignore();
        return;
    }
    m_closing = true;
    event->accept();
}

} // namespace kv::status
