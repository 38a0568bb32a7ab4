#pragma once

#include <Qt>

namespace kv::reportarchive {

// The roles of the archive programs' models beyond Qt's own.
enum class ExportTreeRole {
    // True on a section folder, false on a report.
    IsFolder = Qt::UserRole + 1,
    // The node's index in ReportExporter::nodes().
    Node,
};

enum class ImportListRole {
    // True on a section heading (shown bold, not checkable).
    IsHeading = Qt::UserRole + 1,
};

} // namespace kv::reportarchive
