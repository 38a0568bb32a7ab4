/*
 * Gives the tool tests an application object, pictures to store, window snapshots and a second
 * view of compound files. testPicture supplies image content for captures, and olefileStreams has
 * a Python script read the finished file back in a separate process. Its values have the form
 * streamDigest produces, so a test can compare a stored stream with the bytes it expects.
 * ensureApplication must run before a widget is created.
 */
#include "toolsfixture.h"

#include <testsupport.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QWidget>

#include <gtest/gtest.h>

namespace kvtest {

void ensureApplication()
{
    if (QApplication::instance())
        return;
    // QApplication keeps references to argc and argv, so they must last as long as it does. It is
    // never deleted and serves all tests of the program.
    static int argc = 1;
    static char name[] = "tst_tools";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

QString streamDigest(const QByteArray &bytes)
{
    return QString::number(bytes.size()) + QLatin1Char('|') +
           QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QMap<QString, QString> olefileStreams(const QString &path, QString *error)
{
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {sourceDir() + QStringLiteral("/tests/platform/docfile/read_with_olefile.py"), path});
    reader.waitForFinished(60000);
    QMap<QString, QString> streams;
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(reader.readAllStandardError());
        return streams;
    }
    const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList parts = line.split(QLatin1Char('|'));
        // A line such as "dir|stream|6|<hex>" becomes the entry dir -> "6|<hex>"; lines of another
        // shape are skipped.
        if (parts.size() == 4 && parts[1] == QLatin1String("stream"))
            streams.insert(parts[0], parts[2] + QLatin1Char('|') + parts[3]);
    }
    return streams;
}

QImage testPicture(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    // The marks are 3 by 3 pixels, so both sides need at least 6 for them not to overlap.
    painter.fillRect(0, 0, 3, 3, Qt::red);
    painter.fillRect(size.width() - 3, 0, 3, 3, Qt::green);
    painter.fillRect(0, size.height() - 3, 3, 3, Qt::blue);
    painter.fillRect(size.width() - 3, size.height() - 3, 3, 3, Qt::white);
    return image;
}

void writeGallery(QWidget *window, const QString &program, const QString &className)
{
    const QString folder = binaryDir() + QStringLiteral("/gallery");
    QDir().mkpath(folder);
    const QString file = folder + QLatin1Char('/') + program + QLatin1Char('.') + className + QStringLiteral(".png");
    EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
}

} // namespace kvtest
