/*
 * Shows one page at a time and moves between pages by class name. ShowPage() is where every move
 * ends: it retires the current page, creates the next, resets both buttons to defaults and then
 * lets the new page adjust them. Button clicks go to the current page first, and the stack of
 * names decides where Back leads.
 */
#include "wizardhost.h"

#include <prompter/prompter.h>

#include <QMetaObject>

namespace kv::config {

using kv::pages::PageHistory;

WizardHost::WizardHost(const PageRegistry &registry, PageContext context, QObject *parent)
    : QObject(parent), m_registry(registry), m_context(context)
{
    m_buttons.back.visible = false;
}

WizardHost::~WizardHost()
{
    // Pages are destroyed here, while the host's other members still exist.
    m_released.clear();
    m_current.reset();
}

bool WizardHost::topNamesCurrent() const { return m_current && m_stack.topNames(m_current->className()); }

void WizardHost::SetBackButton(const QString &caption, int imageIndex)
{
    // The target depends on whether Back is folded into Next, so a page can set its Back button
    // without knowing which one is on screen.
    ButtonState &b = m_buttons.backTarget();
    m_buttons.setCaption(b, caption, imageIndex);
    b.isCancel = imageIndex == images::Cancel;
    Q_EMIT buttonsChanged();
}

void WizardHost::SetNextButton(const QString &caption, int imageIndex)
{
    m_buttons.setCaption(m_buttons.next, caption, imageIndex);
    m_buttons.next.isDefault = imageIndex == images::Next || imageIndex == images::Ok;
    Q_EMIT buttonsChanged();
}

void WizardHost::EnableNext(bool enabled)
{
    m_buttons.next.enabled = enabled;
    Q_EMIT buttonsChanged();
}

void WizardHost::EnableBack(bool enabled)
{
    m_buttons.backTarget().enabled = enabled;
    Q_EMIT buttonsChanged();
}

void WizardHost::ShowBackButton(bool visible)
{
    m_buttons.back.visible = visible;
    Q_EMIT buttonsChanged();
}

void WizardHost::ShowPage(const QString &requested, bool remember)
{
    const QString className = PageHistory::stripMark(requested);
    // Checked before anything changes, so an unknown name leaves the page, stack and buttons as
    // they were.
    if (!m_registry.contains(className)) {
        if (m_context.prompter)
            m_context.prompter->error(QStringLiteral("KvConfig"), classNotFound().arg(className));
        return;
    }
    if (m_current) {
        if (remember)
            m_stack.pushUnlessOnTop(m_current->className());
        if (m_current->hasState())
            m_current->SaveState();
        // The caller may be a handler of this very page, so it is set aside rather than destroyed.
        m_released.push_back(std::move(m_current));
    }
    m_current = m_registry.create(className, m_context);
    WizardPage &page = *m_current;

    // Unfolding comes first; otherwise the Back settings below could land on the Next button.
    m_buttons.unfold();
    m_buttons.next.isCancel = false;
    SetNextButton(QStringLiteral("&Next"), images::Next);
    EnableNext(true);
    // The Back button is made the plain one again before the page's rules apply.
    m_buttons.back.isCancel = false;
    SetBackButton(QStringLiteral("&Back"), images::Back);
    EnableBack(false);
    m_buttons.next.visible = page.hasNextPage();
    m_buttons.back.visible = !m_stack.isEmpty() || page.hasPrevPage() || page.isExitPage();
    EnableBack(!m_stack.isEmpty());
    // No Next of its own: one button at the Next place that goes back.
    m_buttons.foldBackIntoNext();
    // Called after the defaults and the folding, so that the page's own captions and enabled
    // states win.
    page.SetWizardManager(*this);
    if (page.hasState())
        page.LoadState();
    // The view is made over the page as its entry left it.
    Q_EMIT pageShown(&page);
    Q_EMIT buttonsChanged();
    // One queued release frees all pages waiting by then, so several moves in a row need no second
    // one.
    if (!m_releaseQueued && !m_released.empty()) {
        m_releaseQueued = true;
        QMetaObject::invokeMethod(this, &WizardHost::releasePages, Qt::QueuedConnection);
    }
}

void WizardHost::releasePages()
{
    m_releaseQueued = false;
    m_released.clear();
}

void WizardHost::btnNextClick()
{
    if (m_buttons.nextIsBack()) {
        btnPrevClick();
        return;
    }
    if (m_current && m_current->hasNextPage() && m_buttons.next.enabled)
        m_current->NextPageEvent();
}

void WizardHost::btnPrevClick()
{
    if (!m_current)
        return;
    bool pop = true;
    if (m_current->hasPrevPage())
        m_current->PrevPageEvent(pop);
    // The page's handler may have asked to end the program, as the login page's Cancel does; no
    // navigation may follow.
    if (!m_current || m_closeRequested)
        return;
    if (m_current->isExitPage() && m_stack.isEmpty()) {
        closeProgram();
        return;
    }
    // A marked page has its own entry on top. With Hub below a marked Users page, dropping that
    // entry makes Back lead to Hub and not to Users again.
    if (topNamesCurrent())
        m_stack.dropTop();
    if (!pop || m_stack.isEmpty())
        return;
    // The name is popped before ShowPage() looks at the stack, so the page reached last finds it
    // empty and gets no Back button on the stack's account.
    ShowPage(m_stack.pop(), false);
}

void WizardHost::BackToPage(const QString &className)
{
    m_stack.unwindTo(className);
    ShowPage(className, false);
}

void WizardHost::MarkReturnPoint()
{
    if (!m_current)
        return;
    if (!topNamesCurrent())
        m_stack.pushMark(m_current->className());
}

bool WizardHost::HasReturnPoint() const { return m_stack.hasMark(); }

void WizardHost::ReturnToMark()
{
    // The current page's own mark is dropped first, so that the return goes to an earlier mark.
    if (m_current && m_stack.topIsMarkOf(m_current->className()))
        m_stack.dropTop();
    m_stack.unwindToMark();
    if (m_stack.isEmpty())
        return;
    ShowPage(m_stack.pop(), false);
}

void WizardHost::closeProgram()
{
    // Set before the signal, so that btnPrevClick() sees it when the page's handler returns.
    m_closeRequested = true;
    Q_EMIT closeProgramRequested();
}

} // namespace kv::config
