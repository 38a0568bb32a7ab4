#pragma once

// The main window's actions and menu items, by their names in the window
// (act_NewInquiry, actStats, "Configuration Utility", ...). Visible as
// MainFormStartup computed them; enabled as it computed them when something
// answers the action (a handler given here, or a submenu), and disabled
// otherwise, so that no command is offered that would do nothing.

#include <client/shell/start/mainformstartup.h>

#include <QHash>
#include <QObject>

#include <functional>
#include <optional>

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
    // True when triggering the action does something.
    bool answered(const QString &name) const;

private:
    QAction *add(const QString &name, const QString &text);
    void applyEnabled(const QString &name, QAction *action);
    QHash<QString, QAction *> m_actions;
    QHash<QString, QMenu *> m_menus;
    QHash<QString, std::function<void()>> m_handlers;
    std::optional<MainFormState> m_state;
};

} // namespace kv::client
