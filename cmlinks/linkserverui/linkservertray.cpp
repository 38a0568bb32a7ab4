/*
 * Ties an icon and its two-entry menu to a dialog owned by the caller. The dialog is the receiver
 * of both show connections, so Qt drops them if it is destroyed first.
 */
#include "linkservertray.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>

namespace kv::cmlinks {

LinkServerTray::LinkServerTray(QDialog &about, const QString &hint, QObject *parent) : QObject(parent)
{
    QAction *aboutAction = m_menu.addAction(QStringLiteral("About"), &about, &QWidget::show);
    m_menu.setDefaultAction(aboutAction);
    m_menu.addAction(QStringLiteral("Exit"), QCoreApplication::instance(), &QCoreApplication::quit);
    // The menu is reached through the icon alone, so without a tray nothing more is set up.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_icon.setToolTip(hint);
    m_icon.setContextMenu(&m_menu);
    connect(&m_icon, &QSystemTrayIcon::activated, &about, [&about](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            about.show();
    });
    m_icon.show();
}

} // namespace kv::cmlinks
