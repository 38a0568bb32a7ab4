#include "linklist.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace kv::launchpad {

QList<LinkItem> parseLinkList(const QString &text)
{
    QList<LinkItem> items;
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = normalised.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // The break after the last line does not start another item.
        if (i == lines.size() - 1 && lines[i].isEmpty())
            break;
        // Tabs past the second belong to the parameters, so nothing another
        // writer put there is lost.
        const QStringList fields = lines[i].split(QLatin1Char('\t'));
        items.append({fields.value(0), fields.value(1), fields.mid(2).join(QLatin1Char('\t'))});
    }
    return items;
}

namespace {
// A tab or line break inside a value would split it into another field or
// another item when the list is read again: it is stored as a blank.
QString field(QString value)
{
    for (QChar &c : value)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return value;
}
} // namespace

QString formatLinkLine(const LinkItem &item)
{
    return field(item.description) + QLatin1Char('\t') + field(item.target) + QLatin1Char('\t') + field(item.parameters);
}

QString formatLinkList(const QList<LinkItem> &items)
{
    QString text;
    for (const LinkItem &item : items)
        text += formatLinkLine(item) + QLatin1String("\r\n");
    return text;
}

bool hasWebScheme(const QString &target)
{
    const int at = target.indexOf(QLatin1String("://"));
    const QString scheme = at < 0 ? target : target.left(at);
    for (const char *known : {"http", "https", "ftp"})
        if (scheme.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool looksLikeWebAddress(const QString &target)
{
    const QString upper = target.toUpper();
    return upper.contains(QLatin1String("WWW")) || upper.contains(QLatin1String("HTTP")) || upper.contains(QLatin1String("FTP"));
}

Result<void> launchItem(launch::Launcher &launcher, const QString &target, const QString &parameters)
{
    const QString trimmed = target.trimmed();
    if (trimmed.isEmpty())
        return makeError(ErrorKind::InvalidInput, QStringLiteral("The launch item names no file"));
    const QFileInfo info(trimmed);
    if (!info.exists() && (hasWebScheme(trimmed) || looksLikeWebAddress(trimmed))) {
        QUrl url = QUrl::fromUserInput(trimmed);
        if (!url.isValid())
            return makeError(ErrorKind::InvalidInput, QStringLiteral("%1 is not a valid address").arg(trimmed));
        return launcher.openUrl(url);
    }
    if (info.isFile() && info.isExecutable()) {
        auto started = launcher.startProgram(info.absoluteFilePath(), QProcess::splitCommand(parameters));
        if (!started)
            return started.failure();
        return {};
    }
    return launcher.openDocument(trimmed);
}

} // namespace kv::launchpad
