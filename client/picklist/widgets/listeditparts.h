#pragma once

// The parts both list editors share: the tool bar with the item commands
// (each starts disabled until a list is shown) and the OK / Cancel row.

#include <QStyle>
#include <QString>

class QAction;
class QDialog;
class QToolBar;
class QVBoxLayout;

namespace kv::picklist {

// The tool bar of a list editor, added to `layout`.
class ListEditToolbar {
public:
    ListEditToolbar(QDialog &dialog, QVBoxLayout &layout);

    // A further command: named `name`, `hint` as caption and tool tip.
    QAction *addCommand(const QString &name, const QString &hint, QStyle::StandardPixmap icon);

    QAction *insert = nullptr;
    QAction *edit = nullptr;
    QAction *remove = nullptr;
    QAction *options = nullptr;

private:
    QDialog &m_dialog;
    QToolBar *m_toolbar;
};

// "&Ok" (btnOk, the default) and "&Cancel" (btnCancel) closing `dialog`, added to `layout`.
void addOkCancelButtons(QDialog &dialog, QVBoxLayout &layout);

} // namespace kv::picklist
