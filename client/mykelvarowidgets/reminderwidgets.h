#pragma once

// The reminder windows: the dashboard card, the edit dialog and the list
// dialog "My Reminders", over RemindersData.

#include <client/mykelvaro/reminders.h>

#include <QDialog>
#include <QFrame>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimeEdit;
class QToolButton;

namespace kv::prompt {
class Prompter;
}

namespace kv::mykelvaro {

class RemindersModel;

// The 32 icon choices (28 x 28) and the 7 colour swatches.
QIcon reminderIcon(int index);
QIcon reminderSwatch(int style);

class TMyKelvaroCenterReminderFrame : public QFrame {
    Q_OBJECT
public:
    explicit TMyKelvaroCenterReminderFrame(QWidget *parent = nullptr);
    void SetReminder(const QString &title, const QString &body, const QColor &border, const QColor &fill, int iconIndex, int reminderId);
    void SetAlarm(const QDateTime &alarmTime, const QDateTime &now);
    int ReminderId = -1;

    QLabel *lblTitle = nullptr;
    QLabel *lblBody = nullptr;
    QLabel *imgAlarm = nullptr;
    QLabel *lblAlarmCaption = nullptr;
    QLabel *lblAlarm = nullptr;
    QToolButton *btnEdit = nullptr;

Q_SIGNALS:
    void editRequested(int reminderId);

private:
    QLabel *m_icon = nullptr;
    QFrame *m_panel = nullptr;
};

class TEditReminderDlg : public QDialog {
    Q_OBJECT
public:
    TEditReminderDlg(RemindersData &data, int usersId, prompt::Prompter &prompter, QWidget *parent = nullptr);

    // Shown modally; true when the reminder was saved or deleted.
    bool NewReminder();
    bool EditReminder(int id);
    // Without showing: fill for a new or stored reminder (false: gone).
    void prepareNew();
    bool prepareEdit(int id);
    // What OK and "Delete" do; true when stored or deleted.
    bool save();
    bool deleteCurrent();

    QLineEdit *edSubject = nullptr;
    QComboBox *cbIcon = nullptr;
    QComboBox *cbColor = nullptr;
    QCheckBox *cbShowOn = nullptr;
    QDateEdit *edShowOn = nullptr;
    QCheckBox *cbUseAlarm = nullptr;
    QDateEdit *edAlarmDate = nullptr;
    QTimeEdit *edAlarmTime = nullptr;
    QPlainTextEdit *memNotes = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnDelete = nullptr;

private Q_SLOTS:
    void edSubjectChange();
    void cbShowOnClick();
    void cbUseAlarmClick();
    void RzDialogButtons1ClickHelp();

private:
    bool ShowEditor();

    RemindersData &m_data;
    int m_usersId;
    prompt::Prompter &m_prompter;
    Reminder m_reminder;
    bool m_deleted = false;
};

class TRemindersListDlg : public QDialog {
    Q_OBJECT
public:
    TRemindersListDlg(RemindersData &data, int usersId, prompt::Prompter &prompter, QWidget *parent = nullptr);
    void load();
    int selectedId() const;
    QTableView *vstReminders = nullptr;
    QPushButton *btnNew = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnDelete = nullptr;

private Q_SLOTS:
    void vstRemindersFocusChanged();
    void btnNewClick();
    void btnEditClick();
    void BtnDeleteClick();

private:
    RemindersModel *m_model = nullptr;
    RemindersData &m_data;
    int m_usersId;
    prompt::Prompter &m_prompter;
};

} // namespace kv::mykelvaro
