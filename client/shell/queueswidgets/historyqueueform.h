#pragma once

// TfrmMainQueueHistory: the finished inquiries, docked into the "History"
// tab. A thin window over queues::HistoryQueuePage: Display box, date range,
// quick filter, notes memos, grid and popup.

#include <queues/historyqueue.h>

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace kv::gridwidgets {
class TGridView;
}

namespace kv::queueswidgets {

class TfrmMainQueueHistory : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMainQueueHistory(queues::HistoryQueueContext context, QWidget *parent = nullptr);
    ~TfrmMainQueueHistory() override;

    queues::HistoryQueuePage &page() { return *m_page; }
    int SelectedInquiryId() const { return m_page->SelectedInquiryId(); }
    void activatePage() { actRefreshViewExecute(); }
    bool hasFocusedRow() const { return m_page->SelectedInquiryId() != -1; }
    // The main window shows the current queue's Display choice here first.
    void selectDisplay(const QString &name);

    QComboBox *rzcbxHistUser = nullptr;
    QDateEdit *dteFromDate = nullptr;
    QDateEdit *dteToDate = nullptr;
    QPushButton *rzbtnRefresh = nullptr;
    QComboBox *rzcbxFieldCaptions = nullptr;
    QComboBox *rzcbxFilterKind = nullptr;
    QLineEdit *rzedtFilter = nullptr;
    QPlainTextEdit *HistOrigProbMemo = nullptr;
    QPlainTextEdit *HistResNotesMemo = nullptr;
    gridwidgets::TGridView *vstHistory = nullptr;
    QMenu *pop_HistoryInquiries = nullptr;
    QAction *actRefreshView = nullptr;

    QAction *menuItem(const QString &objectName) const;

public Q_SLOTS:
    void actRefreshViewExecute();
    void actApplyFilterExecute();
    void pop_HistoryInquiriesPopup();
    void OrvWinDecHistoryFocusChanged();
    void ReLinkContact1Click();

private:
    void guarded(const std::function<void()> &body);
    void showNotes();

    std::unique_ptr<queues::HistoryQueuePage> m_page;
    prompt::Prompter *m_prompter;
    bool m_loading = false;
};

} // namespace kv::queueswidgets
