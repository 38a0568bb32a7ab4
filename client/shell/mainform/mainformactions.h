#pragma once

// The main window's actions and menu items, by their names in the window
// (act_NewInquiry, actStats, "Configuration Utility", ...). Enabled and
// visible as MainFormStartup computed them; triggers go to the handlers
// given, or to the seam of the window that does not exist yet (it traces the
// request and shows nothing).

#include <start/mainformstartup.h>

#include <QHash>
#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;

namespace kv::client {

class TMainFormActions : public QObject {
    Q_OBJECT
public:
    explicit TMainFormActions(QObject *parent = nullptr);

    // Builds the menus and the toolbar of the window.
    void populate(QMenuBar *menuBar, QToolBar *toolBar);
    // Enabled and visible as the start-up decided.
    void apply(const MainFormState &state);

    QAction *action(const QString &name) const { return m_actions.value(name); }
    QMenu *menu(const QString &name) const { return m_menus.value(name); }
    QStringList actionNames() const { return m_actions.keys(); }

    void onTrigger(const QString &name, std::function<void()> handler);
    // Called for actions without a handler of their own.
    void onUnbuilt(std::function<void(const QString &)> handler) { m_unbuilt = std::move(handler); }

private:
    QAction *add(const QString &name, const QString &text);
    QHash<QString, QAction *> m_actions;
    QHash<QString, QMenu *> m_menus;
    QHash<QString, std::function<void()>> m_handlers;
    std::function<void(const QString &)> m_unbuilt;
};

} // namespace kv::client
