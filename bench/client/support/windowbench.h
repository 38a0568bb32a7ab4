#pragma once

// What the window benchmarks share: Qt's own model and table view as the
// comparison, the wait for a window to be painted, and a main that runs the
// benchmarks on the offscreen platform (unless another one is chosen).

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QSize>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QString>
#include <QTableView>

#include <functional>

namespace kvbench {

// Paints `w` now and handles what the painting queued: the window is ready.
inline void settle(QWidget &w)
{
    w.repaint();
    QCoreApplication::processEvents();
}

// Runs `sql` in Qt's model and fetches every row.
inline void fetchAll(QSqlQueryModel &model, const QString &sql, const QSqlDatabase &db)
{
    model.setQuery(sql, db);
    while (model.canFetchMore())
        model.fetchMore();
}

// Qt's model in Qt's table view, the view shown at `size` before the first
// query, as a window opens before its list is read.
struct QtTable {
    QSqlQueryModel model;
    QTableView view;

    explicit QtTable(QSize size)
    {
        view.resize(size);
        view.show();
    }
    // Fetches every row of `sql` and shows them.
    void load(const QString &sql, const QSqlDatabase &db)
    {
        fetchAll(model, sql, db);
        show(&model); // the same model again is no change
    }
    // Shows `shown` (the model, or a proxy over it) painted.
    void show(QAbstractItemModel *shown)
    {
        view.setModel(shown);
        settle(view);
    }
};

// The benchmarks' main: `prepare` makes the fixtures before the first
// measurement, `finish` releases them before the application goes.
inline int runWindowBenchmarks(int argc, char **argv, const std::function<void()> &prepare,
                               const std::function<void()> &finish = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    prepare();
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    if (finish)
        finish();
    return 0;
}

} // namespace kvbench
