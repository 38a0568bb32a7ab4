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

int utf8Bytes(char32_t u) { return u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4; }

qsizetype utf8Length(const QString &s)
{
    qsizetype n = 0;
    for (const char32_t u : s.toUcs4())
        n += utf8Bytes(u);
    return n;
}

// The longest start of `s` of at most `maxUnits` UTF-16 units and `maxBytes`
// UTF-8 bytes that ends on a whole character; at least its first character.
QString leadingPart(const QString &s, qsizetype maxUnits, qsizetype maxBytes)
{
    qsizetype units = 0;
    qsizetype bytes = 0;
    for (const char32_t u : s.toUcs4()) {
        const int w = u >= 0x10000 ? 2 : 1;
        if (units > 0 && (units + w > maxUnits || bytes + utf8Bytes(u) > maxBytes))
            break;
        units += w;
        bytes += utf8Bytes(u);
    }
    return s.left(units);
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
    // By code point, so that characters beyond the first 65536 (two UTF-16
    // units each) are judged as themselves.
    for (const char32_t u : base.toUcs4()) {
        // Control characters, format characters such as a right-to-left
        // override that would make "exe.txt" look like "txt.exe" (or the
        // invisible tag characters), and half characters of broken text.
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F) || QChar::category(u) == QChar::Other_Format
            || QChar::isSurrogate(u) || u > QChar::LastValidCodePoint)
            continue;
        if (u < 0x80 && forbidden.contains(QChar(u)))
            clean += QLatin1Char('_');
        else
            clean += QString::fromUcs4(&u, 1);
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
    // The limit holds for characters and for the bytes of the name on disk
    // (UTF-8; file systems allow 255 bytes, and " (nn)" may still be added).
    // The cut never splits a character.
    stem = leadingPart(stem, kMaxLength - ext.size(), kMaxLength - utf8Length(ext));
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
