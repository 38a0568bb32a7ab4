/*
 * Builds the splash window entirely in its constructor: three centred labels stacked in a layout,
 * fixed colours, and a position worked out from the primary screen.
 */
#include "splashform.h"

#include <core/productversion.h>

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace kv::mailviewer {

TForm1::TForm1(QWidget *parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Form1"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Quenlix Kelvaro"), this);
    QFont big = title->font();
    big.setPointSize(20);
    big.setBold(true);
    title->setFont(big);
    auto *subtitle = new QLabel(QStringLiteral("E-Mail File Viewer"), this);
    auto *version = new QLabel(QStringLiteral("Version ") + product::fileVersion(), this);
    for (QLabel *l : {title, subtitle, version}) {
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
    }
    setStyleSheet(QStringLiteral("background: #1f3b5c; color: white;"));
    resize(360, 180);
    // Needs the size set just above. On a 1920 x 1080 area at 0,0 the centres are (959,539) and
    // (179,89), so the window moves to (780,450).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace kv::mailviewer
