// Random and mutated documents against the parser: every input must end in a
// tree or in one of the fixed error messages, never in a crash or a hang. A fault
// found here is saved by the harness (see below) and then belongs as a fixture in
// data/, which tst_XMLParserFixtures replays.

#include <xml/xmlparser.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The input being parsed right now, kept as UTF-8 so a signal handler can write it.
std::string g_current;
char g_crashPath[4096];

void writeCurrentInput()
{
    const int fd = ::open(g_crashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    const char *p = g_current.data();
    size_t left = g_current.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0)
            break;
        p += n;
        left -= size_t(n);
    }
    ::close(fd);
}

extern "C" void onFatalSignal(int sig)
{
    writeCurrentInput();
    static const char msg[] = "XML fuzz: fatal signal, input saved to ";
    (void)!::write(2, msg, sizeof msg - 1);
    (void)!::write(2, g_crashPath, std::strlen(g_crashPath));
    (void)!::write(2, "\n", 1);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

const char *const kFragments[] = {
    "<", ">", "</", "/>", "/", "=\"", "\"", "=", " ", "  ", "\r\n", "\n", "\r", "\t", "a", "b", "item", "Item",
    "name", "x=\"1\"", "&amp;", "&#", ";", "<?xml version=\"1.0\"?>", "<!--", "-->", "<![CDATA[", "]]>", "'",
    "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "<a>", "</a>", "<b/>", "</A>", "text", "\0",
};

QString randomDocument(std::mt19937 &rng)
{
    std::uniform_int_distribution<int> count(0, 120);
    std::uniform_int_distribution<size_t> pick(0, std::size(kFragments) - 1);
    std::uniform_int_distribution<int> coin(0, 19);
    QString doc;
    const int n = count(rng);
    for (int i = 0; i < n; ++i) {
        if (coin(rng) == 0) {
            // Raw UTF-16 units, lone surrogates included.
            doc += QChar(char16_t(std::uniform_int_distribution<int>(0, 0xFFFF)(rng)));
        } else {
            const char *f = kFragments[pick(rng)];
            doc += f[0] == 0 ? QString(QChar(0)) : QString::fromUtf8(f);
        }
    }
    return doc;
}

const QString kSeed = QStringLiteral(
    "<settings version=\"3\">\r\n  <group name=\"Colours\" kind=\"theme\">\r\n    lead text\r\n"
    "    <key name=\"Back\">#ffffff</key>\r\n    <key name=\"Fore\" />\r\n  </group>\r\n"
    "  <list>\r\n    <item a=\"1\">one</item>\r\n    <item a=\"2\">two</item>\r\n  </list>\r\n</settings>\r\n");

QString mutate(QString doc, std::mt19937 &rng)
{
    std::uniform_int_distribution<int> edits(1, 6);
    std::uniform_int_distribution<size_t> pick(0, std::size(kFragments) - 1);
    const int n = edits(rng);
    for (int i = 0; i < n; ++i) {
        const qsizetype at = std::uniform_int_distribution<qsizetype>(0, doc.size())(rng);
        switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
        case 0:
            doc.insert(at, QString::fromUtf8(kFragments[pick(rng)]));
            break;
        case 1:
            doc.remove(at, std::uniform_int_distribution<int>(1, 8)(rng));
            break;
        case 2:
            if (at < doc.size())
                doc[at] = QChar(char16_t(std::uniform_int_distribution<int>(1, 127)(rng)));
            break;
        case 3:
            doc.truncate(at);
            break;
        }
    }
    return doc;
}

void checkTree(const TXMLElement *e)
{
    for (int i = 0; i < e->Count(); ++i) {
        const TXMLElement *c = e->Elements()[size_t(i)];
        ASSERT_EQ(c->CurrentIndex(), i);
        ASSERT_EQ(c->ParentElement(), e);
        checkTree(c);
    }
}

void parseOne(const QString &doc, bool ignoreLineFeeds)
{
    g_current = doc.toStdString();
    TXMLParser p;
    p.SetIgnoreLineFeeds(ignoreLineFeeds);
    if (!p.TryParse(doc).ok())
        return; // a fixed message is a fine outcome
    checkTree(p.RootElement());
    // What the writer produces must at least be read again without a fault.
    const QString written = p.XML();
    TXMLParser again;
    (void)again.TryParse(written);
}

} // namespace

TEST(XMLParserFuzz, RandomAndMutatedInputNeverCrashesOrHangs)
{
    const QString dir = QDir::tempPath();
    const QByteArray path = QDir(dir).filePath(QStringLiteral("kv-xmlparser-fuzz-crash-%1.xml").arg(getpid())).toLocal8Bit();
    std::strncpy(g_crashPath, path.constData(), sizeof g_crashPath - 1);
    auto oldSegv = std::signal(SIGSEGV, onFatalSignal);
    auto oldAbrt = std::signal(SIGABRT, onFatalSignal);
    auto oldBus = std::signal(SIGBUS, onFatalSignal);

    // A watchdog: a single input that takes more than 10 s is a hang. It saves the
    // input and aborts the run (the abort handler writes the same file).
    std::atomic<unsigned long> progress{0};
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        unsigned long last = progress.load();
        while (!cv.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) {
            const unsigned long now = progress.load();
            if (now == last) {
                static const char msg[] = "XML fuzz: one input ran over 10 s (hang)\n";
                (void)!::write(2, msg, sizeof msg - 1);
                std::abort();
            }
            last = now;
        }
    });

    const unsigned seed = qEnvironmentVariableIsSet("KV_FUZZ_SEED") ? qEnvironmentVariableIntValue("KV_FUZZ_SEED") : 20261217u;
    const int rounds = qEnvironmentVariableIsSet("KV_FUZZ_ROUNDS") ? qEnvironmentVariableIntValue("KV_FUZZ_ROUNDS") : 300000;
    std::mt19937 rng(seed);
    for (int i = 0; i < rounds; ++i) {
        const QString doc = (i % 2 == 0) ? randomDocument(rng) : mutate(kSeed, rng);
        parseOne(doc, i % 3 != 0);
        progress.fetch_add(1);
        if (HasFatalFailure()) {
            writeCurrentInput();
            ADD_FAILURE() << "input saved to " << g_crashPath;
            break;
        }
    }

    {
        std::lock_guard lock(m);
        done = true;
    }
    cv.notify_all();
    watchdog.join();
    std::signal(SIGSEGV, oldSegv);
    std::signal(SIGABRT, oldAbrt);
    std::signal(SIGBUS, oldBus);
}
