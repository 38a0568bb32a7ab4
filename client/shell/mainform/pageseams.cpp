/*
 * Paints the splash picture in memory and gives the empty page its object name.
 */
#include "pageseams.h"

#include <QPainter>

namespace kv::client {

TSplashForm::TSplashForm() : QLabel(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    QPixmap picture(420, 180);
    picture.fill(QColor(0x2b, 0x4c, 0x7e));
    QPainter p(&picture);
    p.setPen(Qt::white);
    QFont f = font();
    f.setPointSize(22);
    f.setBold(true);
    p.setFont(f);
    p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Quenlix Kelvaro"));
    // The painter has to end before setPixmap(), because a pixmap should not be copied while it is
    // painted on.
    p.end();
    setPixmap(picture);
    resize(picture.size());
}

TEmptyPage::TEmptyPage(const QString &formName, QWidget *parent) : QWidget(parent)
{
    setObjectName(formName);
}

} // namespace kv::client
