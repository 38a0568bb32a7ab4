#include "wizardhost.h"

#include <prompter/prompter.h>

#include <QMetaObject>

namespace kv::config {

void PageRegistry::add(const QString &className, Factory factory)
{
    m_factories.insert(className.toUpper(), {className, std::move(factory)});
}

bool PageRegistry::contains(const QString &className) const { return m_factories.contains(className.toUpper()); }

QString PageRegistry::canonicalName(const QString &className) const
{
    auto it = m_factories.constFind(className.toUpper());
    return it == m_factories.constEnd() ? QString() : it->first;
}

std::unique_ptr<WizardPage> PageRegistry::create(const QString &className, const PageContext &context) const
{
    auto it = m_factories.constFind(className.toUpper());
    if (it == m_factories.constEnd())
        return nullptr;
    return it->second(context);
}

QStringList PageRegistry::classNames() const
{
    QStringList names;
    for (const auto &entry : m_factories)
        names << entry.first;
    return names;
}

WizardHost::WizardHost(const PageRegistry &registry, PageContext context, QObject *parent)
    : QObject(parent), m_registry(registry), m_context(context)
{
    m_back.visible = false;
}

WizardHost::~WizardHost()
{
    m_released.clear();
    m_current.reset();
}

QString WizardHost::stripMark(const QString &entry) { return entry.startsWith(QLatin1Char('#')) ? entry.mid(1) : entry; }

bool WizardHost::namesCurrent(const QString &entry) const
{
    return m_current && stripMark(entry).compare(m_current->className(), Qt::CaseInsensitive) == 0;
}

ButtonState &WizardHost::backTarget() { return m_nextIsBack ? m_next : m_back; }

void WizardHost::SetBackButton(const QString &caption, int imageIndex)
{
    ButtonState &b = backTarget();
    b.caption = caption;
    b.imageIndex = imageIndex;
    b.isCancel = imageIndex == images::Cancel;
    Q_EMIT buttonsChanged();
}

void WizardHost::SetNextButton(const QString &caption, int imageIndex)
{
    m_next.caption = caption;
    m_next.imageIndex = imageIndex;
    m_next.isDefault = imageIndex == images::Next || imageIndex == images::Ok;
    Q_EMIT buttonsChanged();
}

void WizardHost::EnableNext(bool enabled)
{
    m_next.enabled = enabled;
    Q_EMIT buttonsChanged();
}

void WizardHost::EnableBack(bool enabled)
{
    backTarget().enabled = enabled;
    Q_EMIT buttonsChanged();
}

void WizardHost::ShowBackButton(bool visible)
{
    m_back.visible = visible;
    Q_EMIT buttonsChanged();
}

void WizardHost::ShowPage(const QString &requested, bool remember)
{
    const QString className = stripMark(requested);
    if (!m_registry.contains(className)) {
        if (m_context.prompter)
            m_context.prompter->error(QStringLiteral("KvConfig"), classNotFound().arg(className));
        return;
    }
    if (m_current) {
        if (remember) {
            const QString top = m_stack.isEmpty() ? QString() : stripMark(m_stack.last());
            if (top.compare(m_current->className(), Qt::CaseInsensitive) != 0)
                m_stack.append(m_current->className());
        }
        if (m_current->hasState())
            m_current->SaveState();
        m_released.push_back(std::move(m_current));
    }
    m_current = m_registry.create(className, m_context);
    WizardPage &page = *m_current;

    m_nextIsBack = false;
    m_next.isCancel = false;
    SetNextButton(QStringLiteral("&Next"), images::Next);
    EnableNext(true);
    // The Back button is made the plain one again before the page's rules apply.
    m_back.isCancel = false;
    SetBackButton(QStringLiteral("&Back"), images::Back);
    EnableBack(false);
    m_next.visible = page.hasNextPage();
    m_back.visible = !m_stack.isEmpty() || page.hasPrevPage() || page.isExitPage();
    EnableBack(!m_stack.isEmpty());
    if (!m_next.visible && m_back.visible) {
        // One button at the Next place that goes back.
        m_nextIsBack = true;
        m_next.caption = m_back.caption;
        m_next.imageIndex = m_back.imageIndex;
        m_next.enabled = m_back.enabled;
        m_next.isDefault = false;
        m_next.visible = true;
        m_back.visible = false;
    }
    page.SetWizardManager(*this);
    if (page.hasState())
        page.LoadState();
    // The view is made over the page as its entry left it.
    Q_EMIT pageShown(&page);
    Q_EMIT buttonsChanged();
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
    if (m_nextIsBack) {
        btnPrevClick();
        return;
    }
    if (m_current && m_current->hasNextPage() && m_next.enabled)
        m_current->NextPageEvent();
}

void WizardHost::btnPrevClick()
{
    if (!m_current)
        return;
    bool pop = true;
    if (m_current->hasPrevPage())
        m_current->PrevPageEvent(pop);
    if (!m_current || m_closeRequested)
        return;
    if (m_current->isExitPage() && m_stack.isEmpty()) {
        closeProgram();
        return;
    }
    if (!m_stack.isEmpty() && namesCurrent(m_stack.last()))
        m_stack.removeLast();
    if (!pop || m_stack.isEmpty())
        return;
    const QString target = m_stack.takeLast();
    ShowPage(target, false);
}

void WizardHost::BackToPage(const QString &className)
{
    while (!m_stack.isEmpty()) {
        const QString top = m_stack.last();
        if (stripMark(top).compare(className, Qt::CaseInsensitive) == 0) {
            if (!top.startsWith(QLatin1Char('#')))
                m_stack.removeLast();
            break;
        }
        m_stack.removeLast();
    }
    ShowPage(className, false);
}

void WizardHost::MarkReturnPoint()
{
    if (!m_current)
        return;
    if (m_stack.isEmpty() || !namesCurrent(m_stack.last()))
        m_stack.append(QLatin1Char('#') + m_current->className());
}

bool WizardHost::HasReturnPoint() const
{
    for (const QString &entry : m_stack)
        if (entry.startsWith(QLatin1Char('#')))
            return true;
    return false;
}

void WizardHost::ReturnToMark()
{
    if (!m_stack.isEmpty() && m_current &&
        m_stack.last().compare(QLatin1Char('#') + m_current->className(), Qt::CaseInsensitive) == 0)
        m_stack.removeLast();
    while (m_stack.size() >= 2 && !m_stack.last().startsWith(QLatin1Char('#')))
        m_stack.removeLast();
    if (m_stack.isEmpty())
        return;
    ShowPage(m_stack.takeLast(), false);
}

void WizardHost::closeProgram()
{
    m_closeRequested = true;
    Q_EMIT closeProgramRequested();
}

} // namespace kv::config
