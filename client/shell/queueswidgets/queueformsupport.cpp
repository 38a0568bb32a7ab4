#include "queueformsupport.h"

#include <core/exception.h>
#include <prompter/prompter.h>

#include <QAbstractItemView>
#include <QAction>
#include <QMenu>

namespace kv::queueswidgets {

void runShowingErrors(prompt::Prompter *prompter, const std::function<void()> &body)
{
    const QString caption = QStringLiteral("Quenlix Kelvaro");
    try {
        body();
    } catch (const kv::Exception &e) {
        if (prompter)
            prompter->error(caption, e.message());
    } catch (const std::exception &e) {
        if (prompter)
            prompter->error(caption, QString::fromUtf8(e.what()));
    }
}

void popupRowMenu(QAbstractItemView *view, QMenu *menu, const QPoint &pos, const std::function<void()> &prepare)
{
    const QModelIndex index = view->indexAt(pos);
    if (index.isValid())
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (prepare)
        prepare();
    menu->popup(view->viewport()->mapToGlobal(pos));
}

QAction *menuAction(const QMenu *menu, const QString &objectName)
{
    for (QAction *a : menu->actions()) {
        if (a->objectName() == objectName)
            return a;
    }
    return nullptr;
}

} // namespace kv::queueswidgets
