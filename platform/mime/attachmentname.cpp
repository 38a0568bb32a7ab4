#include "attachmentname.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace kv::mime {

QString cleanAttachmentName(const QString &name, const QString &fallback)
{
    QString base = name;
    const qsizetype cut = std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        base = base.mid(cut + 1);
    QString clean;
    clean.reserve(base.size());
    for (const QChar c : std::as_const(base)) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control
            || c.category() == QChar::Other_Format)
            continue;
        if (QStringLiteral("<>:\"|?*").contains(c)) {
            clean.append(QLatin1Char('_'));
            continue;
        }
        clean.append(c);
    }
    // Leading dots would make hidden files or "..", trailing dots and blanks
    // are dropped by Windows and would make two names collide.
    while (!clean.isEmpty() && (clean.front() == QLatin1Char('.') || clean.front().isSpace()))
        clean.remove(0, 1);
    while (!clean.isEmpty() && (clean.back() == QLatin1Char('.') || clean.back().isSpace()))
        clean.chop(1);
    if (clean.size() > 200) {
        const qsizetype dot = clean.lastIndexOf(QLatin1Char('.'));
        const QString ext = (dot > 0 && clean.size() - dot <= 16) ? clean.mid(dot) : QString();
        clean = clean.left(200 - ext.size()) + ext;
    }
    if (clean.isEmpty())
        return fallback;
    return clean;
}

QString uniqueFileName(const QString &folder, const QString &name)
{
    const QString clean = cleanAttachmentName(name);
    QSet<QString> taken;
    const QStringList existing = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : existing)
        taken.insert(entry.toLower());
    if (!taken.contains(clean.toLower()))
        return clean;
    const qsizetype dot = clean.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? clean.left(dot) : clean;
    const QString ext = dot > 0 ? clean.mid(dot) : QString();
    for (int i = 2;; ++i) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(i).arg(ext);
        if (!taken.contains(candidate.toLower()))
            return candidate;
    }
}

} // namespace kv::mime
