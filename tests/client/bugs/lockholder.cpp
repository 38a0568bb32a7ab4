// A second program for the edit-lock tests: takes the lock of one known issue,
// says "locked" (or "refused") on stdout, and holds it until its stdin closes.
#include <bugs/buglock.h>

#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    kv::bugs::BugEditLock lock;
    const bool taken = lock.take(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    std::cout << (taken ? "locked" : "refused") << std::endl;
    if (!taken)
        return 1;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
