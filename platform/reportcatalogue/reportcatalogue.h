#pragma once

#include <core/result.h>

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>

namespace kv::registry {
class Registry;
}

namespace kv::reports {

inline QString catalogueFileName() { return QStringLiteral("KVREPORTS.XML"); }
inline QString standardEngine() { return QStringLiteral("standard"); }

// The four sections of reports, in the order of the report types 0 to 3.
enum class ReportSection { MainMenu = 0, Inquiry = 1, Rma = 2, KnownIssue = 3 };
QString sectionElementName(ReportSection section);

// One `engine` element. A flag whose attribute is absent counts as false.
struct ReportEngineInfo {
    QString name;
    QString caption;
    bool canEdit = false;
    bool alterParams = false;
    bool preview = false;
    bool print = false;
    QString conType;
};

// One `parameter` element of a report, as the manager's parameter list holds it.
struct ReportParameter {
    QString name;
    QString caption;
    QString dataType;
    QString defaultValue;
    bool hasDefault = false;
    QStringList values;
    bool fixed = false;
    bool hasFixed = false;
};

// The report catalogue KVREPORTS.XML, kept as a whole XML document so that
// sections and elements this program does not know survive a save untouched.
class ReportCatalogue {
public:
    // The catalogue a new installation starts from: the standard engine and
    // the four sections, empty.
    static ReportCatalogue defaults();
    // What the import utility starts from: the defaults and a second engine.
    static ReportCatalogue importDefaults();
    // NotFound when the file does not exist; InvalidInput when it is not XML.
    [[nodiscard]] static Result<ReportCatalogue> load(const QString &path);
    [[nodiscard]] static Result<ReportCatalogue> fromXml(const QByteArray &xml);
    // Writes the whole document under a temporary name and renames it into place.
    [[nodiscard]] Result<void> save(const QString &path) const;
    QByteArray toXml() const { return m_doc.toByteArray(1); }

    QDomDocument &document() { return m_doc; }
    QDomElement root() const { return m_doc.documentElement(); }
    bool hasEngines() const { return !root().firstChildElement(QStringLiteral("engines")).isNull(); }
    QList<ReportEngineInfo> engines() const;
    // The section element; a null element when the catalogue lacks it.
    QDomElement section(ReportSection section) const;
    QList<QDomElement> reports(ReportSection section) const;
    // Appends a report to a section (created when missing) with a new id.
    QDomElement addReport(ReportSection section, const QString &engine);

    static QList<ReportParameter> parameters(const QDomElement &report);
    // Replaces every child of the report with `parameter` elements (fixed
    // written "-1" or "0", a `value` child per line of the values).
    static void setParameters(QDomElement report, const QList<ReportParameter> &parameters);

    // "True"/"False"; `enabled` absent counts as true, `private` absent as false.
    static bool isEnabled(const QDomElement &report);
    static bool isPrivate(const QDomElement &report);

private:
    QDomDocument m_doc;
};

// A new report id: a GUID in its usual text form without braces.
QString newReportId();

// The program of an outside engine: the string value named like the engine
// under `keyPath` (empty when not installed).
QString engineProgram(const registry::Registry &registry, const QString &keyPath, const QString &engine);
inline QString engineProgramsKey() { return QStringLiteral("\\SOFTWARE\\Orvanel\\Kelvaro 5\\KVREPORTS"); }

} // namespace kv::reports
