#pragma once

// KvDbUtil's host window: one page at a time in the page panel, Next, Back
// and Help. Pages are made by name; the page shown before the current one
// stays alive until the next change (a page may change the page from inside
// its own handler).

#include "dbutilpages.h"
#include "wizardstack.h"

#include <pages/pagebuttons.h>

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kv::launch {
class Launcher;
}

namespace kv::dbutil {

class TMainForm : public QWidget, public IWizardManager {
    Q_OBJECT
public:
    TMainForm(PageContext context, launch::Launcher *launcher, QWidget *parent = nullptr);

    void EnableNext(bool enabled) override;
    void EnableBack(bool enabled) override;
    void SetNextButton(const QString &caption, int imageIndex) override;
    void ShowPage(const QString &pageName, bool markAsReturn, bool remember) override;

    QWidget *currentPage() const { return m_current; }
    const WizardStack &stack() const { return m_stack; }
    const pages::PageButtons &buttons() const { return m_buttons; }
    QPushButton *btnNext = nullptr;
    QPushButton *btnPrev = nullptr;
    QPushButton *btnHelp = nullptr;

public Q_SLOTS:
    void btnNextClick();
    void btnPrevClick();
    void btnHelpClick();

private:
    void updateButtons();

    PageContext m_context;
    launch::Launcher *m_launcher;
    PageFactories m_pages = dbutilPages();
    WizardStack m_stack;
    pages::PageButtons m_buttons;
    QVBoxLayout *m_panel = nullptr;
    QPointer<QWidget> m_current;
    QPointer<QWidget> m_last;
};

} // namespace kv::dbutil
