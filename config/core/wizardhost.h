#pragma once

// The wizard host without its window: the page registry, the page stack with
// its return marks, the state of the two buttons and the deferred release of
// replaced pages. TfrmMainForm (config/widgets) shows what this holds.
//
// Page stack entries are class names compared without regard to case; an
// entry "#" + name is a return mark. The stack holds only pages that are not
// shown; the shown page has its own entry on top only when it is marked.
//
// A replaced page is not freed at once: a page may replace itself from its
// own event handler, so it lives until the host's next queued release.

#include "wizard.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace kv::config {

// Class name -> page factory; names compare without regard to case.
class PageRegistry {
public:
    using Factory = std::function<std::unique_ptr<WizardPage>(const PageContext &)>;
    void add(const QString &className, Factory factory);
    bool contains(const QString &className) const;
    // The spelling the class was registered with; empty when unknown.
    QString canonicalName(const QString &className) const;
    std::unique_ptr<WizardPage> create(const QString &className, const PageContext &context) const;
    QStringList classNames() const;

private:
    QMap<QString, std::pair<QString, Factory>> m_factories;
};

struct ButtonState {
    QString caption;
    int imageIndex = 0;
    bool enabled = true;
    bool visible = true;
    bool isDefault = false;
    bool isCancel = false;
};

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
    const QStringList &pageStack() const { return m_stack; }
    const ButtonState &nextButton() const { return m_next; }
    const ButtonState &backButton() const { return m_back; }
    // True while the Next button stands in for the hidden Back button.
    bool nextHasBackRole() const { return m_nextIsBack; }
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
    static QString stripMark(const QString &entry);
    bool namesCurrent(const QString &entry) const;
    ButtonState &backTarget();

    const PageRegistry &m_registry;
    PageContext m_context;
    QStringList m_stack;
    std::unique_ptr<WizardPage> m_current;
    std::vector<std::unique_ptr<WizardPage>> m_released;
    ButtonState m_next;
    ButtonState m_back;
    bool m_nextIsBack = false;
    bool m_closeRequested = false;
    bool m_releaseQueued = false;
};

} // namespace kv::config
