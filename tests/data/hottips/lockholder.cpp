// A second process for the edit-lock tests: takes the edit lock of one tip,
// says "locked" (or "refused") on stdout, and holds it until its stdin closes.
#include <data/hottips/hottip.h>

#include <filelock/netfilelock.h>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    auto lock = kv::hottips::takeEditLock(QString::fromLocal8Bit(argv[1]), QByteArray(argv[2]).toLongLong());
    std::cout << (lock ? "locked" : "refused") << std::endl;
    if (!lock)
        return 1;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    (*lock)->Release();
    return 0;
}
