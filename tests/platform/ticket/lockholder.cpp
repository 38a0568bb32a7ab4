// kvtest_lockholder <lock file>: takes the lock, prints "held" (or "busy" and
// ends with 2 when another process has it), then keeps it until a line
// "release" or the end of its standard input, gives it up and prints "released".

#include <filelock/netfilelock.h>
#include <ticket/programlock.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kvtest_lockholder <lock file>\n");
        return 1;
    }
    TFileLock *lock = kv::ticket::holdProgramLock(QString::fromLocal8Bit(argv[1]));
    if (!lock) {
        std::printf("busy\n");
        std::fflush(stdout);
        return 2;
    }
    std::printf("held\n");
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strncmp(line, "release", 7) == 0)
            break;
    }
    lock->Release();
    std::printf("released\n");
    std::fflush(stdout);
    return 0;
}
