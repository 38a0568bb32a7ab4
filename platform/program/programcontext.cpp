/*
 * Assembles the parts a program runs on and keeps them for its lifetime. The constructors settle
 * the prompter, registry and launcher and read the server folder at once, keeping a failure as a
 * result instead of throwing. The rest is lazy: settings() asks for connection(), which asks for
 * dataLink(), which needs the server folder, and a failure at any step is passed up to the caller.
 */
#include "programcontext.h"

#include <db/connection.h>
#include <launcher/launcher.h>
#include <prompter/prompter.h>
#include <registry/iniregistry.h>
#include <settings/kelvarosettings.h>

#include <cstdio>

namespace kv::program {

namespace {

// A null registry becomes a NotConfigured error carrying `why`, which later surfaces through
// dataLink() and whatever depends on it.
Result<ServerFolder> readServerFolder(const registry::Registry *registry, const QString &why)
{
    if (!registry)
        return makeError(ErrorKind::NotConfigured, why);
    return ServerFolder::fromRegistry(*registry);
}

// The prompter of a console program: messages to the standard error stream,
// questions answered as a closed box would answer them.
class ConsolePrompter : public prompt::Prompter {
public:
    prompt::Answer message(prompt::Kind, const QString &caption, const QString &text, prompt::Buttons buttons) override
    {
        const QByteArray line = (caption.isEmpty() ? text : caption + QStringLiteral(": ") + text).toLocal8Bit();
        // Standard output is buffered apart from standard error; flushing it first keeps earlier
        // output ahead of this message when both reach the same terminal.
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
        return prompt::escapeAnswer(buttons);
    }
    int choose(prompt::Kind kind, const QString &caption, const QString &text, const prompt::Choice &choice) override
    {
        // The returned answer is dropped: the call only prints the text, and the choice's own
        // escape button is the result.
        message(kind, caption, text, prompt::Buttons::Ok);
        return choice.escapeButton;
    }
    // The three input requests print nothing and report that no value was given.
    std::optional<QString> askText(const QString &, const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> openFileName(const QString &, const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> saveFileName(const QString &, const QString &, const QString &) override { return std::nullopt; }
};

} // namespace

ProgramContext::ProgramContext(QString title, prompt::Prompter &prompter)
    : ProgramContext(std::move(title), &prompter, std::make_unique<registry::IniRegistry>(), QString())
{
}

ProgramContext::ProgramContext(QString title)
    : ProgramContext(std::move(title), nullptr, std::make_unique<registry::IniRegistry>(), QString())
{
}

ProgramContext::ProgramContext(QString title, prompt::Prompter &prompter,
                               std::unique_ptr<registry::Registry> registry, QString why)
    : ProgramContext(std::move(title), &prompter, std::move(registry), std::move(why))
{
}

// Members are initialised in their order of declaration in the class, and this list relies on it:
// the owned registry precedes the pointer to it, and both precede the server folder read through
// it. `why` is kept only when there is no registry.
ProgramContext::ProgramContext(QString title, prompt::Prompter *prompter,
                               std::unique_ptr<registry::Registry> registry, QString why)
    : m_title(std::move(title))
    , m_consolePrompter(prompter ? nullptr : std::make_unique<ConsolePrompter>())
    , m_prompter(prompter ? prompter : m_consolePrompter.get())
    , m_ownedRegistry(std::move(registry))
    , m_registry(m_ownedRegistry.get())
    , m_registryProblem(m_registry ? QString() : std::move(why))
    , m_serverFolder(readServerFolder(m_registry, m_registryProblem))
    , m_ownedLauncher(std::make_unique<launch::DesktopLauncher>())
    , m_launcher(m_ownedLauncher.get())
{
}

// The owning pointers stay null here, so the caller must keep the prompter, registry and launcher
// alive longer than the context.
ProgramContext::ProgramContext(QString title, prompt::Prompter &prompter, registry::Registry &registry,
                               launch::Launcher &launcher)
    : m_title(std::move(title))
    , m_prompter(&prompter)
    , m_registry(&registry)
    , m_serverFolder(readServerFolder(m_registry, QString()))
    , m_launcher(&launcher)
{
}

// Defaulted here because destroying the owned parts needs their complete types, which the header
// only forward-declares.
ProgramContext::~ProgramContext() = default;

QString ProgramContext::serverPath() const
{
    return m_serverFolder ? m_serverFolder->path() : QString();
}

Result<QString> ProgramContext::dataLink() const
{
    // The folder's own failure is returned, so the caller learns why there is none. The link is
    // searched for afresh on each call.
    if (!m_serverFolder)
        return m_serverFolder.failure();
    return findDataLink(*m_serverFolder);
}

Result<std::shared_ptr<db::Connection>> ProgramContext::connection()
{
    // Only a successful open is remembered; after a failure the next call tries again.
    if (m_connection)
        return m_connection;
    auto link = dataLink();
    if (!link)
        return link.failure();
    auto opened = db::Connection::openUdl(*link);
    if (!opened)
        return opened.failure();
    m_connection = *opened;
    return m_connection;
}

Result<TConfigureKelvaroSettings *> ProgramContext::settings()
{
    if (!m_settings) {
        auto opened = connection();
        if (!opened)
            return opened.failure();
        // The registry pointer cannot be null at this point, as connection() fails without a
        // server folder and that cannot be read without a registry. The context keeps ownership of
        // the store it returns.
        m_settings = std::make_unique<TConfigureKelvaroSettings>(*opened, m_registry);
    }
    return m_settings.get();
}

void ProgramContext::setLauncher(std::unique_ptr<launch::Launcher> launcher)
{
    // Any launcher the context owned is destroyed here, so references taken earlier from
    // launcher() become invalid; a borrowed one is merely no longer used. The new launcher must
    // not be null, since launcher() dereferences it.
    m_ownedLauncher = std::move(launcher);
    m_launcher = m_ownedLauncher.get();
}

int ProgramContext::fail(const QString &message)
{
    m_prompter->error(m_title, message);
    return 1;
}

} // namespace kv::program
