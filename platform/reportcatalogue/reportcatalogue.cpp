/*
 * Keeps the report catalogue as one DOM tree and offers typed views on it. Engines and parameters
 * are copied out into plain structs, while sections and reports are handed out as QDomElement
 * handles into the tree, so a change made through a handle is a change to the catalogue and goes
 * out with the next save. Loading checks only that the text is well-formed XML; lookups that find
 * nothing give null elements or empty lists instead of errors.
 */
#include "reportcatalogue.h"

#include <foundation/booltext.h>
#include <registry/registry.h>

#include <QFile>
#include <core/atomicfile.h>
#include <QUuid>

namespace kv::reports {

namespace {

// The four section names here have to match sectionElementName(), which is how section() finds
// them.
const char kDefaultCatalogue[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<kelvaro-reports version=\"1.0\">"
                                 "<engines>"
                                 "<engine name=\"standard\" caption=\"Kelvaro Standard Reports\" canedit=\"false\" "
                                 "alterparams=\"true\" preview=\"true\" print=\"true\" contype=\"internal\"/>"
                                 "</engines>"
                                 "<main-menu-reports/><inquiry-reports/><rma-reports/><known-issue-reports/>"
                                 "</kelvaro-reports>";

bool flagAttribute(const QDomElement &e, const QString &name)
{
    // Only the word "true", in any case, counts. A missing attribute reads as empty text and so
    // gives false, and so does a number such as "1".
    return e.attribute(name).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString sectionElementName(ReportSection section)
{
    switch (section) {
    case ReportSection::MainMenu: return QStringLiteral("main-menu-reports");
    case ReportSection::Inquiry: return QStringLiteral("inquiry-reports");
    case ReportSection::Rma: return QStringLiteral("rma-reports");
    case ReportSection::KnownIssue: return QStringLiteral("known-issue-reports");
    }
    return {};
}

ReportCatalogue ReportCatalogue::defaults()
{
    // The result is unwrapped without a test, so the constant must stay well-formed XML.
    return *fromXml(kDefaultCatalogue);
}

ReportCatalogue ReportCatalogue::importDefaults()
{
    ReportCatalogue c = defaults();
    // createElement() only makes a node that belongs to the document; it is not part of the
    // catalogue until appendChild() below.
    QDomElement engine = c.m_doc.createElement(QStringLiteral("engine"));
    engine.setAttribute(QStringLiteral("name"), QStringLiteral("kvcrxi"));
    engine.setAttribute(QStringLiteral("caption"), QStringLiteral("Crystal Reports XI"));
    engine.setAttribute(QStringLiteral("canedit"), QStringLiteral("false"));
    engine.setAttribute(QStringLiteral("alterparams"), QStringLiteral("true"));
    engine.setAttribute(QStringLiteral("preview"), QStringLiteral("true"));
    engine.setAttribute(QStringLiteral("print"), QStringLiteral("true"));
    engine.setAttribute(QStringLiteral("contype"), QStringLiteral("odbc"));
    // Relies on the `engines` element of the default text: appending to a null element would add
    // nothing.
    c.root().firstChildElement(QStringLiteral("engines")).appendChild(engine);
    return c;
}

Result<ReportCatalogue> ReportCatalogue::fromXml(const QByteArray &xml)
{
    ReportCatalogue c;
    QString message;
    int line = 0, column = 0;
    // Neither the root's name nor the sections are checked. A well-formed document of another kind
    // is accepted and then shows no engines and no reports.
    if (!c.m_doc.setContent(xml, &message, &line, &column))
        return makeError(ErrorKind::InvalidInput,
                         QStringLiteral("The report catalogue is not valid XML (line %1, column %2): %3")
                             .arg(line).arg(column).arg(message));
    return c;
}

Result<ReportCatalogue> ReportCatalogue::load(const QString &path)
{
    QFile f(path);
    if (!f.exists())
        return makeError(ErrorKind::NotFound, QStringLiteral("The report catalogue \"%1\" does not exist").arg(path));
    if (!f.open(QIODevice::ReadOnly))
        return makeError(ErrorKind::Io, QStringLiteral("Cannot read \"%1\": %2").arg(path, f.errorString()));
    auto c = fromXml(f.readAll());
    // fromXml() knows only the bytes, so the path is added to its message here.
    if (!c)
        return c.failure().reworded(QStringLiteral("%1 (%2)").arg(c.error(), path));
    return c;
}

Result<void> ReportCatalogue::save(const QString &path) const
{
    return writeFileAtomically(path, m_doc.toByteArray(1));
}

QList<ReportEngineInfo> ReportCatalogue::engines() const
{
    QList<ReportEngineInfo> out;
    const QDomElement engines = root().firstChildElement(QStringLiteral("engines"));
    // Each child element counts as an engine whatever its tag; comments and text between them are
    // skipped.
    for (QDomElement e = engines.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        ReportEngineInfo info;
        info.name = e.attribute(QStringLiteral("name"));
        info.caption = e.attribute(QStringLiteral("caption"));
        info.canEdit = flagAttribute(e, QStringLiteral("canedit"));
        info.alterParams = flagAttribute(e, QStringLiteral("alterparams"));
        info.preview = flagAttribute(e, QStringLiteral("preview"));
        info.print = flagAttribute(e, QStringLiteral("print"));
        info.conType = e.attribute(QStringLiteral("contype"));
        out.append(info);
    }
    return out;
}

QDomElement ReportCatalogue::section(ReportSection s) const
{
    return root().firstChildElement(sectionElementName(s));
}

QList<QDomElement> ReportCatalogue::reports(ReportSection s) const
{
    QList<QDomElement> out;
    // A missing section is a null element, whose first child is null as well, so the loop does not
    // run and the list is empty.
    for (QDomElement e = section(s).firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        out.append(e);
    return out;
}

// The report starts with just its id and engine. The caller fills in the rest through the returned
// handle, which already points into the catalogue. The document needs a root element, as a missing
// section is hung under it.
QDomElement ReportCatalogue::addReport(ReportSection s, const QString &engine)
{
    QDomElement sec = section(s);
    if (sec.isNull()) {
        sec = m_doc.createElement(sectionElementName(s));
        root().appendChild(sec);
    }
    QDomElement report = m_doc.createElement(QStringLiteral("report"));
    report.setAttribute(QStringLiteral("id"), newReportId());
    report.setAttribute(QStringLiteral("engine"), engine);
    sec.appendChild(report);
    return report;
}

QList<ReportParameter> ReportCatalogue::parameters(const QDomElement &report)
{
    QList<ReportParameter> out;
    for (QDomElement e = report.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        ReportParameter p;
        p.name = e.attribute(QStringLiteral("name"));
        p.caption = e.attribute(QStringLiteral("caption"));
        p.dataType = e.attribute(QStringLiteral("datatype"));
        // attribute() gives empty text both for an absent and for an empty attribute; hasDefault
        // and hasFixed keep the two apart.
        p.hasDefault = e.hasAttribute(QStringLiteral("default"));
        p.defaultValue = e.attribute(QStringLiteral("default"));
        p.hasFixed = e.hasAttribute(QStringLiteral("fixed"));
        // A `fixed` text that cannot be read counts as false here, whereas
        // ReportParamsModel::renderParams() refuses it.
        p.fixed = p.hasFixed && TryStrToBool(e.attribute(QStringLiteral("fixed"))).value_or(false);
        for (QDomElement v = e.firstChildElement(); !v.isNull(); v = v.nextSiblingElement())
            p.values.append(v.text());
        out.append(p);
    }
    return out;
}

void ReportCatalogue::setParameters(QDomElement report, const QList<ReportParameter> &parameters)
{
    // Takes the first child until none is left, because the list shrinks with each removal. Text
    // and comments inside the report go too.
    while (!report.firstChild().isNull())
        report.removeChild(report.firstChild());
    // The new elements must come from the document that owns the report.
    QDomDocument doc = report.ownerDocument();
    for (const ReportParameter &p : parameters) {
        QDomElement e = doc.createElement(QStringLiteral("parameter"));
        e.setAttribute(QStringLiteral("name"), p.name);
        e.setAttribute(QStringLiteral("caption"), p.caption);
        e.setAttribute(QStringLiteral("datatype"), p.dataType);
        e.setAttribute(QStringLiteral("default"), p.defaultValue);
        // Both `default` and `fixed` are written even when hasDefault or hasFixed is false, so
        // reading the parameters back sets both flags.
        e.setAttribute(QStringLiteral("fixed"), p.fixed ? QStringLiteral("-1") : QStringLiteral("0"));
        // Joining and splitting again gives one `value` per line, not per list entry: an entry
        // with a line break becomes two. Trimming drops blank lines at both ends but keeps inner
        // ones, so "A", "", "B", "" is written as "A", "", "B".
        const QString values = p.values.join(QStringLiteral("\r\n")).trimmed();
        if (!values.isEmpty())
            for (QString line : values.split(u'\n')) {
                if (line.endsWith(u'\r'))
                    line.chop(1);
                QDomElement v = doc.createElement(QStringLiteral("value"));
                v.appendChild(doc.createTextNode(line));
                e.appendChild(v);
            }
        report.appendChild(e);
    }
}

bool ReportCatalogue::isEnabled(const QDomElement &report)
{
    if (!report.hasAttribute(QStringLiteral("enabled")))
        return true;
    // An `enabled` text that cannot be read is treated like an absent one, so a damaged flag does
    // not disable a report.
    return TryStrToBool(report.attribute(QStringLiteral("enabled"))).value_or(true);
}

bool ReportCatalogue::isPrivate(const QDomElement &report)
{
    if (!report.hasAttribute(QStringLiteral("private")))
        return false;
    // An unreadable text again falls back to the value for an absent attribute, here false.
    return TryStrToBool(report.attribute(QStringLiteral("private"))).value_or(false);
}

QString newReportId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString engineProgram(const registry::Registry &registry, const QString &keyPath, const QString &engine)
{
    return registry.readString(keyPath, engine).value_or(QString());
}

} // namespace kv::reports
