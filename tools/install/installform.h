/*
 * Declares the installation window, whose buttons are wired to public slots that can also be
 * called directly. The accessors give out the current page name and the widgets, so the window can
 * be driven and read from outside.
 */
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTextBrowser;

namespace kv::launch {
class Launcher;
}

namespace kv::install {

class InstallWrapper;

// "Quenlix Kelvaro 5.0 Installation": four pages without tabs (start, the
// quick-start guide, the upgrade instructions, the installation method).
class TForm1 : public QDialog {
    Q_OBJECT
public:
    // Bare mail addresses; the constructor adds the "mailto:" itself.
    struct Contacts {
        QString salesAddress;
        QString supportAddress;
    };
    TForm1(InstallWrapper &wrapper, launch::Launcher &launcher, Contacts contacts, QWidget *parent = nullptr);

    QString currentPage() const;
    QPushButton *button(const QString &name) const;
    QRadioButton *option(int index) const;
    QCheckBox *readCheck() const { return m_read; }
    QTextBrowser *guideView() const { return m_guide; }

public Q_SLOTS:
    void btnServerInstallClick();
    void btnAdminGuideClick();
    void btnQuickStartClick();
    void btnQuickStartPdfClick();
    void btnQuickStartRtfClick();
    void lblBackClick();
    void btnUpgradePdfClick();
    void chkReadClick();
    void btnUpgradeNextClick();
    void btnCancelClick();
    void rbOptionClick();
    void btnMethodNextClick();

private:
    void showPage(const QString &name);
    // `mode` is an InstallMode cast to int, since this header does not include the one that
    // defines the enum.
    void runInstallation(int mode);

    // Neither this nor the launcher is owned; both must outlive the window.
    InstallWrapper &m_wrapper;
    launch::Launcher &m_launcher;
    // This and the widgets below belong to their Qt parents and are not deleted here.
    QStackedWidget *m_pages = nullptr;
    QTextBrowser *m_guide = nullptr;
    QTextBrowser *m_upgrade = nullptr;
    QCheckBox *m_read = nullptr;
    // In page order: 0 new, 1 from 4.x, 2 from 5.x. btnMethodNextClick() relies on it.
    QList<QRadioButton *> m_options;
};

} // namespace kv::install
