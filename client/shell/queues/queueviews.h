#pragma once

// The named column layouts ("views") of the current queue, shared by all
// users: rows of CURRENTVIEWS (VIEWNAME, VIEWDATA), the built-in factory
// layout, and the default view named by the global setting "Options" /
// "DefCurrentView". Names reach SQL only as bound values.

#include "queuelayouts.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace kv {
class IKelvaroSettings;
}
namespace kv::db {
class Connection;
}
namespace kv::grid {
class tGridSupport;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::queues {

// The line a saved view without a DAYS_OPEN line gets (hidden).
inline QString hiddenDaysOpenLine() { return QStringLiteral("DAYS_OPEN=Days Open;75;String;0;0"); }
// A saved view's text as applied: lines sorted, a hidden DAYS_OPEN line added
// when it has none.
QString completeSavedView(const QString &viewData);
// A global setting, or `fallback` when its group or value is missing (the
// store raises for a missing group).
QString settingOr(IKelvaroSettings &settings, const QString &group, const QString &name, const QString &fallback = {});

// Column captions CONUSRFLD1..7 from "PROMPTS" / "User1Prompt".."User7Prompt";
// an empty prompt keeps the caption.
void applyUserPrompts(grid::tGridSupport &grid, IKelvaroSettings &settings);

class CurrentViews {
public:
    // All borrowed; they outlive this object.
    CurrentViews(std::shared_ptr<db::Connection> connection, IKelvaroSettings &settings, grid::tGridSupport &grid,
                 prompt::Prompter *prompter);

    // The names of the View box, by name; only "Default" when the table is empty.
    QStringList load();
    const QStringList &names() const { return m_names; }
    // Delete and Set Default enabled, Restore Factory Default visible.
    bool hasRows() const { return m_hasRows; }
    QString defaultName();
    // The name to select: the default when in the box, else the first.
    QString initialSelection();

    // Applies the view of that name (the factory layout when there is no row).
    void apply(const QString &name);
    void restoreFactoryDefault();
    // Asks for a name and stores the grid's layout under it; the name saved,
    // nullopt when cancelled or refused.
    std::optional<QString> saveCurrentViewAs();
    // Asks, then deletes the view; the name to select afterwards, nullopt
    // when the user said No.
    std::optional<QString> deleteCurrentView(const QString &name);
    void setViewAsDefault(const QString &name);

private:
    std::shared_ptr<db::Connection> m_connection;
    IKelvaroSettings &m_settings;
    grid::tGridSupport &m_grid;
    prompt::Prompter *m_prompter;
    QStringList m_names;
    bool m_hasRows = false;
};

} // namespace kv::queues
