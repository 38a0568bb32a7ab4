#include "programcontext.h"

#include <db/connection.h>
#include <fs/fileresolver.h>
#include <launcher/launcher.h>
#include <prompter/prompter.h>
#include <registry/iniregistry.h>
#include <settings/kelvarosettings.h>

namespace kv::program {

namespace {

Result<ServerFolder> readServerFolder(const registry::Registry *registry, const QString &why)
{
    if (!registry)
        return makeError(ErrorKind::NotConfigured, why);
    return ServerFolder::fromRegistry(*registry);
}

} // namespace

QString dataLinkRelativePath()
{
    return QStringLiteral("Configuration/KvConfig.udl");
}

Result<QString> findDataLink(const ServerFolder &folder)
{
    if (!folder.isNull()) {
        if (auto found = fs::defaultFileResolver().find(folder.path(), dataLinkRelativePath()))
            return *found;
    }
    return makeError(ErrorKind::NotFound,
                     QStringLiteral("Unable to locate %1.").arg(folder.filePath(dataLinkRelativePath())));
}

ProgramContext::ProgramContext(QString title, prompt::Prompter &prompter)
    : ProgramContext(std::move(title), prompter, std::make_unique<registry::IniRegistry>())
{
}

ProgramContext::ProgramContext(QString title, prompt::Prompter &prompter,
                               std::unique_ptr<registry::Registry> registry, QString why)
    : m_title(std::move(title))
    , m_prompter(prompter)
    , m_registry(std::move(registry))
    , m_registryProblem(m_registry ? QString() : std::move(why))
    , m_serverFolder(readServerFolder(m_registry.get(), m_registryProblem))
    , m_launcher(std::make_unique<launch::DesktopLauncher>())
{
}

ProgramContext::~ProgramContext() = default;

QString ProgramContext::serverPath() const
{
    return m_serverFolder ? m_serverFolder->path() : QString();
}

Result<QString> ProgramContext::dataLink() const
{
    if (!m_serverFolder)
        return m_serverFolder.failure();
    return findDataLink(*m_serverFolder);
}

Result<std::shared_ptr<db::Connection>> ProgramContext::connection()
{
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
        m_settings = std::make_unique<TConfigureKelvaroSettings>(*opened, m_registry.get());
    }
    return m_settings.get();
}

void ProgramContext::setLauncher(std::unique_ptr<launch::Launcher> launcher)
{
    m_launcher = std::move(launcher);
}

int ProgramContext::fail(const QString &message)
{
    m_prompter.error(m_title, message);
    return 1;
}

} // namespace kv::program
