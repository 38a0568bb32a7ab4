#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

class QDialog;

namespace kv::cmlinks {

// A link server's place in the notification area: the icon with its hint and
// the menu "About" (the default, also on a double click) and "Exit".
class LinkServerTray : public QObject {
    Q_OBJECT
public:
    LinkServerTray(QDialog &about, const QString &hint, QObject *parent = nullptr);

private:
    QSystemTrayIcon m_icon;
    QMenu m_menu;
};

} // namespace kv::cmlinks
