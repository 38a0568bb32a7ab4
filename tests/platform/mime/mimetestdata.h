#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <ostream>

// Fixture messages of this folder's data/ directory.
inline QString mimeDataPath(const QString &name)
{
    return QStringLiteral(KV_MIME_TEST_DATA "/") + name;
}

inline QByteArray mimeData(const QString &name)
{
    QFile file(mimeDataPath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Readable gtest output for Qt strings.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']'; }
