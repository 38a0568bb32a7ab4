#pragma once

// The wizard window of KvReportImport over ReportImporter: welcome (the
// archive's name), confirmation (the reports to install and the replace
// option), progress, finished.

#include "archivemodels.h"
#include "reportimport.h"

#include <pages/pagebuttons.h>
#include <pages/pagehistory.h>

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QStringListModel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace kv::prompt {
class Prompter;
}

namespace kv::reportarchive {

class TfrmReportImport : public QWidget {
    Q_OBJECT
public:
    enum Page { Welcome, Confirm, Progress, Finished };

    TfrmReportImport(ReportImporter &importer, prompt::Prompter &prompter, QWidget *parent = nullptr);

    // The command line: loads a named archive at once ("A": installs and closes).
    void applySwitches(const ImportSwitches &switches);
    // The pauses before and after the installation (300 ms and 1 s).
    void setDelays(int beforeMs, int afterMs)
    {
        m_before = beforeMs;
        m_after = afterMs;
    }

    int page() const;
    // The pages Back returns through, by name ("Welcome", "Confirm", ...).
    const pages::PageHistory &history() const { return m_history; }
    static QStringList pageNames();
    QLineEdit *fileEdit() const { return m_file; }
    QListView *reportList() const { return m_list; }
    QCheckBox *replaceBox() const { return m_replace; }
    QListView *resultList() const { return m_results; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *backButton() const { return m_back; }
    const pages::PageButtons &buttons() const { return m_buttons; }

public Q_SLOTS:
    void btnNextClick();
    void btnBackClick();
    void btnBrowseClick();

private:
    // Goes forward, remembering the page left.
    void goOn(Page page);
    void showPage(Page page);
    void loadArchive();
    void install();

    ReportImporter &m_importer;
    prompt::Prompter &m_prompter;
    pages::PageButtons m_buttons;
    pages::PageHistory m_history;
    bool m_automatic = false;
    int m_before = 300;
    int m_after = 1000;
    QStackedWidget *m_pages = nullptr;
    QLineEdit *m_file = nullptr;
    QListView *m_list = nullptr;
    ImportListModel *m_listModel = nullptr;
    QCheckBox *m_replace = nullptr;
    QLabel *m_processing = nullptr;
    QProgressBar *m_progress = nullptr;
    QListView *m_results = nullptr;
    QStringListModel *m_resultModel = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_back = nullptr;
};

} // namespace kv::reportarchive
