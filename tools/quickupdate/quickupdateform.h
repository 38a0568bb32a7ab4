#pragma once

#include <QDialog>
#include <QUrl>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextBrowser;

namespace kv::launch {
class Launcher;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::quickupdate {

class Downloader;
class QuickUpdate;

// The quick update wizard, "Quenlix Kelvaro 5.0 - Quick Update": pages without
// tabs (welcome, getting the list, updating, nothing to do, done) with
// "Cancel" (later "Finish") and "&Next". There is no way back.
class TForm1 : public QDialog {
    Q_OBJECT
public:
    struct Pages {
        QUrl supportPage;
        QUrl downloadPage;
    };
    TForm1(QuickUpdate &update, Downloader &downloader, prompt::Prompter &prompter, launch::Launcher &launcher,
           Pages pages, QWidget *parent = nullptr);
    ~TForm1() override;

    QString currentPage() const;
    QPushButton *nextButton() const { return m_next; }
    QPushButton *cancelButton() const { return m_cancel; }
    QTextBrowser *summaryView() const { return m_summary; }
    // Delay before the work of the list and update pages starts (200 ms; tests use 0).
    void setStartDelay(int ms) { m_delay = ms; }

public Q_SLOTS:
    void btnNextClick();
    void btnCancelClick();
    void tsGetControlShow();
    void tsConfirmUpdateShow();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showPage(const QString &name);
    void finishButtons();

    QuickUpdate &m_update;
    Downloader &m_downloader;
    prompt::Prompter &m_prompter;
    launch::Launcher &m_launcher;
    Pages m_links;
    QStackedWidget *m_pages = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_file = nullptr;
    QProgressBar *m_inspectProgress = nullptr;
    QProgressBar *m_fileProgress = nullptr;
    QProgressBar *m_totalProgress = nullptr;
    QTextBrowser *m_summary = nullptr;
    QTextBrowser *m_noUpdate = nullptr;
    bool m_cancelled = false;
    int m_delay = 200;
};

} // namespace kv::quickupdate
