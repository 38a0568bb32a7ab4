// Replays the saved inputs of a fuzz target (its seeds and the minimised
// inputs of faults it found): each must run through without a crash, a hang
// or an exception.
#include "fuzzinput.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

TEST(FuzzReplay, SavedInputsRunThrough)
{
    const QStringList folders = QStringLiteral(KV_FUZZ_CORPUS).split(u'|');
    for (const QString &folder : folders)
        ASSERT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    const auto inputs = kvtest::fuzzInputs(folders);
    ASSERT_FALSE(inputs.isEmpty()) << "no saved inputs in " << folders.join(u' ').toStdString();
    for (const auto &[name, bytes] : inputs) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_NO_THROW(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())));
    }
}
