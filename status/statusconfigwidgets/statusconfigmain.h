#pragma once

#include "framemanager.h"
#include "wizardframes.h"

#include <pages/pagebuttons.h>

#include <QWidget>

class QLabel;
class QPushButton;
class QMenu;
class QStackedWidget;

namespace kv::status {

class TQualifyEditors;

// The wizard's main window ("Configuration Utility"): a header with the
// page's caption, the page area of the frame manager, and Back, Next,
// Cancel and Goto. Nothing is written before Save & Close, Execute Now or
// a Yes to the question on closing.
class TMain : public QWidget, public IWizardManager {
    Q_OBJECT
public:
    TMain(TQualifyEditors &editors, prompt::Prompter &prompter, launch::Launcher &launcher, const QString &programDir,
          QWidget *parent = nullptr);
    ~TMain() override;

    void ShowWizardPage(int index);
    int currentPage() const { return m_curPage; }
    TWizardFrame *currentFrame() const;

    void UpdateWizardControls() override;
    void RestartWizard() override;
    void SaveAndExit() override;
    void SetActiveControl(QWidget *control) override;

    void btnNextClick();
    void btnBackClick();
    // Cancel: asks about unsaved changes (not on the login page); false when
    // the window stays open.
    bool cancelClick();

    QPushButton *backButton() const { return m_back; }
    QPushButton *nextButton() const { return m_next; }
    QLabel *header() const { return m_header; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TQualifyEditors &m_editors;
    prompt::Prompter &m_prompter;
    TFrameManager m_frames;
    pages::PageButtons m_buttons;
    QStackedWidget *m_container;
    QLabel *m_header;
    QPushButton *m_back;
    QPushButton *m_next;
    QPushButton *m_goto;
    QMenu *m_gotoMenu;
    int m_curPage = 0;
    bool m_closing = false;
};

} // namespace kv::status
