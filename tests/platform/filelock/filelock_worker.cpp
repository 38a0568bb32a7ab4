// Helper process of the file lock tests.
//   filelock_worker turns LOCK LOG COUNT HOLD_US  take the lock COUNT times in turn with
//                                                   the others, logging "E pid" / "L pid"
//   filelock_worker hold LOCK                      take the lock, print "locked", wait
//   filelock_worker exit LOCK...                   take the locks and end without
//                                                   giving them up
#include <filelock/netfilelock.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

static void logLine(int fd, char kind)
{
    const std::string line = std::string(1, kind) + " " + std::to_string(getpid()) + "\n";
    // O_APPEND makes each short write land whole at the end, whoever writes.
    if (::write(fd, line.data(), line.size()) != ssize_t(line.size()))
        std::perror("write");
}

int main(int argc, char **argv)
{
    if (argc >= 6 && std::strcmp(argv[1], "turns") == 0) {
        const QString lockPath = QString::fromLocal8Bit(argv[2]);
        const int log = ::open(argv[3], O_WRONLY | O_APPEND | O_CREAT, 0644);
        const int count = std::atoi(argv[4]);
        const int holdUs = std::atoi(argv[5]);
        if (log < 0)
            return 2;
        for (int i = 0; i < count; ++i) {
            TFileLock *lock = nullptr;
            try {
                lock = NetFileLockWait(lockPath, 1200); // up to two minutes
            } catch (const ENetworkFileLockTimeOut &e) {
                std::fprintf(stderr, "%s: %s\n", e.what(), e.LastMessage().toLocal8Bit().constData());
                return 3;
            }
            logLine(log, 'E');
            ::usleep(useconds_t(holdUs));
            logLine(log, 'L');
            lock->Release();
        }
        ::close(log);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "hold") == 0) {
        if (!NetFileLock(QString::fromLocal8Bit(argv[2])))
            return 4;
        std::printf("locked\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    if (argc >= 3 && std::strcmp(argv[1], "exit") == 0) {
        for (int i = 2; i < argc; ++i) {
            if (!NetFileLock(QString::fromLocal8Bit(argv[i])))
                return 5;
        }
        std::printf("locked\n");
        return 0; // the process-wide list gives the locks up on the way out
    }
    std::fprintf(stderr, "usage: filelock_worker turns|hold|exit ...\n");
    return 1;
}
