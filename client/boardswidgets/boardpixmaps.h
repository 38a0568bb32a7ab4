#pragma once

// The boards' pictures, drawn rather than shipped: the cork textures
// ("CORK1" brown, "CORK2" gray), the pin, the grip, the expiry clock and the
// priority marks ("LOWPRI", "EMPTY16x16", "HIPRI", "ALERTPRI"), and the menu's
// board pictures (no unread, unread, configure, unread special).

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kv::boardswidgets {

QPixmap boardPixmap(const QString &name);
// "LOWPRI", "EMPTY16x16", "HIPRI" or "ALERTPRI" for priorities 0 to 3; empty otherwise.
QString priorityBitmap(int priority);
// The picture of a bulletin-board menu item (image 0 to 3).
QIcon boardMenuIcon(int image);

} // namespace kv::boardswidgets
