#pragma once

// TAlarmDialog: the alerts window that the main window's alert pane opens. A
// thin window over AlarmPages: a title, a text, and Previous and Next when
// more than one alert is set.

#include <client/shell/start/alerts.h>

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;

namespace kv::client {

class TAlarmDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAlarmDialog(QWidget *parent = nullptr);

    QLabel *lblTitle = nullptr;
    QLabel *lblText = nullptr;
    QPushButton *btnPrevious = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnOK = nullptr;

    // Shows the pages of the set flags modally; nothing with no flag set.
    void ShowAlerts(int Flags);
    // The pages without showing the window (ShowAlerts runs this first).
    void preparePages(int Flags);
    const AlarmPages &pages() const { return *m_pages; }

public Q_SLOTS:
    void btnPreviousClick();
    void btnNextClick();

private:
    void showPage();
    std::unique_ptr<AlarmPages> m_pages;
};

} // namespace kv::client
