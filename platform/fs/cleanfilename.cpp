#include "cleanfilename.h"

#include <QDir>
#include <QSet>

namespace kv::fs {

namespace {

constexpr int kMaxLength = 200;

bool isDeviceName(const QString &name)
{
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QSet<QString> devices = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                          QStringLiteral("NUL"), QStringLiteral("CLOCK$")};
    if (devices.contains(stem))
        return true;
    return stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))
           && stem[3] >= QLatin1Char('1') && stem[3] <= QLatin1Char('9');
}

QString trimBlanksAndDots(QString s)
{
    auto strip = [](QChar c) { return c.isSpace() || c == QLatin1Char('.'); };
    while (!s.isEmpty() && strip(s.front()))
        s.remove(0, 1);
    while (!s.isEmpty() && strip(s.back()))
        s.chop(1);
    return s;
}

void splitExtension(const QString &name, QString &stem, QString &ext)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        stem = name.left(dot);
        ext = name.mid(dot);
    } else {
        stem = name;
        ext.clear();
    }
}

} // namespace

QString cleanFileName(const QString &name, const QString &targetFolder, const QString &fallback)
{
    QString base = name;
    const int cut = std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        base = base.mid(cut + 1);

    QString clean;
    clean.reserve(base.size());
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    for (const QChar c : base) {
        const char16_t u = c.unicode();
        // Control characters, and format characters such as a right-to-left
        // override that would make "exe.txt" look like "txt.exe".
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F) || c.category() == QChar::Other_Format)
            continue;
        clean += forbidden.contains(c) ? QLatin1Char('_') : c;
    }
    clean = trimBlanksAndDots(clean);
    if (clean.isEmpty())
        clean = fallback;
    if (isDeviceName(clean))
        clean.prepend(QLatin1Char('_'));

    QString stem, ext;
    splitExtension(clean, stem, ext);
    if (ext.size() > 20) { // not an extension worth keeping
        stem = clean;
        ext.clear();
    }
    if (stem.size() + ext.size() > kMaxLength)
        stem.truncate(std::max<qsizetype>(1, kMaxLength - ext.size()));
    clean = stem + ext;

    if (targetFolder.isEmpty())
        return clean;
    QSet<QString> taken;
    for (const QString &entry : QDir(targetFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                             | QDir::NoDotAndDotDot))
        taken.insert(entry.toLower());
    QString candidate = clean;
    for (int n = 2; taken.contains(candidate.toLower()); ++n)
        candidate = stem + QStringLiteral(" (%1)").arg(n) + ext;
    return candidate;
}

} // namespace kv::fs
