#pragma once

// Shows the allocator's block counts in the main window's caption every
// 100 ms while the program runs with the switch HM.

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace kv::diagnostics {

struct HeapFigures {
    qint64 mediumBlocks = 0;
    qint64 largeBlocks = 0;
    qint64 mediumBytes = 0;
    qint64 largeBytes = 0;
};

// Medium blocks are the allocator's in-use arena chunks, large ones its
// separately mapped blocks.
HeapFigures currentHeapFigures();
QString heapCaption(const QString &title, const HeapFigures &figures);

// True when the arguments hold the switch (after '/' or '-', case ignored).
bool hasSwitch(const QStringList &arguments, const QString &name);

class THeapMonitor : public QObject {
    Q_OBJECT
public:
    // `setCaption` receives the caption text at every tick.
    THeapMonitor(QString title, std::function<void(const QString &)> setCaption, QObject *parent = nullptr);

private Q_SLOTS:
    void tick();

private:
    QString m_title;
    std::function<void(const QString &)> m_setCaption;
    QTimer m_timer;
};

} // namespace kv::diagnostics
