#pragma once

// KvMigrate's wizard window (TForm1) and its pages. The host shows one page
// at a time; pages are made by class name; a stack of class names serves
// Back. The move pages run their steps from a timer and cannot be left while
// they work (their buttons stay disabled).

#include "migration.h"

#include <pages/pagebuttons.h>
#include <pages/pagefactories.h>
#include <pages/pagehistory.h>

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace kv::prompt {
class Prompter;
}

namespace kv::migrate {

class IWizardManager {
public:
    virtual ~IWizardManager() = default;
    virtual void NavigateToPage(const QString &className, bool pushToStack) = 0;
    virtual void PopStackToPage(const QString &className) = 0;
    virtual void SetNextEnabled(bool enabled) = 0;
    virtual void SetNextType(int type) = 0;
    virtual void SetPrevEnabled(bool enabled) = 0;
    virtual void SetPrevType(int type) = 0;
    virtual void SetBanner(bool show, const QString &caption, const QString &comment) = 0;
};
class IWizardPage {
public:
    virtual ~IWizardPage() = default;
    virtual void SetWizardManager(IWizardManager *manager) = 0;
};
class IWizardNextPage {
public:
    virtual ~IWizardNextPage() = default;
    virtual void NextPageEvent() = 0;
};
class IWizardPrevPage {
public:
    virtual ~IWizardPrevPage() = default;
    virtual void PrevPageEvent(bool &popPageStack) = 0;
};

// What the pages share.
struct WizardContext {
    TData *data = nullptr;
    prompt::Prompter *prompter = nullptr;
    int options = 0;         // MoveOption bits chosen on the options page
    int stepDelay = 200;     // ms before a move page starts (tests: 0)
    int stepPause = 50;      // ms between steps
    QString computer;        // for the "Moved" value
    QString user;
};

// A round indicator: silver waiting, yellow working, lime done, red failed, gray skipped.
class TIndicator : public QWidget {
    Q_OBJECT
public:
    enum State { Waiting, Working, Done, Failed, Skipped };
    TIndicator(const QString &caption, QWidget *parent = nullptr);
    void setState(State state);
    State state() const { return m_state; }

private:
    QLabel *m_lamp = nullptr;
    State m_state = Waiting;
};

// The pages by class name; an unknown name makes nullptr.
using MigratePages = pages::PageFactories<QWidget *, WizardContext &>;
MigratePages migratePages();
QWidget *createMigratePage(const QString &className, WizardContext &context);

class TForm1 : public QWidget, public IWizardManager {
    Q_OBJECT
public:
    TForm1(WizardContext context, QWidget *parent = nullptr);

    void NavigateToPage(const QString &className, bool pushToStack) override;
    void PopStackToPage(const QString &className) override;
    void SetNextEnabled(bool enabled) override;
    void SetNextType(int type) override;
    void SetPrevEnabled(bool enabled) override;
    void SetPrevType(int type) override;
    void SetBanner(bool show, const QString &caption, const QString &comment) override;

    QWidget *currentPage() const { return m_current; }
    QString currentClass() const;
    const QStringList &pageStack() const { return m_stack.entries(); }
    const pages::PageButtons &buttons() const { return m_buttons; }
    WizardContext &context() { return m_context; }
    QPushButton *btnNext = nullptr;
    QPushButton *btnPrev = nullptr;
    QLabel *bannerCaption = nullptr;

public Q_SLOTS:
    void btnNextClick();
    void btnPrevClick();

private:
    void updateButtons();

    WizardContext m_context;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerComment = nullptr;
    QVBoxLayout *m_embed = nullptr;
    QWidget *m_current = nullptr;
    pages::PageHistory m_stack;
    pages::PageButtons m_buttons;
    pages::PageFactories<QWidget *, WizardContext &> m_pages = migratePages();
};

class TWelcomeForm : public QWidget, public IWizardPage, public IWizardNextPage, public IWizardPrevPage {
    Q_OBJECT
public:
    explicit TWelcomeForm(WizardContext &context);
    void SetWizardManager(IWizardManager *manager) override;
    void NextPageEvent() override;
    void PrevPageEvent(bool &popPageStack) override;

private:
    IWizardManager *m_manager = nullptr;
};

class TAnalyzeForm : public QWidget, public IWizardPage, public IWizardNextPage, public IWizardPrevPage {
    Q_OBJECT
public:
    explicit TAnalyzeForm(WizardContext &context);
    void SetWizardManager(IWizardManager *manager) override;
    void NextPageEvent() override {}
    void PrevPageEvent(bool &popPageStack) override;
    QProgressBar *progress = nullptr;
    QLabel *status = nullptr;

private:
    void analyze();
    WizardContext &m_context;
    IWizardManager *m_manager = nullptr;
    bool m_working = false;
};

class TSelectOptions : public QWidget, public IWizardPage, public IWizardNextPage {
    Q_OBJECT
public:
    explicit TSelectOptions(WizardContext &context);
    void SetWizardManager(IWizardManager *manager) override;
    void NextPageEvent() override;
    QCheckBox *cbDatabase = nullptr;
    QCheckBox *cbLinks = nullptr;
    QCheckBox *cbEmail = nullptr;

private:
    void update();
    WizardContext &m_context;
    IWizardManager *m_manager = nullptr;
};

// The pages that move: each runs its steps once, then goes on.
class TMovePage : public QWidget, public IWizardPage {
    Q_OBJECT
public:
    explicit TMovePage(WizardContext &context);
    void SetWizardManager(IWizardManager *manager) override;
    QList<TIndicator *> indicators;
    QLabel *status = nullptr;
    QProgressBar *progress = nullptr;

protected:
    virtual void run() = 0;
    // Shows the error; the page stays (the buttons stay disabled but for Exit).
    void fail(TIndicator *indicator, const QString &message);
    void pause();
    void goOn(int after);
    WizardContext &m_context;
    IWizardManager *m_manager = nullptr;
};

class TMoveDatabase : public TMovePage {
    Q_OBJECT
public:
    explicit TMoveDatabase(WizardContext &context);

protected:
    void run() override;
};

class TMoveLinks : public TMovePage {
    Q_OBJECT
public:
    explicit TMoveLinks(WizardContext &context);

protected:
    void run() override;
};

class TMoveEmail : public TMovePage {
    Q_OBJECT
public:
    explicit TMoveEmail(WizardContext &context);
    void SetWizardManager(IWizardManager *manager) override;

protected:
    void run() override;
};

class TFinishedWizard : public QWidget, public IWizardPage, public IWizardNextPage {
    Q_OBJECT
public:
    explicit TFinishedWizard(WizardContext &context);
    ~TFinishedWizard() override;
    void SetWizardManager(IWizardManager *manager) override;
    void NextPageEvent() override;
    QCheckBox *cbRemove = nullptr;

private:
    WizardContext &m_context;
};

} // namespace kv::migrate
