#pragma once

#include <Qt>

namespace kv::reports {

// The roles of the report manager's models beyond Qt's own: the report tree
// (ReportTreeModel) and the parameter list (ParameterListModel). The window
// chooses icons and colours from them.
enum class ReportTreeRole {
    // True on a group (a section of the catalogue), false on a report.
    IsGroup = Qt::UserRole + 1,
    // The section type of the node: 0 main menu, 1 single inquiry, 2 single RMA, 3 single known issue.
    SectionType,
    // False on a disabled report (shown greyed); true on groups.
    Enabled,
    // The group's index in the manager; -1 on nothing.
    GroupIndex,
    // The report's index in its group; -1 on groups.
    ReportIndex,
};

enum class ParameterListRole {
    // The parameter's name (the stored key, whatever the column).
    Name = Qt::UserRole + 1,
    // The stored data type ("String", "Date", ...), not its caption.
    DataType,
    // True when the parameter may not be changed when the report runs.
    Fixed,
};

} // namespace kv::reports
