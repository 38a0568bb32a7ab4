// Stands in for libFuzzer's main where the compiler has none: runs the
// target once on each file named, and on each file of each folder named.
#include "fuzzinput.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    QStringList paths;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            paths.append(QString::fromLocal8Bit(argv[i]));
    if (paths.isEmpty()) {
        std::fprintf(stderr, "usage: %s FILE-OR-FOLDER...\n"
                             "(built without libFuzzer: runs each input once; build with Clang to fuzz)\n",
                     argv[0]);
        return 2;
    }
    const auto inputs = kvtest::fuzzInputs(paths);
    for (const auto &[name, bytes] : inputs) {
        std::fprintf(stderr, "Running: %s\n", qPrintable(name));
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    }
    std::fprintf(stderr, "Ran %d inputs\n", int(inputs.size()));
    return 0;
}
