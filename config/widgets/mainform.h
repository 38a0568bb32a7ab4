#pragma once

// TfrmMainForm: the configuration utility's one window. It shows the wizard
// host's current page through the view made for its class name and the
// host's two buttons; everything else is the host's (config/core).

#include "pageviews.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kv::launch {
class Launcher;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::config {

class WizardHost;
class WizardPage;

class TfrmMainForm : public QWidget {
    Q_OBJECT
public:
    // `launcher` opens the administrator manual; may be null (no Help).
    TfrmMainForm(WizardHost &host, const QString &serverDir, launch::Launcher *launcher, QWidget *parent = nullptr);

    // Where a failed Help is reported; may stay unset.
    void setPrompter(prompt::Prompter *prompter) { m_prompter = prompter; }
    QWidget *pageView() const { return m_view; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *backButton() const { return m_back; }
    // Views of pages built outside this folder, by page class name.
    void registerPageView(const QString &className, PageViewFactory factory) { m_views.add(className, std::move(factory)); }

    static QString manualPath() { return QStringLiteral("documentation/kvAdmin40.pdf"); }

public Q_SLOTS:
    void btnNextClick();
    void btnPrevClick();
    void btnHelpClick();

protected:
    // The title bar's close box is off; the window closes only when the
    // program ends through a page (the hub's Exit, the login's Cancel).
    void closeEvent(QCloseEvent *event) override;

private:
    void escapePressed();
    void showPage(kv::config::WizardPage *page);
    void updateButtons();

    WizardHost &m_host;
    PageViews m_views;
    QString m_serverDir;
    launch::Launcher *m_launcher;
    prompt::Prompter *m_prompter = nullptr;
    QWidget *m_panel = nullptr;
    QVBoxLayout *m_panelLayout = nullptr;
    QWidget *m_view = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_help = nullptr;
    QLabel *m_version = nullptr;
};

} // namespace kv::config
