#pragma once

// The data-view decorator with its tree: binds a TOrvRootDecorator to a tree
// view. Header clicks re-read the rows sorted by the database, cells are drawn
// by the renderers the view's metadata names (pictures, then the text beside
// a picture of registered width), rows keep their own colours when
// colourised, and the scroll position survives re-reads and focus changes.

#include "griderrors.h"

#include <grid/orvdecorator.h>

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>

namespace kv::gridwidgets {

class TOrvViewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TOrvViewDelegate(kv::grid::TOrvRootDecorator *decorator, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    kv::grid::TOrvRootDecorator *m_decorator;
};

class TOrvWinDecorator : public kv::grid::TOrvRootDecorator {
    Q_OBJECT
public:
    explicit TOrvWinDecorator(QObject *parent = nullptr);
    ~TOrvWinDecorator() override;

    // Shows the view in `tree` (not owned; forgotten when it is destroyed).
    void SetVirtualStringTree(QTreeView *tree);
    QTreeView *VirtualStringTree() const { return m_tree; }

    // Told after the decorator's own handling of a focus change.
    std::function<void(const QModelIndex &)> OnFocusChanged;
    // Where a failed re-read after a header click goes (default: a message
    // box over the tree).
    ErrorHandler onError;

private:
    void detach();

    QPointer<QTreeView> m_tree;
    TOrvViewDelegate *m_delegate = nullptr;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace kv::gridwidgets
