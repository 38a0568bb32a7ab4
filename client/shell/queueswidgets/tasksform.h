/*
 * Gives the tab a widget that keeps its page logic in an owned queues::TasksQueuePage and exposes
 * its child controls as public pointers. Outside code reaches the logic through page(), while
 * activatePage() leads into the RefreshPage() slot, so both take the same path.
 */
#pragma once

// TFrmMainTasks: the tasks page, docked into the "Tasks" tab. A thin window
// over queues::TasksQueuePage: Pending / Completed, the completed-range
// panel, the Display box, the grid, the task notes and the popup.

#include <queues/tasksqueue.h>

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace kv::gridwidgets {
class TGridView;
}

namespace kv::queueswidgets {

class TFrmMainTasks : public QWidget {
    Q_OBJECT
public:
    explicit TFrmMainTasks(queues::TasksQueueContext context, QWidget *parent = nullptr);
    ~TFrmMainTasks() override;

    // Dereferences m_page unchecked, so it may be called only while the form holds a page.
    queues::TasksQueuePage &page() { return *m_page; }
    void activatePage() { RefreshPage(); }
    // Only a positive id counts as a focused row; 0 or below means none.
    bool hasFocusedRow() const { return m_page->SelectedTaskId() > 0; }

    // The control pointers start as null and must not be used before they are assigned.
    QRadioButton *rbPendingTasks = nullptr;
    QRadioButton *rbCompletedTasks = nullptr;
    QWidget *pnlCompletedFilter = nullptr;
    QComboBox *clDateOption = nullptr;
    QDateEdit *edStartDate = nullptr;
    QDateEdit *edEndDate = nullptr;
    QCheckBox *cbPendingTasks = nullptr;
    QComboBox *cboInqDisplay = nullptr;
    QPushButton *btn_Refresh = nullptr;
    QPushButton *btnNewTask = nullptr;
    QGroupBox *grpNotes = nullptr;
    QPlainTextEdit *RzMemo1 = nullptr;
    gridwidgets::TGridView *vstTasks = nullptr;
    QMenu *PopupMenu1 = nullptr;

    QAction *menuItem(const QString &objectName) const;

public Q_SLOTS:
    void RefreshPage();
    void btn_RefreshClick();
    void PopupMenu1Popup();
    void vstTasksFocusChanged();

private:
    void guarded(const std::function<void()> &body);

    std::unique_ptr<queues::TasksQueuePage> m_page;
    prompt::Prompter *m_prompter;
    bool m_loading = false;
};

} // namespace kv::queueswidgets
