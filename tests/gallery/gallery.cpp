/*
 * Saves a window as a PNG picture in the gallery folder and keeps an HTML page that lists the
 * pictures. After each picture the page is built again from the files on disk, so pictures left by
 * other tests or programs stay listed. The folder is created on demand, so no set-up call is
 * needed.
 */
#include "gallery.h"

#include <testsupport.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace kvtest {

QString galleryFolder()
{
    const QString folder = binaryDir() + QStringLiteral("/gallery");
    QDir().mkpath(folder);
    return folder;
}

void writeIndex()
{
    QDir dir(galleryFolder());
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Kelvaro 5 window gallery</title>"
                                  "<style>body{font-family:sans-serif} figure{display:inline-block;margin:1em;vertical-align:top}"
                                  "img{border:1px solid #888;max-width:640px}</style></head><body>\n<h1>Kelvaro 5 window gallery</h1>\n");
    for (const QString &png : dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        // Takes off the four characters of ".png", so TMainForm.png gets the caption TMainForm.
        const QString name = png.chopped(4).toHtmlEscaped();
        html += QStringLiteral("<figure><a href=\"%1\"><img src=\"%1\" alt=\"%2\"></a><figcaption>%2</figcaption></figure>\n")
                    .arg(png.toHtmlEscaped(), name);
    }
    html += QStringLiteral("</body></html>\n");
    // Written whole under another name, then put in place.
    QFile out(dir.filePath(QStringLiteral("index.html.tmp")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(html.toUtf8());
    out.close();
    // QFile::rename does not replace an existing file, so the old index has to go first.
    QFile::remove(dir.filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(QFile::rename(out.fileName(), dir.filePath(QStringLiteral("index.html"))));
}

void save(QWidget &window, const QString &className, const QSize &size)
{
    window.resize(size);
    window.show();
    // Lets the pending show, resize and layout events run before the picture is taken.
    QApplication::processEvents();
    const QString path = galleryFolder() + QLatin1Char('/') + className + QStringLiteral(".png");
    ASSERT_TRUE(window.grab().save(path)) << path.toStdString();
    // Read back from disk to check the real pixel size. A window whose minimum size is larger than
    // the requested one fails here.
    const QImage saved(path);
    EXPECT_EQ(saved.size(), size);
    writeIndex();
}

} // namespace kvtest
