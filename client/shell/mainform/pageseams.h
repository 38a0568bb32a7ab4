#pragma once

// The pages and small windows of the main window that their own issues build,
// present as the smallest stand-ins that let the client start: the splash
// window, the current queue (a plain list of the open inquiries), and a page
// that only names itself.

#include <QLabel>
#include <QWidget>

#include <memory>

class QTableWidget;

namespace kv::db {
class Connection;
}

namespace kv::client {

// TSplashForm: the borderless picture window of the start-up.
class TSplashForm : public QLabel {
    Q_OBJECT
public:
    TSplashForm();
};

// TfrmMainCurrentQueue, as far as it is built: the open inquiries, most
// important first.
class TfrmMainCurrentQueue : public QWidget {
    Q_OBJECT
public:
    TfrmMainCurrentQueue(std::shared_ptr<db::Connection> connection, QWidget *parent = nullptr);
    QTableWidget *grdQueue = nullptr;
    // Reads the list again; an error is shown in the list's place.
    void actRefreshExecute();

private:
    std::shared_ptr<db::Connection> m_connection;
    QLabel *m_info = nullptr;
};

// A page whose form is built by a later issue.
class TPageSeam : public QWidget {
    Q_OBJECT
public:
    TPageSeam(const QString &formName, QWidget *parent = nullptr);
};

} // namespace kv::client
