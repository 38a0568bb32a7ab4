#include "mainform.h"

#include "clientloader.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace kv::start {

namespace {

QPixmap splashPicture()
{
    QPixmap picture(420, 220);
    picture.fill(QColor(0x1f, 0x4e, 0x79));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(22);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, QStringLiteral("Quenlix Kelvaro"));
    font.setPointSize(11);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(picture.rect().adjusted(0, 60, 0, 0), Qt::AlignCenter, QStringLiteral("Loading the help desk..."));
    return picture;
}

} // namespace

TMainForm::TMainForm(ClientLoader &loader, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_loader(loader)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(loaderCaption());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgSplash"));
    picture->setPixmap(splashPicture());
    layout->addWidget(picture);
    m_badge = new QLabel(QStringLiteral("pre-release"), picture);
    m_badge->setObjectName(QStringLiteral("imgPreRelease"));
    m_badge->setStyleSheet(QStringLiteral("background: #c00000; color: white; padding: 3px;"));
    m_badge->move(8, 8);
    m_badge->setVisible(preRelease());
    setFixedSize(sizeHint());
}

bool TMainForm::preRelease() const
{
    return loaderComments().compare(QLatin1String("PRE-RELEASE"), Qt::CaseInsensitive) == 0;
}

void TMainForm::FormShow() { QTimer::singleShot(0, this, &TMainForm::WMApp1); }

void TMainForm::WMApp1()
{
    QApplication::processEvents();
    m_started = m_loader.run([this](const QString &caption) {
        setWindowTitle(caption);
        QApplication::processEvents();
    });
    close();
}

} // namespace kv::start
