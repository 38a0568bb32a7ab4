#pragma once

// The wizard protocol of the configuration utility. The host shows one page
// at a time; pages talk to it only through WizardManager and navigate by
// class name, never by reference to another page. Values pages hand on travel
// through the data module's session values.
//
// A page here is the page's model (no widgets): its state, rules and data
// access. The window shows it through a view made for its class name
// (config/widgets). A page declares which parts of the protocol it takes
// part in by overriding the has...() questions.

#include <pages/pagefactories.h>

#include <QObject>
#include <QString>

#include <memory>

namespace kv::prompt {
class Prompter;
}

namespace kv::config {

class TKelvaroData;
class WizardPage;

// The host's buttons' image indexes the pages ask for.
namespace images {
constexpr int Next = 0;
constexpr int Back = 1;
constexpr int Finish = 2;
constexpr int Cancel = 4;
constexpr int Exit = 5;
constexpr int Main = 6;
constexpr int Save = 7;
constexpr int Ok = 8;
} // namespace images

// iWizardManager: what a page may ask of the host.
class WizardManager {
public:
    virtual ~WizardManager() = default;
    virtual void SetBackButton(const QString &caption, int imageIndex) = 0;
    // Replaces the current page by a page of that class (found without regard
    // to case); Remember pushes the current page onto the page stack. An
    // unknown class is reported ("Class %s not found") and changes nothing.
    virtual void ShowPage(const QString &className, bool remember) = 0;
    virtual void SetNextButton(const QString &caption, int imageIndex) = 0;
    virtual void EnableNext(bool enabled) = 0;
    virtual void EnableBack(bool enabled) = 0;
    virtual void ShowBackButton(bool visible) = 0;
    virtual void BackToPage(const QString &className) = 0;
    virtual void MarkReturnPoint() = 0;
    virtual bool HasReturnPoint() const = 0;
    virtual void ReturnToMark() = 0;
    // Ends the program (the hub's Exit, the login page's Cancel).
    virtual void closeProgram() = 0;
};

// What every page is made with.
struct PageContext {
    TKelvaroData *data = nullptr;
    prompt::Prompter *prompter = nullptr;
};

class WizardPage : public QObject {
    Q_OBJECT
public:
    WizardPage(QString className, PageContext context) : m_className(std::move(className)), m_context(context) {}

    // The registered class name ("TEntryMenuForm").
    const QString &className() const { return m_className; }

    // iWizardNextPage, iWizardPrevPage, iWizardExitPage, iWizardState.
    virtual bool hasNextPage() const { return false; }
    virtual bool hasPrevPage() const { return false; }
    virtual bool isExitPage() const { return false; }
    virtual bool hasState() const { return false; }

    // iWizardPage: called once after the page is shown; keep the manager and
    // set the buttons.
    virtual void SetWizardManager(WizardManager &manager) { m_manager = &manager; }
    virtual void NextPageEvent() {}
    virtual void PrevPageEvent(bool &popPageStack) {}
    virtual void LoadState() {}
    virtual void SaveState() {}
    // iWizardHelp: the named destination in the administrator manual; empty: none.
    virtual QString helpTopic() const { return {}; }

    // Page captions shown in the page's header ("  Administrative Login").
    virtual QString title() const { return {}; }

Q_SIGNALS:
    // The page's state changed; its view refreshes.
    void changed();

protected:
    WizardManager &manager() const { return *m_manager; }
    bool hasManager() const { return m_manager != nullptr; }
    TKelvaroData &data() const { return *m_context.data; }
    prompt::Prompter &prompter() const { return *m_context.prompter; }
    const PageContext &context() const { return m_context; }

private:
    QString m_className;
    PageContext m_context;
    WizardManager *m_manager = nullptr;
};

// Class name -> page factory; names compare without regard to case.
using PageRegistry = kv::pages::PageFactories<std::unique_ptr<WizardPage>, const PageContext &>;

} // namespace kv::config
