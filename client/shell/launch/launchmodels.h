#pragma once

// The launch pad's lists as item models: the launch-item manager's rows
// (Description, Launch Item) and a launch-pad or link list's items
// (Link Description and the target, whose caption the list names).

#include "launchmanagercontroller.h"
#include "launchroles.h"
#include "linklist.h"

#include <itemmodels/rowtablemodel.h>

namespace kv::launchpad {

class LaunchItemsModel : public models::RowTableModel<LaunchRow> {
    Q_OBJECT
public:
    explicit LaunchItemsModel(QObject *parent = nullptr);

protected:
    QVariant cell(const LaunchRow &row, int column, int role) const override;
};

class LinkItemsModel : public models::RowTableModel<LinkItem> {
    Q_OBJECT
public:
    explicit LinkItemsModel(QObject *parent = nullptr);
    void setTargetCaption(const QString &caption);

protected:
    QVariant cell(const LinkItem &row, int column, int role) const override;
};

} // namespace kv::launchpad
