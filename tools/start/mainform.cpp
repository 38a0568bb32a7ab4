/*
 * Shows the splash window and runs the loader from it once. FormShow() queues WMApp1(), which runs
 * the loader to its end on the same thread, keeps its result for started() and closes the window.
 */
#include "mainform.h"

#include "clientloader.h"

#include <pageswidgets/aboutbox.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace kv::start {

namespace {

QPixmap splashPicture() { return pages::productPicture({QSize(420, 220), 22, 11, 40, 60}, QStringLiteral("Loading the help desk...")); }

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
    // A child of the picture and outside the layout, so it lies over the splash and doesn't affect
    // the fixed size.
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

// The zero timer puts the loader off until events are processed, after the caller has finished
// showing the window.
void TMainForm::FormShow() { QTimer::singleShot(0, this, &TMainForm::WMApp1); }

void TMainForm::WMApp1()
{
    // run() blocks this thread, so pending paints are handled first; the callback does the same
    // for the new caption.
    QApplication::processEvents();
    m_started = m_loader.run([this](const QString &caption) {
        setWindowTitle(caption);
        QApplication::processEvents();
    });
    close();
}

} // namespace kv::start
