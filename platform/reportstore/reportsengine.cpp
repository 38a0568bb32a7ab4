/*
 * Ties a catalogue item, an XML element, to its design file in the REPORTS folder and to a report
 * engine that can run it. Loading, parameter derivation and saving all go through layoutPath, so
 * they agree on one file. load builds on newEngine, and ReloadParams on load, whose engine it uses
 * just to read the design's variables.
 */
#include "reportsengine.h"

#include <fs/fileresolver.h>

#include <QDir>
#include <QFileInfo>
#include <core/atomicfile.h>

namespace kv::reports {

TFastReportsEngine::TFastReportsEngine(QString serverDir, std::shared_ptr<db::Connection> connection)
    : m_serverDir(std::move(serverDir)), m_connection(std::move(connection))
{
}

QString TFastReportsEngine::layoutPath(const QDomElement &item) const
{
    // The file name comes from the catalogue: a base name only, so that a
    // catalogue entry cannot reach outside the REPORTS folder.
    const QString name = QFileInfo(item.attribute(QStringLiteral("filename")).replace(u'\\', u'/')).fileName();
    return fs::defaultFileResolver().resolveForWrite(m_serverDir, QStringLiteral("REPORTS/") + name);
}

bool TFastReportsEngine::layoutExists(const QDomElement &item) const
{
    // Without a file name layoutPath would point at the folder itself, so that case is answered
    // first.
    return !item.attribute(QStringLiteral("filename")).isEmpty() && QFileInfo(layoutPath(item)).isFile();
}

std::unique_ptr<report::ReportEngine> TFastReportsEngine::newEngine(const QDomElement &item) const
{
    auto engine = std::make_unique<report::ReportEngine>();
    engine->setConnection(m_connection);
    engine->setTitle(item.attribute(QStringLiteral("title")));
    engine->setDesignFolder(QFileInfo(layoutPath(item)).absolutePath());
    return engine;
}

Result<std::unique_ptr<report::ReportEngine>> TFastReportsEngine::load(const QDomElement &item) const
{
    auto engine = newEngine(item);
    if (auto loaded = engine->loadDesignFile(layoutPath(item)); !loaded)
        return loaded.failure();
    return engine;
}

// QDomElement is a handle to shared data, so although `item` is passed by value, the appended
// elements appear in the caller's document. An item without a design file gives 0, not an error.
Result<int> TFastReportsEngine::ReloadParams(QDomElement item) const
{
    if (!layoutExists(item))
        return 0;
    auto engine = load(item);
    if (!engine)
        return engine.failure();
    int added = 0;
    QDomDocument doc = item.ownerDocument();
    for (const QString &name : (*engine)->variableNames(QStringLiteral("Parameters"))) {
        bool known = false;
        // The children are scanned again for each variable, including those just appended, so
        // design names that differ only in case, such as "Year" and "YEAR", add one element. The
        // element's tag is not looked at.
        for (QDomElement p = item.firstChildElement(); !p.isNull(); p = p.nextSiblingElement())
            known = known || p.attribute(QStringLiteral("name")).compare(name, Qt::CaseInsensitive) == 0;
        if (known)
            continue;
        QDomElement p = doc.createElement(QStringLiteral("parameter"));
        p.setAttribute(QStringLiteral("name"), name);
        p.setAttribute(QStringLiteral("caption"), name);
        p.setAttribute(QStringLiteral("datatype"), QStringLiteral("String"));
        const QVariant value = (*engine)->design().variables[(*engine)->design().variableIndex(name)].value;
        // A variable without a value gets no "default" attribute at all, rather than an empty one.
        if (!value.isNull() && !value.toString().isEmpty())
            p.setAttribute(QStringLiteral("default"), value.toString());
        p.setAttribute(QStringLiteral("fixed"), QStringLiteral("0"));
        item.appendChild(p);
        ++added;
    }
    return added;
}

Result<void> TFastReportsEngine::saveLayout(const QDomElement &item, const QByteArray &xml) const
{
    // The folder is created first because a server folder that has never held a layout may lack
    // it.
    QDir().mkpath(QFileInfo(layoutPath(item)).absolutePath());
    return writeFileAtomically(layoutPath(item), xml);
}

} // namespace kv::reports
