#pragma once

// The wizard host without its window: the page registry, the page stack with
// its return marks, the state of the two buttons and the deferred release of
// replaced pages. TfrmMainForm (config/widgets) shows what this holds.
//
// The stack is the shared page history (platform/pages): class names compared
// without regard to case, "#" + name a return mark. It holds only pages that
// are not shown; the shown page has its own entry on top only when it is
// marked.
//
// A replaced page is not freed at once: a page may replace itself from its
// own event handler, so it lives until the host's next queued release.

#include "wizard.h"

#include <pages/pagebuttons.h>
#include <pages/pagehistory.h>

#include <QStringList>

#include <memory>
#include <vector>

namespace kv::config {

using ButtonState = kv::pages::PageButton;

class WizardHost : public QObject, public WizardManager {
    Q_OBJECT
public:
    WizardHost(const PageRegistry &registry, PageContext context, QObject *parent = nullptr);
    ~WizardHost() override;

    // WizardManager
    void SetBackButton(const QString &caption, int imageIndex) override;
    void ShowPage(const QString &className, bool remember) override;
    void SetNextButton(const QString &caption, int imageIndex) override;
    void EnableNext(bool enabled) override;
    void EnableBack(bool enabled) override;
    void ShowBackButton(bool visible) override;
    void BackToPage(const QString &className) override;
    void MarkReturnPoint() override;
    bool HasReturnPoint() const override;
    void ReturnToMark() override;
    void closeProgram() override;

    // The two buttons' clicks.
    void btnNextClick();
    void btnPrevClick();

    WizardPage *currentPage() const { return m_current.get(); }
    QString currentClassName() const { return m_current ? m_current->className() : QString(); }
    const QStringList &pageStack() const { return m_stack.entries(); }
    const ButtonState &nextButton() const { return m_buttons.next; }
    const ButtonState &backButton() const { return m_buttons.back; }
    const kv::pages::PageButtons &buttons() const { return m_buttons; }
    // True while the Next button stands in for the hidden Back button.
    bool nextHasBackRole() const { return m_buttons.nextIsBack(); }
    int pagesAwaitingRelease() const { return int(m_released.size()); }
    bool closeRequested() const { return m_closeRequested; }

    // Frees the replaced pages (also queued after every ShowPage).
    void releasePages();

    static QString classNotFound() { return QStringLiteral("Class %1 not found"); }

Q_SIGNALS:
    void pageShown(kv::config::WizardPage *page);
    void buttonsChanged();
    void closeProgramRequested();

private:
    bool topNamesCurrent() const;

    const PageRegistry &m_registry;
    PageContext m_context;
    kv::pages::PageHistory m_stack;
    std::unique_ptr<WizardPage> m_current;
    std::vector<std::unique_ptr<WizardPage>> m_released;
    kv::pages::PageButtons m_buttons;
    bool m_closeRequested = false;
    bool m_releaseQueued = false;
};

} // namespace kv::config
