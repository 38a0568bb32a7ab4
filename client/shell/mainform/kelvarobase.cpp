/*
 * Gives dialogs a common base that corrects their height when the scroll area they pass in shows a
 * vertical bar.
 */
#include "kelvarobase.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace kv::client {

TfrmKelvaroBase::TfrmKelvaroBase(QWidget *parent) : QDialog(parent) {}

int TfrmKelvaroBase::adjustedHeight(int height, bool verticalScrollBarVisible, int captionHeight)
{
    // A height of 400 with a caption of 23 gives 404; without a bar it stays 400.
    return verticalScrollBarVisible ? height + captionHeight - 19 : height;
}

void TfrmKelvaroBase::FormCreate(QScrollArea *area)
{
    if (!area)
        return;
    // Applies style and fonts first, since the size hints measured below depend on them.
    ensurePolished();
    if (area->widget())
        area->widget()->adjustSize();
    // The bar shows when the content is taller than the area's viewport.
    const bool barVisible =
        area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && area->widget() &&
        (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn || area->widget()->sizeHint().height() > area->viewport()->height());
    resize(width(), adjustedHeight(height(), barVisible, style()->pixelMetric(QStyle::PM_TitleBarHeight)));
}

} // namespace kv::client
