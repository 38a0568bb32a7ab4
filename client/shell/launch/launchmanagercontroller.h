#pragma once

// The launch-item manager's state and rules ("Organize Launch Pad",
// Tfrm_LaunchManager) and those of its properties dialog
// (Tfrm_LaunchItemProperties), without widgets: the rows of LAUNCH, the
// selection and what it enables, new, dropped, edited and deleted items, and
// launching through the launcher. A saved item writes only its own row.

#include <launcher/launcher.h>
#include <prompter/prompter.h>

#include <core/result.h>

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kv::db {
class Connection;
}

namespace kv::launchpad {

struct LaunchRow {
    int id = 0; // 0 for a row not saved yet
    QDateTime created;
    QString description;
    QString file;
    QString parameters;
    QString createdBy;
    bool inquiryItem = false; // TEMPID = 1
};

// The properties dialog's rules.
class LaunchItemPropsController {
public:
    enum class Field { None, Description, File };

    // The check box "Inquiry Launch Item" is offered only when the settings
    // group InqLaunch exists.
    LaunchItemPropsController(prompt::Prompter &prompter, bool inquiryItemOffered)
        : m_prompter(prompter), m_inquiryOffered(inquiryItemOffered)
    {
    }
    bool inquiryItemOffered() const { return m_inquiryOffered; }
    // OK's checks: the field to focus after a message, or None.
    Field validate(const QString &description, const QString &file);
    static QString browseFolder(const QString &file);
    prompt::Prompter &prompter() { return m_prompter; }

private:
    prompt::Prompter &m_prompter;
    bool m_inquiryOffered;
};

class LaunchManagerController {
public:
    struct Options {
        QString operId;                      // the logged-in user
        std::function<QDateTime()> clock;    // default: now
    };
    // The connection, the prompter and the launcher must outlive the controller.
    LaunchManagerController(std::shared_ptr<db::Connection> connection, prompt::Prompter &prompter,
                            launch::Launcher &launcher, Options options);

    // Reads the rows; a non-empty table starts with its first row selected.
    Result<void> open();
    const QList<LaunchRow> &rows() const { return m_rows; }
    bool inquiryItemOffered() const { return m_inquiryOffered; }

    void setSelection(const QSet<int> &rows);
    const QSet<int> &selection() const { return m_selection; }
    int current() const { return m_current; }
    void setCurrent(int row) { m_current = row; }
    bool canOpen() const { return m_selection.size() == 1; }
    bool canDelete() const { return !m_selection.isEmpty(); }
    bool canLaunch() const { return m_selection.size() == 1; }

    // A new row for the properties dialog: created now by the user.
    LaunchRow newRow(const QString &file = {}) const;
    // A dropped file's row (name trimmed, at most 260 characters).
    LaunchRow droppedRow(const QString &name) const;
    // Inserts or updates the row (TEMPID written only when `writeInquiryFlag`).
    Result<void> post(const LaunchRow &row, bool writeInquiryFlag);
    // Asks, then deletes every selected row; false when the user said No.
    Result<bool> deleteSelected();
    // Starts the single selected item; a failure is shown as an error.
    bool launchSelected();

    prompt::Prompter &prompter() { return m_prompter; }

private:
    std::shared_ptr<db::Connection> m_connection;
    prompt::Prompter &m_prompter;
    launch::Launcher &m_launcher;
    Options m_options;
    QList<LaunchRow> m_rows;
    QSet<int> m_selection;
    int m_current = -1;
    bool m_inquiryOffered = false;
};

} // namespace kv::launchpad
