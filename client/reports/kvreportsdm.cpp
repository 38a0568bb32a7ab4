/*
 * Offers the catalogue's reports as menu items and runs them, either in the built-in engine or
 * through an outside program. SetServerDir fixes the catalogue's path, BuildMenu loads it and
 * fills the list of nodes the menu items point into, and runReport takes such a node with its
 * values text. Single-record printouts build their values text themselves and then join the same
 * path. The loaded catalogue, the nodes and the installed engines are shared state that BuildMenu
 * replaces.
 */
#include "kvreportsdm.h"

#include <launcher/startandwait.h>
#include <db/connection.h>
#include <fs/fileresolver.h>
#include <registry/registry.h>
#include <report/reportengine.h>
#include <reportcatalogue/reportparams.h>

#include <QDir>
#include <QFileInfo>
#include <core/atomicfile.h>

namespace kv::client::reports {

using kv::reports::ReportCatalogue;
using kv::reports::ReportSection;

TKvReportsDm::TKvReportsDm(std::shared_ptr<db::Connection> connection, const registry::Registry &registry)
    : m_connection(std::move(connection)), m_registry(registry), m_formats(FormatSettings::system())
{
    // The default runner blocks until the program ends. A failure is reworded to name the program;
    // otherwise the result is passed on as it is. setRunner can put another one in its place.
    m_runner = [](const QString &program, const QStringList &arguments) -> Result<int> {
        auto ran = launch::startAndWait(program, arguments, {}, launch::WaitMode::Blocking);
        if (!ran)
            return ran.failure().reworded(QStringLiteral("Cannot start \"%1\": %2").arg(program, ran.error()));
        return ran;
    };
}

void TKvReportsDm::SetServerDir(const QString &path)
{
    // The folder is kept with a trailing slash: "/srv/data" becomes "/srv/data/", while
    // "/srv/data/" stays as it is. The catalogue's path is derived here, so it follows each change
    // of folder.
    m_serverDir = path.endsWith(u'/') ? path : path + u'/';
    m_cataloguePath = fs::defaultFileResolver().resolveForWrite(m_serverDir, kv::reports::catalogueFileName());
}

bool TKvReportsDm::ConfigExists() const
{
    return QFileInfo(m_cataloguePath).isFile();
}

QString TKvReportsDm::enginePath(const QString &engine) const
{
    // Engine names match without regard to case. An empty result means that the engine is not
    // installed, which BuildMenu uses to leave its reports out.
    for (const auto &[name, path] : m_engines)
        if (name.compare(engine, Qt::CaseInsensitive) == 0)
            return path;
    return {};
}

Result<QList<ReportMenuItem>> TKvReportsDm::BuildMenu(bool isSupervisor)
{
    // Emptied before loading, so a failed build leaves no nodes or engines of an earlier menu
    // behind.
    m_nodes.clear();
    m_engines.clear();
    auto loaded = ReportCatalogue::load(m_cataloguePath);
    if (!loaded)
        return loaded.failure();
    m_catalogue = std::move(*loaded);
    if (!m_catalogue.hasEngines())
        return makeError(ErrorKind::InvalidInput, missingEngines());
    // This version registers engine programs under its own key; the keys of
    // the two versions before it are still read.
    const QStringList keys = {kv::reports::engineProgramsKey(),
                              QStringLiteral("\\SOFTWARE\\Orvanel\\Kelvaro 3\\KVREPORTS"),
                              QStringLiteral("\\SOFTWARE\\Orvanel\\Kelvaro 4\\KVREPORTS")};
    for (const auto &engine : m_catalogue.engines()) {
        for (const QString &key : keys) {
            // The first key that exists decides. The loop ends after it even when it holds no
            // program for this engine, so a later key is consulted just when the earlier ones are
            // absent.
            if (!m_registry.keyExists(key))
                continue;
            const QString path = kv::reports::engineProgram(m_registry, key, engine.name);
            if (!path.isEmpty())
                m_engines.append(qMakePair(engine.name, path));
            break;
        }
    }
    QList<ReportMenuItem> items;
    for (const QDomElement &report : m_catalogue.reports(ReportSection::MainMenu)) {
        const QString engine = report.attribute(QStringLiteral("engine"));
        const bool standard = engine.compare(kv::reports::standardEngine(), Qt::CaseInsensitive) == 0;
        // A report for an outside engine needs that program installed; the standard engine is
        // built in and needs no path.
        if (!standard && enginePath(engine).isEmpty())
            continue;
        if (!ReportCatalogue::isEnabled(report))
            continue;
        if (!isSupervisor && ReportCatalogue::isPrivate(report))
            continue;
        // Nodes and items grow together after all the checks, so an item's index fits the node
        // list and not the catalogue. If the second of three reports is skipped, the third gets
        // node 1.
        m_nodes.append(report);
        items.append({report.attribute(QStringLiteral("name")),
                      engine.compare(QLatin1String("kvcrxi"), Qt::CaseInsensitive) == 0 ? 33 : 32,
                      int(m_nodes.size()) - 1, false});
    }
    // "Configure" belongs to no report. Its index of -1 makes node() return a null element.
    if (isSupervisor)
        items.append({QStringLiteral("Configure"), 34, -1, true});
    return items;
}

QString TKvReportsDm::parameterFile(const QString &id) const
{
    // The id names the file; it comes from the catalogue, so only its base name is used.
    return QDir(m_exchangeFolder).filePath(QFileInfo(QString(id).replace(u'\\', u'/')).fileName() + QStringLiteral(".xml"));
}

Result<void> TKvReportsDm::writeParameterFile(const QString &id, const QString &text) const
{
    QDir().mkpath(m_exchangeFolder);
    return writeFileAtomically(parameterFile(id), text.toUtf8());
}

Result<std::optional<report::PageModel>> TKvReportsDm::runReport(const QDomElement &node, const QString &values)
{
    const QString id = node.attribute(QStringLiteral("id"));
    // Written before the engine is chosen. An outside program is started with just the id and
    // PREVIEW, so the values have to be on disk by then.
    if (auto written = writeParameterFile(id, values); !written)
        return written.failure();
    const QString engine = node.attribute(QStringLiteral("engine"));
    if (engine.compare(kv::reports::standardEngine(), Qt::CaseInsensitive) != 0) {
        auto ran = m_runner(enginePath(engine), {id, QStringLiteral("PREVIEW")});
        if (!ran)
            return ran.failure();
        // An empty optional is a success without pages, which callers must tell apart from a
        // failure.
        return std::optional<report::PageModel>();
    }
    // Reduced to the base name, so the path stays inside REPORTS whatever folders the attribute
    // names.
    const QString name = QFileInfo(node.attribute(QStringLiteral("filename")).replace(u'\\', u'/')).fileName();
    const QString design = fs::defaultFileResolver().resolveForWrite(m_serverDir, QStringLiteral("REPORTS/") + name);
    report::ReportEngine runner;
    if (auto loaded = runner.loadDesignFile(design); !loaded)
        return loaded.failure();
    runner.setConnection(m_connection);
    runner.setFormatSettings(m_formats);
    auto parsed = kv::reports::parseParamValues(values);
    if (!parsed)
        return parsed.failure();
    // The values go in after the design is loaded and the formats are set, and before prepare
    // builds the pages from them.
    if (auto applied = kv::reports::applyParamValues(*parsed, runner, m_formats); !applied)
        return applied.failure();
    auto model = runner.prepare();
    if (!model)
        return model.failure();
    return std::optional<report::PageModel>(std::move(*model));
}

Result<QList<QDomElement>> TKvReportsDm::singleReports(QChar kind)
{
    // Loads the catalogue just when none is held, so single prints work without a menu having been
    // built. A file changed on disk is read again by BuildMenu, not here. Engines are not required
    // either.
    if (m_catalogue.root().isNull()) {
        auto loaded = ReportCatalogue::load(m_cataloguePath);
        if (!loaded)
            return loaded.failure();
        m_catalogue = std::move(*loaded);
    }
    ReportSection section;
    switch (kind.toUpper().unicode()) {
    case 'B': section = ReportSection::KnownIssue; break;
    case 'I': section = ReportSection::Inquiry; break;
    case 'R': section = ReportSection::Rma; break;
    // An unknown letter gives the same message as a section without reports.
    default: return makeError(ErrorKind::NotFound, noSingleReports());
    }
    const QList<QDomElement> reports = m_catalogue.reports(section);
    if (reports.isEmpty())
        return makeError(ErrorKind::NotFound, noSingleReports());
    return reports;
}

Result<std::optional<report::PageModel>> TKvReportsDm::printSingle(const QDomElement &report, const QString &user,
                                                                   int recordId)
{
    return runReport(report,
                     kv::reports::singleRecordParamValues(report.attribute(QStringLiteral("title")), user, recordId));
}

QString TKvReportsDm::reportManagerProgram() const
{
    return fs::defaultFileResolver().resolveForWrite(m_serverDir, QStringLiteral("KvReports"));
}

} // namespace kv::client::reports
