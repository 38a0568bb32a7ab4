// What KvConfig is made of: every page the program registers opens in the
// main window through a view of its own, on both engines.

#include "configfixture.h"

#include <configprogram.h>
#include <config/widgets/mainform.h>
#include <config/widgets/pageviews.h>

#include <QApplication>

using kvtest::config::ConfigTest;

namespace {

using ConfigProgram = ConfigTest;

TEST_P(ConfigProgram, EveryPageOpensInAViewOfItsOwn)
{
    kv::config::registerConfigPages(f->registry());
    kv::config::TfrmMainForm window(f->host(), f->serverDir(), nullptr);
    kv::config::registerConfigViews(window);
    window.show();
    const QStringList names = f->registry().classNames();
    ASSERT_GT(names.size(), 40);
    QStringList shown;
    for (const QString &name : names) {
        f->host().ShowPage(name, false);
        QApplication::processEvents();
        // A page may refuse to open without what it works on (a selected
        // row); one that opens shows through its own view.
        if (!f->host().currentPage() || f->host().currentClassName().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        ASSERT_NE(window.pageView(), nullptr) << name.toStdString();
        EXPECT_FALSE(window.pageView()->property(kv::config::bareViewProperty()).toBool()) << name.toStdString();
        shown << name;
    }
    // Most pages open on their own; those that need a row chosen first are
    // reached by the walks.
    EXPECT_GT(shown.size(), names.size() / 2) << shown.join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, ConfigProgram, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

} // namespace
