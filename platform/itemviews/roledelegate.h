#pragma once

#include <QStyle>
#include <QStyledItemDelegate>

namespace kv::models {

// Paints what models give as state roles: a standard icon chosen by a bool
// role (a folder for groups, a file for their entries, or a mark), text greyed while an
// "enabled" role is false and bold while a "heading" role is true. A role
// number of 0 leaves that part alone.
class RoleDelegate : public QStyledItemDelegate {
public:
    struct Look {
        int iconRole = 0;
        QStyle::StandardPixmap iconWhenTrue = QStyle::SP_DirIcon;
        QStyle::StandardPixmap iconWhenFalse = QStyle::SP_FileIcon;
        int enabledRole = 0;
        int boldRole = 0;
        // The column that shows the icon; with `falseHasIcon` unset only a
        // true role shows one (a mark).
        int iconColumn = 0;
        bool falseHasIcon = true;
    };

    explicit RoleDelegate(Look look, QObject *parent = nullptr);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    Look m_look;
};

} // namespace kv::models
