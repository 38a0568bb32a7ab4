/*
 * Swaps named pages in and out of one panel and keeps the Next and Back buttons in step with the
 * page shown. ShowPage creates the page, records its name in the WizardStack and hands the page
 * this window as its manager, through which the page changes the buttons or asks for another page.
 * Button changes go to m_buttons first, and updateButtons() then applies that whole record to the
 * widgets. Next is passed on to the current page, while Back takes its target from the stack.
 */
#include "mainform.h"

#include <fs/fileresolver.h>
#include <core/productversion.h>
#include <launcher/launcher.h>
#include <pageswidgets/pagebuttonswidgets.h>
#include <prompter/prompter.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kv::dbutil {

TMainForm::TMainForm(PageContext context, launch::Launcher *launcher, QWidget *parent)
    : QWidget(parent), m_context(std::move(context)), m_launcher(launcher)
{
    setObjectName(QStringLiteral("TDbUtilMainForm"));
    const QString version = QCoreApplication::applicationVersion().isEmpty() ? product::fileVersion()
                                                                            : QCoreApplication::applicationVersion();
    setWindowTitle(QStringLiteral("Quenlix Kelvaro Administrative Tools - Version: ") + version);
    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("MAINIMAGE"));
    image->setFixedWidth(140);
    image->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1d4f91, stop:1 #6fa3d8);"));
    auto *pages = new QWidget(this);
    m_panel = new QVBoxLayout(pages);
    m_panel->setContentsMargins(12, 12, 12, 12);
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    btnPrev = new QPushButton(QStringLiteral("&Back"), this);
    btnNext = new QPushButton(QStringLiteral("&Next"), this);
    m_buttons.next.isDefault = true;
    btnNext->setDefault(true);
    connect(btnNext, &QPushButton::clicked, this, &TMainForm::btnNextClick);
    connect(btnPrev, &QPushButton::clicked, this, &TMainForm::btnPrevClick);
    connect(btnHelp, &QPushButton::clicked, this, &TMainForm::btnHelpClick);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnPrev);
    buttons->addWidget(btnNext);
    auto *right = new QVBoxLayout;
    right->addWidget(pages, 1);
    right->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(image);
    layout->addLayout(right, 1);
    // The login page is shown without being remembered, so Back can't lead to it: the first
    // remembered page is the only stack entry, and Back stays hidden until there are two.
    ShowPage(QStringLiteral("LoginForm"), false, false);
}

void TMainForm::updateButtons() { pages::applyButtons(btnNext, btnPrev, m_buttons); }

void TMainForm::EnableNext(bool enabled)
{
    m_buttons.next.enabled = enabled;
    updateButtons();
}

void TMainForm::EnableBack(bool enabled)
{
    m_buttons.back.enabled = enabled;
    updateButtons();
}

void TMainForm::SetNextButton(const QString &caption, int imageIndex)
{
    m_buttons.setCaption(m_buttons.next, caption, imageIndex);
    updateButtons();
}

// Both checks come before any state changes, so an unknown name or an unsuitable widget leaves the
// current page, the stack and the buttons as they were.
void TMainForm::ShowPage(const QString &pageName, bool markAsReturn, bool remember)
{
    // The factories know only plain names, so the mark is cut off here; pageName itself goes to
    // the stack, which strips it again.
    QString name = pageName.startsWith(u'#') ? pageName.mid(1) : pageName;
    QWidget *page = m_pages.create(name, m_context);
    if (!page) {
        m_context.prompter->error(dbutiltexts::title(), QStringLiteral("Unable to locate class named ") + name);
        return;
    }
    auto *wizardPage = dynamic_cast<IWizardPage *>(page);
    if (!wizardPage) {
        delete page;
        m_context.prompter->error(dbutiltexts::title(), QStringLiteral("Requested form does not support the IWizardPage class"));
        return;
    }
    setUpdatesEnabled(false);
    // The page before the current one goes now; the current one stays alive
    // until the next change, as its handler may still be running.
    if (m_last)
        m_last->deleteLater();
    // The outgoing page is only hidden, because a call to ShowPage may come from its own click
    // handler and deleting it here would pull the object from under that code.
    m_last = m_current;
    if (m_last)
        m_last->hide();
    m_current = page;
    // The stack must be updated before backVisible() is asked below, so that the new page is
    // counted.
    name = m_stack.show(pageName, markAsReturn, remember);
    m_buttons.setCaption(m_buttons.next, QStringLiteral("&Next"), 0);
    m_buttons.next.enabled = true;
    m_buttons.setCaption(m_buttons.back, QStringLiteral("&Back"), 1);
    m_buttons.back.enabled = true;
    m_buttons.next.visible = dynamic_cast<IWizardNextPage *>(page) != nullptr;
    m_buttons.back.visible = m_stack.backVisible();
    updateButtons();
    // Comes after the buttons were reset to their defaults, so a page can override captions and
    // states here and nothing set by the previous page carries over.
    wizardPage->SetWizardManager(this);
    m_panel->addWidget(wizardPage->GetFormLink());
    page->show();
    if (auto *focus = dynamic_cast<iWizardInitialFocus *>(page))
        focus->initialFocus()->setFocus();
    setUpdatesEnabled(true);
}

void TMainForm::btnNextClick()
{
    if (auto *next = dynamic_cast<IWizardNextPage *>(m_current.data()))
        next->GetNextPage();
}

void TMainForm::btnPrevClick()
{
    // The name is remembered again because back() removed it. With A, B, C on the stack, Back
    // drops C, takes B and pushes it again, leaving A, B.
    if (auto name = m_stack.back())
        ShowPage(*name, false, true);
}

void TMainForm::btnHelpClick()
{
    const QString relative = QStringLiteral("Documentation/KvDbUtil.pdf");
    // When the resolver finds no file, the two parts are joined as they are, so ServerDir() has to
    // end with a separator.
    const QString path = fs::defaultFileResolver().find(m_context.data->ServerDir(), relative).value_or(m_context.data->ServerDir() + relative);
    if (m_launcher) {
        if (auto opened = m_launcher->openDocument(path))
            return;
    }
    const QString question = QStringLiteral("Unable to display online help.\n\nThe online help for Quenlix Kelvaro requires a PDF reader\n"
                                            "installed on this system.  Would you like to open a web browser to\nthe Adobe Acrobat Reader "
                                            "website? ");
    if (m_context.prompter->confirm(dbutiltexts::title(), question) && m_launcher) {
        if (auto opened = m_launcher->openUrl(QUrl(QStringLiteral("https://get.adobe.com/reader/"))); !opened)
            m_context.prompter->error(dbutiltexts::title(), opened.error());
    }
}

} // namespace kv::dbutil
