/*
 * Samples the C library's heap counters and shows them as caption text. The constructor starts a
 * repeating timer, and each tick takes a fresh reading, formats it behind the stored title and
 * hands the text to the callback. No reading is kept between ticks, and ticks arrive only while
 * the owning thread runs an event loop.
 */
#include "heapmonitor.h"

#include <malloc.h>

namespace kv::diagnostics {

HeapFigures currentHeapFigures()
{
    // mallinfo2 reports its counters as size_t, so byte totals above 2 GiB do not wrap.
    const struct mallinfo2 info = mallinfo2();
    HeapFigures figures;
    figures.mediumBlocks = qint64(info.ordblks);
    figures.largeBlocks = qint64(info.hblks);
    figures.mediumBytes = qint64(info.uordblks);
    figures.largeBytes = qint64(info.hblkhd);
    return figures;
}

QString heapCaption(const QString &title, const HeapFigures &f)
{
    // One pass over the pattern: a "%" in the title is not a placeholder.
    return QStringLiteral("%1 [Blocks Med/Lrg=%2 / %3 Bytes Med/Lrg=%4 / %5]")
        .arg(title, QString::number(f.mediumBlocks), QString::number(f.largeBlocks), QString::number(f.mediumBytes),
             QString::number(f.largeBytes));
}

bool hasSwitch(const QStringList &arguments, const QString &name)
{
    for (const QString &arg : arguments) {
        // The size test keeps at(0) valid for an empty argument and skips a lone "-". For the name
        // "HM", both "/hm" and "-HM" match, but "HM" and "--HM" do not.
        if (arg.size() > 1 && (arg.at(0) == QLatin1Char('/') || arg.at(0) == QLatin1Char('-')) &&
            arg.mid(1).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

THeapMonitor::THeapMonitor(QString title, std::function<void(const QString &)> setCaption, QObject *parent)
    : QObject(parent), m_title(std::move(title)), m_setCaption(std::move(setCaption))
{
    connect(&m_timer, &QTimer::timeout, this, &THeapMonitor::tick);
    m_timer.start(100);
}

void THeapMonitor::tick()
{
    if (m_setCaption)
        m_setCaption(heapCaption(m_title, currentHeapFigures()));
}

} // namespace kv::diagnostics
