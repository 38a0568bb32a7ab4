// Replays saved inputs: fuzzer finds and fixed faults (data/) and the fuzz
// seed corpus. Each must compile-and-run or fail with a message, within limits.
#include <pascalscript/engine.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

TEST(PsReplay, SavedInputsNeverCrash)
{
    int replayed = 0;
    for (const QString &dirName : QStringLiteral(PS_REPLAY_DIRS).split(u'|')) {
        const QDir dir(dirName);
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
            kv::pascalscript::Engine e;
            e.setStepLimit(100000);
            e.setTimeLimit(2000);
            const auto compiled = e.compile(QString::fromUtf8(f.readAll()));
            if (compiled.ok()) {
                (void)e.run();
                (void)e.call(QStringLiteral("F"));
            } else {
                EXPECT_FALSE(e.compileError().message.isEmpty()) << name.toStdString();
            }
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0);
}

} // namespace
