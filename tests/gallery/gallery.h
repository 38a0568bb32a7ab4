#pragma once

// The window gallery: every window saved as <build>/gallery/<name>.png at a
// fixed size, and index.html listing every picture present.

#include <QSize>
#include <QString>

class QWidget;

namespace kvtest {

QString galleryFolder();
// Rewrites index.html whole from the pictures in the folder.
void writeIndex();
// Shows the window at `size`, saves it as `name`.png and updates the index.
void save(QWidget &window, const QString &name, const QSize &size);

} // namespace kvtest
