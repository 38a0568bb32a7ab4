/*
 * Keeps the report catalogue and the lists built from it for the configuration window. A
 * successful login calls loadTree, which reads the catalogue into engines, groups and reports;
 * later methods address a report by its group and report index. The list nodes hold handles to
 * elements of the catalogue's document, so edits change document and lists together and set
 * m_modified, which close checks before writing. Parameters are edited in the separate list
 * m_rows, filled by openParameters and written back by saveParameters. Outside engines are started
 * through m_runner and exchange data in one XML file per report id.
 */
#include "reportmanager.h"

#include <launcher/startandwait.h>
#include <db/connection.h>
#include <fs/fileresolver.h>
#include <foundation/booltext.h>
#include <passwords/userpasswords.h>
#include <prompter/prompter.h>
#include <registry/registry.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <core/atomicfile.h>

namespace kv::reports {

QString managertexts::previewNotInstalled(const QString &engine)
{
    return QStringLiteral("Unable to preview the report.  The report engine used for this\r\nreport is not installed on "
                          "this machine.  To install the report engine\r\non this machine, please navigate to the "
                          "Kelvaro server installation\r\ndirectory and run the install program named ")
           + engine + QStringLiteral(".exe");
}

QString managertexts::paramsNotInstalled(const QString &engine)
{
    return QStringLiteral("Unable to obtain parameters for the report.  The report engine used for \r\nthis report is "
                          "not installed on this machine.  To install the report engine\r\non this machine, please "
                          "navigate to the Kelvaro server installation\r\ndirectory and run the install program named ")
           + engine + QStringLiteral(".exe");
}

// The returned runner blocks until the program ends. A start failure is reworded to name the
// program; the callers here test only whether the run succeeded and do not look at the number.
ProgramRunner waitingProgramRunner()
{
    return [](const QString &program, const QStringList &arguments) -> Result<int> {
        auto ran = launch::startAndWait(program, arguments, {}, launch::WaitMode::Blocking);
        if (!ran)
            return ran.failure().reworded(QStringLiteral("Cannot start \"%1\": %2").arg(program, ran.error()));
        return ran;
    };
}

// The default catalogue stands in until a login loads the real one. The directory gets a closing
// slash if it has none, so "/srv/kv" becomes "/srv/kv/".
ReportManager::ReportManager(QString serverDir, std::shared_ptr<db::Connection> connection,
                             const registry::Registry &registry, prompt::Prompter &prompter)
    : m_serverDir(std::move(serverDir)), m_connection(std::move(connection)), m_registry(registry),
      m_prompter(prompter), m_runner(waitingProgramRunner()), m_catalogue(ReportCatalogue::defaults())
{
    if (!m_serverDir.endsWith(u'/'))
        m_serverDir += u'/';
}

QString ReportManager::cataloguePath() const
{
    // Found whatever the case of its name; a new file gets the spelling of the catalogue.
    return fs::defaultFileResolver().resolveForWrite(m_serverDir, catalogueFileName());
}

bool ReportManager::login(const QString &userId, const QString &password)
{
    // The user id is bound; only supervisors and holders of the report right qualify.
    auto rows = m_connection->query(QStringLiteral("SELECT USERS_ID FROM USERS WHERE OPERID = :id AND "
                                                   "(SEC_REPORT_CONF <> 0 OR SUPERVISOR <> 0) ORDER BY USERS_ID"),
                                    {{QStringLiteral(":id"), userId}});
    if (!rows) {
        m_prompter.error(managertexts::title(), rows.error());
        return false;
    }
    bool accepted = false;
    // More than one row may carry the same operator id, so each is tried until a password fits. An
    // error during a check ends the login at once instead of moving on to the next row, and no row
    // at all ends as a failed login.
    for ((*rows)->first(); !(*rows)->eof() && !accepted; (*rows)->next()) {
        auto checked = CheckUserPassword(*m_connection, (*rows)->value(0).toLongLong(), userId, password);
        if (!checked) {
            m_prompter.error(managertexts::title(), checked.error());
            return false;
        }
        accepted = *checked == PasswordCheck::Accepted;
    }
    if (!accepted) {
        m_prompter.error(managertexts::title(), managertexts::loginFailed());
        return false;
    }
    m_user = userId;
    loadTree();
    return true;
}

// Checks the right but no password, so the caller must already have proven who the user is.
bool ReportManager::loginVerified(const QString &userId)
{
    auto count = m_connection->scalar(QStringLiteral("SELECT COUNT(*) FROM USERS WHERE OPERID = :id AND "
                                                     "(SEC_REPORT_CONF <> 0 OR SUPERVISOR <> 0)"),
                                      {{QStringLiteral(":id"), userId}});
    // A failed query shows its own error, while a count of zero shows the login message; the order
    // of the test keeps count from being read when it holds an error.
    if (!count || count->toInt() <= 0) {
        m_prompter.error(managertexts::title(), count ? managertexts::loginFailed() : count.error());
        return false;
    }
    m_user = userId;
    loadTree();
    return true;
}

// Drops unsaved changes and rebuilds every list from the file. The lists must be refilled whenever
// m_catalogue is replaced, since their elements would otherwise still point into the former
// document.
void ReportManager::loadTree()
{
    m_modified = false;
    m_groups.clear();
    m_reports.clear();
    m_engines.clear();
    auto loaded = ReportCatalogue::load(cataloguePath());
    if (loaded)
        m_catalogue = std::move(*loaded);
    else {
        // A catalogue file that does not exist yet is normal and stays silent; other failures are
        // shown. In both cases the defaults are used, so the tree can still be built.
        if (!loaded.failedWith(ErrorKind::NotFound))
            m_prompter.error(managertexts::title(), loaded.error());
        m_catalogue = ReportCatalogue::defaults();
    }
    for (QDomElement e = m_catalogue.root().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("engines")) {
            for (QDomElement en = e.firstChildElement(); !en.isNull(); en = en.nextSiblingElement()) {
                const QString name = en.attribute(QStringLiteral("name"));
                // These two engines are left out, so engine() finds nothing for a report that
                // names one of them and its designer, parameters and preview buttons stay off.
                if (name == QLatin1String("kvcrpexi") || name == QLatin1String("kvcrxi"))
                    continue;
                tReportEngine engine;
                engine.Name = name;
                engine.Caption = en.attribute(QStringLiteral("caption"));
                // An absent attribute leaves the field at its default of false. "TRUE" and "true"
                // both set it, and other text such as "1" clears it.
                auto flag = [&](const char *attr, bool &field) {
                    if (en.hasAttribute(QLatin1String(attr)))
                        field = en.attribute(QLatin1String(attr)).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
                };
                flag("canedit", engine.AllowDesign);
                flag("alterparams", engine.AllowParams);
                flag("preview", engine.AllowPreview);
                flag("print", engine.AllowPrint);
                engine.Driver = engineProgram(m_registry, engineProgramsKey(), name);
                // Must follow the flags, because the standard engine can be designed even if its
                // entry says canedit="False".
                if (name == standardEngine())
                    engine.AllowDesign = true;
                m_engines.append(engine);
            }
        } else if (tag == sectionElementName(ReportSection::MainMenu) || tag == sectionElementName(ReportSection::Inquiry)) {
            const bool main = tag == sectionElementName(ReportSection::MainMenu);
            ReportNode group{true, main ? 0 : 1,
                             main ? QStringLiteral("Main Menu Reports") : QStringLiteral("Single Inquiry Reports"), e};
            QList<ReportNode> children;
            for (QDomElement r = e.firstChildElement(); !r.isNull(); r = r.nextSiblingElement())
                children.append({false, group.type, r.attribute(QStringLiteral("name")), r});
            // Both lists grow together, so m_reports[i] holds the reports of m_groups[i]; the
            // other methods rely on this shared index.
            m_groups.append(group);
            m_reports.append(children);
        }
    }
}

// Names are compared exactly, including case. The pointer leads into m_engines and is valid only
// until loadTree fills that list again; null means the engine is not listed.
const tReportEngine *ReportManager::engine(const QString &name) const
{
    for (const tReportEngine &e : m_engines)
        if (e.Name == name)
            return &e;
    return nullptr;
}

ReportButtons ReportManager::buttons(int group, int report) const
{
    ReportButtons b;
    // The designer button is visible if at least one engine allows design, whatever is focused.
    // Whether it can be used depends on the engine of the focused report, set further down.
    for (const tReportEngine &e : m_engines)
        b.designerVisible = b.designerVisible || e.AllowDesign;
    if (group < 0 || group >= m_groups.size() || report < 0 || report >= m_reports[group].size())
        return b;
    b.edit = b.remove = true;
    // With three reports, index 0 can only move down (0 + 1 < 3) and index 2 can only move up (2 +
    // 1 is not below 3).
    b.moveUp = report > 0;
    b.moveDown = report + 1 < m_reports[group].size();
    const QDomElement e = m_reports[group][report].element;
    if (e.hasAttribute(QStringLiteral("engine")))
        if (const tReportEngine *en = engine(e.attribute(QStringLiteral("engine")))) {
            b.designer = en->AllowDesign;
            b.parameters = en->AllowParams;
            b.preview = en->AllowPreview;
        }
    return b;
}

// Gives the starting values for a new report; nothing enters the catalogue until acceptReport. If
// there is just one engine it is chosen beforehand and locked.
ReportPage ReportManager::addReport(int focusedType) const
{
    ReportPage page;
    page.caption = QStringLiteral("New Report");
    page.newReport = true;
    if (m_engines.size() == 1) {
        page.engine = m_engines.first().Name;
        page.engineEnabled = false; // selected and read-only
    }
    page.type = focusedType;
    page.enabled = true;
    page.fileNameReadOnly = okEnabled(page) && page.engine == standardEngine();
    return page;
}

// Both indexes must name an existing report, as they are not checked here. Engine and type are
// locked, and acceptReport likewise leaves them alone for an existing report.
Result<ReportPage> ReportManager::editReport(int group, int report) const
{
    const ReportNode &node = m_reports[group][report];
    const QDomElement e = node.element;
    ReportPage page;
    page.caption = QStringLiteral("Edit Report");
    page.newReport = false;
    page.engine = e.attribute(QStringLiteral("engine"));
    page.engineEnabled = false;
    page.type = node.type;
    page.typeEnabled = false;
    page.name = e.attribute(QStringLiteral("name"));
    page.fileName = e.attribute(QStringLiteral("filename"));
    page.title = e.attribute(QStringLiteral("title"));
    // An absent flag counts as the catalogue's default; text that is no
    // Boolean cannot be edited here.
    auto flag = [&](const QString &attr, bool absent) -> std::optional<bool> {
        return e.hasAttribute(attr) ? TryStrToBool(e.attribute(attr)) : std::optional<bool>(absent);
    };
    const auto priv = flag(QStringLiteral("private"), false);
    const auto enabled = flag(QStringLiteral("enabled"), true);
    // Both flags are read before either is judged. If both are bad, the message quotes the text of
    // "private".
    if (!priv || !enabled)
        return makeError(ErrorKind::InvalidInput,
                         QStringLiteral("'%1' is not a valid boolean value")
                             .arg(!priv ? e.attribute(QStringLiteral("private")) : e.attribute(QStringLiteral("enabled"))));
    page.isPrivate = *priv;
    page.enabled = *enabled;
    page.fileNameReadOnly = !page.engine.isEmpty() && !page.name.trimmed().isEmpty()
                            && !page.fileName.trimmed().isEmpty() && page.engine == standardEngine();
    return page;
}

bool ReportManager::okEnabled(const ReportPage &page)
{
    return !page.engine.isEmpty() && page.type >= 0 && !page.name.isEmpty() && !page.fileName.isEmpty()
           && !page.title.isEmpty();
}

Result<void> ReportManager::acceptReport(const ReportPage &page, int group, int report)
{
    QDomElement e;
    if (page.newReport) {
        // loadTree makes groups of type 0 and 1 only, so a page with type -1 finds none and is
        // refused before anything has changed.
        int g = -1;
        for (int i = 0; i < m_groups.size(); ++i)
            if (m_groups[i].type == page.type)
                g = i;
        if (g < 0)
            return makeError(ErrorKind::NotFound, managertexts::noReportType());
        e = m_catalogue.document().createElement(QStringLiteral("report"));
        // QDomElement copies share one node, so the attributes set further down also show in the
        // document and in the entry added to m_reports.
        m_groups[g].element.appendChild(e);
        e.setAttribute(QStringLiteral("id"), newReportId());
        e.setAttribute(QStringLiteral("engine"), page.engine);
        m_reports[g].append({false, page.type, page.name, e});
    } else {
        e = m_reports[group][report].element;
        m_reports[group][report].text = page.name;
    }
    e.setAttribute(QStringLiteral("name"), page.name);
    // Only the last part of a path is kept. Backslashes are turned first because QFileInfo splits
    // at them only on Windows: "C:\rep\a.xml" becomes "C:/rep/a.xml" and then "a.xml".
    e.setAttribute(QStringLiteral("filename"), QFileInfo(QString(page.fileName).replace(u'\\', u'/')).fileName());
    e.setAttribute(QStringLiteral("title"), page.title);
    e.setAttribute(QStringLiteral("private"), page.isPrivate ? QStringLiteral("True") : QStringLiteral("False"));
    e.setAttribute(QStringLiteral("enabled"), page.enabled ? QStringLiteral("True") : QStringLiteral("False"));
    m_modified = true;
    return {};
}

bool ReportManager::removeReport(int group, int report)
{
    if (!m_prompter.confirm(managertexts::title(), managertexts::confirmRemove()))
        return false;
    // The element leaves the document and the entry leaves the list in the same call, which keeps
    // the indexes of later reports in step with the XML order.
    QDomElement e = m_reports[group][report].element;
    e.parentNode().removeChild(e);
    m_reports[group].removeAt(report);
    m_modified = true;
    return true;
}

// Meant for a delta of -1 or 1. The document moves one element while the list swaps two entries,
// and these agree only for neighbours: with A B C and a delta of 2 the document would read B C A
// but the list C B A. A step past either end does nothing.
void ReportManager::moveReport(int group, int report, int delta)
{
    const int other = report + delta;
    if (other < 0 || other >= m_reports[group].size())
        return;
    QDomElement e = m_reports[group][report].element;
    QDomElement o = m_reports[group][other].element;
    QDomNode parent = e.parentNode();
    // Inserting a node that already has a parent moves it, so no removal is needed first.
    if (delta < 0)
        parent.insertBefore(e, o);
    else
        parent.insertAfter(e, o);
    m_reports[group].swapItemsAt(report, other);
    m_modified = true;
}

QString ReportManager::parametersHeader(int group, int report) const
{
    return QStringLiteral("Specify the report parameters to use for the report named \"%1\"")
        .arg(m_reports[group][report].element.attribute(QStringLiteral("name")));
}

// The catalogue is written even when nothing was modified. If that fails, m_rows keeps its earlier
// contents.
Result<void> ReportManager::openParameters(int group, int report)
{
    if (auto saved = saveCatalogue(); !saved)
        return saved;
    m_rows = ReportCatalogue::parameters(m_reports[group][report].element);
    return {};
}

// One name serves both directions: reloadOutsideParameters reads the program's answer from it and
// previewOutside writes the values to it. Id "7" gives "7.xml" in the exchange folder.
QString ReportManager::exchangeFile(const QString &id) const
{
    return QDir(m_exchangeFolder).filePath(id + QStringLiteral(".xml"));
}

// Merges the engine's definitions into m_rows. Rows already there keep their caption, default and
// values, and nothing is removed; the catalogue changes only when saveParameters is called.
void ReportManager::reloadOutsideParameters(const QDomElement &report)
{
    const QString engineName = report.attribute(QStringLiteral("engine"));
    const tReportEngine *en = engine(engineName);
    if (!en || en->Driver.isEmpty()) {
        m_prompter.error(managertexts::title(), managertexts::paramsNotInstalled(engineName));
        return;
    }
    QDir().mkpath(m_exchangeFolder);
    const QString id = report.attribute(QStringLiteral("id"));
    const QString file = exchangeFile(id);
    QFile::remove(file); // an answer of an earlier run is not this run's answer
    if (auto ran = m_runner(en->Driver, {id, QStringLiteral("PARAMS")}); !ran) {
        m_prompter.error(managertexts::title(), ran.error());
        return;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        m_prompter.error(managertexts::title(), managertexts::noParameterFile());
        return;
    }
    QDomDocument doc;
    const bool parsed = bool(doc.setContent(f.readAll()));
    const QDomElement defs = doc.documentElement().firstChildElement(QStringLiteral("definitions"));
    // Unreadable XML, no "definitions" element and an empty one all end with the same message.
    if (!parsed || defs.isNull() || defs.firstChildElement().isNull()) {
        m_prompter.error(managertexts::title(), managertexts::noParameters());
        return;
    }
    for (QDomElement d = defs.firstChildElement(); !d.isNull(); d = d.nextSiblingElement()) {
        const QString name = d.attribute(QStringLiteral("name"));
        bool known = false;
        // Rows added earlier in this loop are compared too, so an answer with both "CustId" and
        // "CUSTID" adds only the first.
        for (const ReportParameter &p : std::as_const(m_rows))
            known = known || p.name.compare(name, Qt::CaseInsensitive) == 0;
        if (known)
            continue;
        ReportParameter p;
        p.name = name;
        p.caption = d.attribute(QStringLiteral("prompt"));
        p.dataType = d.attribute(QStringLiteral("orvtype"));
        for (QDomElement v = d.firstChildElement(); !v.isNull(); v = v.nextSiblingElement())
            p.values.append(v.text());
        m_rows.append(p);
    }
}

bool ReportManager::deleteParameter(int row)
{
    // The range is tested before the question, so a bad row returns false without asking the user.
    if (row < 0 || row >= m_rows.size() || !m_prompter.confirm(managertexts::title(), managertexts::confirmDeleteParameter()))
        return false;
    m_rows.removeAt(row);
    return true;
}

// Swaps two rows of the working list; both positions must lie inside it, otherwise the call does
// nothing.
void ReportManager::moveParameter(int row, int delta)
{
    const int other = row + delta;
    if (row < 0 || other < 0 || other >= m_rows.size() || row >= m_rows.size())
        return;
    m_rows.swapItemsAt(row, other);
    m_modified = true;
}

// The element is passed by value but still refers to the report's node, so the rows reach the
// catalogue document. The file itself is written later, by saveCatalogue or close.
void ReportManager::saveParameters(QDomElement report)
{
    ReportCatalogue::setParameters(report, m_rows);
    m_modified = true;
}

Result<void> ReportManager::previewOutside(const QDomElement &report, const QString &values)
{
    const QString engineName = report.attribute(QStringLiteral("engine"));
    const tReportEngine *en = engine(engineName);
    if (!en || en->Driver.isEmpty())
        return makeError(ErrorKind::NotConfigured, managertexts::previewNotInstalled(engineName));
    QDir().mkpath(m_exchangeFolder);
    const QString id = report.attribute(QStringLiteral("id"));
    // The values must be on disk before the program starts, because it is given just the id and
    // the word PREVIEW. If writing fails, the program is not run.
    if (auto written = writeFileAtomically(exchangeFile(id), values.toUtf8()); !written)
        return written;
    auto ran = m_runner(en->Driver, {id, QStringLiteral("PREVIEW")});
    if (!ran)
        return ran.failure();
    return {};
}

Result<void> ReportManager::saveCatalogue()
{
    return m_catalogue.save(cataloguePath());
}

// A failed save is returned to the caller and m_modified stays set, so a further call tries to
// write again.
Result<void> ReportManager::close()
{
    if (!m_modified)
        return {};
    return saveCatalogue();
}

// Whole words are compared without regard to case: "enddate" gives "Date Ending", while a type not
// named here, such as "Number", is returned as it is.
QString ReportManager::dataTypeCaption(const QString &dataType)
{
    if (dataType.compare(QLatin1String("Boolean"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("True/False");
    if (dataType.compare(QLatin1String("EndDate"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Date Ending");
    if (dataType.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Date Beginning");
    return dataType;
}

} // namespace kv::reports
