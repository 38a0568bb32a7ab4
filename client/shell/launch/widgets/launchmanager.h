#pragma once

// "Organize Launch Pad": the rows of LAUNCH with New, Properties, Delete and
// Launch, and files dropped from the desktop becoming new items. A thin
// window over LaunchManagerController.

#include <launch/launchmanagercontroller.h>
#include <launch/launchmodels.h>

#include <QDialog>

#include <memory>

class QAction;
class QLabel;
class QTreeView;

namespace kv::launchpad {

class Tfrm_LaunchManager : public QDialog {
    Q_OBJECT
public:
    // The controller must outlive the window.
    explicit Tfrm_LaunchManager(LaunchManagerController &controller, QWidget *parent = nullptr);

    QTreeView *grid() const { return m_grid; }
    QAction *actNew() const { return m_new; }
    QAction *actOpen() const { return m_open; }
    QAction *actDelete() const { return m_delete; }
    QAction *actLaunch() const { return m_launch; }
    // Each dropped file in order gets a properties dialog; OK saves it.
    void dropFiles(const QStringList &names);

public Q_SLOTS:
    void FormCreate();
    void actNewExecute();
    void actOpenExecute();
    void actDeleteExecute();
    void actLaunchExecute();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void refresh();
    void selectionChanged();
    void updateActions();
    bool editRow(const LaunchRow &row);

    LaunchManagerController &m_controller;
    std::unique_ptr<LaunchItemPropsController> m_props;
    QTreeView *m_grid;
    LaunchItemsModel *m_model;
    QLabel *m_createdBy;
    QLabel *m_created;
    QLabel *m_fileName;
    QAction *m_new;
    QAction *m_open;
    QAction *m_delete;
    QAction *m_launch;
    bool m_filling = false;
};

} // namespace kv::launchpad
