/*
 * Collects a description of the machine from Qt, the environment and the Linux files under /proc
 * and /sys. A source that cannot be read leaves its field empty or zero, and the rest is still
 * filled in.
 */
#include "workstationinfo.h"

#include <QDate>
#include <QFile>
#include <QStringList>
#include <QSysInfo>

namespace kv {

namespace {

QString readSmall(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.read(4096)).trimmed();
}

// Gives bytes for one entry, or 0 when the entry is missing. The colon in the comparison keeps a
// key from matching a longer name that begins with it.
quint64 meminfo(const QString &key)
{
    const QString text = readSmall(QStringLiteral("/proc/meminfo"));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QLatin1Char(':'))) {
            const QStringList parts = line.mid(key.size() + 1).simplified().split(QLatin1Char(' '));
            // "MemTotal:   8000000 kB" leaves "8000000" as the first part, which gives 8192000000
            // bytes.
            return parts.value(0).toULongLong() * 1024; // kB
        }
    }
    return 0;
}

} // namespace

WorkstationInfo WorkstationInfo::current()
{
    WorkstationInfo w;
    w.operatingSystem = QSysInfo::prettyProductName();
    w.physicalRam = meminfo(QStringLiteral("MemTotal"));
    w.logicalRam = w.physicalRam + meminfo(QStringLiteral("SwapTotal"));
    w.computerName = QSysInfo::machineHostName();
    w.computerUser = QString::fromLocal8Bit(qgetenv("USER"));
    w.biosName = readSmall(QStringLiteral("/sys/class/dmi/id/bios_version"));
    w.biosCopyright = readSmall(QStringLiteral("/sys/class/dmi/id/bios_vendor"));
    const QDate date = QDate::fromString(readSmall(QStringLiteral("/sys/class/dmi/id/bios_date")), QStringLiteral("MM/dd/yyyy"));
    // An unreadable or differently written date leaves biosDate null.
    if (date.isValid())
        w.biosDate = QDateTime(date, QTime(0, 0));
    return w;
}

} // namespace kv
