#pragma once

// The patcher's window "Database Update": a thin view of PatchController.

#include "markedlinesmodel.h"
#include "patchcontroller.h"

#include <QWidget>

class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace kv::dbpatch {

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(PatchController &controller, QWidget *parent = nullptr);

public Q_SLOTS:
    void btnExecuteClick();
    void btnCancelClick();
    void btnFinishClick();
    // The private messages that start a run once the window is shown.
    void wmAutoRun();
    void wmGenerate();

private:
    void refresh();

    PatchController &m_controller;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_welcome = nullptr;
    QLabel *m_examiningHeader = nullptr;
    QProgressBar *m_progress = nullptr;
    QListView *m_steps = nullptr;
    MarkedLinesModel *m_stepModel = nullptr;
    QLabel *m_patchHeader = nullptr;
    QListView *m_patchList = nullptr;
    MarkedLinesModel *m_patchModel = nullptr;
    QPushButton *m_finish = nullptr;
    QLabel *m_notNeeded = nullptr;
};

} // namespace kv::dbpatch
