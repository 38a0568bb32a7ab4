/*
 * Carries report parameters from their XML definition to the report engine by two routes.
 * renderParams() builds the rows, a dialog changes them, and then either setEngineValues() hands
 * typed values straight to an engine or values() writes them as text, which parseParamValues()
 * reads back and applyParamValues() converts by datatype. The writer and the reader of the text
 * must agree on its escapes and on the form of an end date. Rows have to be built before any value
 * is asked for.
 */
#include "reportparams.h"

#include <foundation/booltext.h>
#include <foundation/dateconvert.h>
#include <foundation/parsertools.h>
#include <report/reportengine.h>

#include <QDomDocument>
#include <QRegularExpression>

namespace kv::reports {

namespace {

QString escapeAngles(QString text)
{
    // An ampersand stays as it is. The lenient branch of parseParamValues() undoes exactly these
    // two replacements, so a new escape here needs its counterpart there.
    return text.replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"));
}

bool isType(const QString &dataType, const char *name)
{
    return dataType.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

ReportParamsModel::ReportParamsModel(FormatSettings formats, QDateTime now)
    : m_formats(std::move(formats)), m_now(std::move(now))
{
}

QString ReportParamsModel::shortDate(const QDate &date) const
{
    return m_formats.formatDateTime(m_formats.shortDateFormat, QDateTime(date, QTime(0, 0)));
}

Result<void> ReportParamsModel::renderParams(const QDomElement &report)
{
    m_reportTitle = report.attribute(QStringLiteral("title"));
    // Old rows go first, so the model can be rendered again for another report. After an error the
    // rows hold only the parameters before the bad one.
    m_fixedParams.clear();
    m_rows.clear();
    m_labels.clear();
    int top = 16;
    for (QDomElement e = report.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString name = e.attribute(QStringLiteral("name"));
        const auto fixed = TryStrToBool(e.attribute(QStringLiteral("fixed")));
        if (!fixed)
            return makeError(ErrorKind::InvalidInput,
                             QStringLiteral("'%1' is not a valid boolean value (parameter \"%2\")")
                                 .arg(e.attribute(QStringLiteral("fixed")), name));
        const QString def = e.attribute(QStringLiteral("default"));
        if (*fixed) {
            // A fixed parameter gets no row. Its finished text waits for values();
            // setEngineValues() and the title references look only at rows and do not see it.
            m_fixedParams += QStringLiteral("<param name=\"%1\">%2</param>").arg(name, def);
            continue;
        }
        Row row;
        row.name = name;
        row.caption = e.attribute(QStringLiteral("caption"));
        row.dataType = e.attribute(QStringLiteral("datatype"));
        row.objectName = QStringLiteral("ed") + QString(name).remove(u' ');
        row.top = top;
        if (isType(row.dataType, "string")) {
            for (QDomElement v = e.firstChildElement(); !v.isNull(); v = v.nextSiblingElement())
                row.choices.append(v.text());
            // Without `value` children there is nothing to choose from, so the row becomes a plain
            // edit. A default outside the choices is kept.
            row.kind = row.choices.isEmpty() ? Kind::Text : Kind::Choice;
            row.text = def;
        } else if (isType(row.dataType, "date") || isType(row.dataType, "enddate")) {
            row.kind = Kind::Date;
            try {
                row.date = ParseDateMacro(def, m_now, m_formats).date();
            } catch (const EConvertError &) {
                // A default that is no date keyword and no date: the date
                // function's day zero, as an unknown keyword gives.
                row.date = DateSystemDayZero();
            }
        } else if (isType(row.dataType, "boolean")) {
            row.kind = Kind::Check;
            // Only "True" and "Yes", in any case, tick the box; a default of "1" leaves it clear.
            row.checked = def.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
                          || def.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
        } else {
            // Numbers and other types get a text edit, so that every shown
            // parameter hands its value on.
            row.kind = Kind::Text;
            row.text = def;
        }
        m_rows.append(row);
        // Only shown rows get here, so fixed parameters leave no gap. Three rows stand at 16, 38
        // and 60 and give a panel height of 82.
        top += 22;
    }
    m_panelHeight = top;
    return {};
}

QString ReportParamsModel::valueText(const Row &row) const
{
    switch (row.kind) {
    case Kind::Text:
    case Kind::Choice: return row.text;
    case Kind::Date:
        // The last "99" is hundredths of a second. applyParamValues() turns it into 990 ms, the
        // same moment that setEngineValues() passes directly.
        return isType(row.dataType, "enddate") ? shortDate(row.date) + QStringLiteral(" 23:59:59:99")
                                               : shortDate(row.date);
    case Kind::Check: return row.checked ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
}

QString ReportParamsModel::titleValue(const Row &row) const
{
    // An end date appears in the title as the day alone, without the closing time.
    return row.kind == Kind::Date ? shortDate(row.date) : valueText(row);
}

QString ReportParamsModel::values() const
{
    QString shown;
    for (const Row &row : m_rows)
        shown += QStringLiteral("<param name=\"%1\" datatype=\"%2\">%3</param>\r\n")
                     .arg(row.name, row.dataType, escapeAngles(valueText(row)));
    // Fixed parameters come before the shown ones, whatever their order in the report.
    return QStringLiteral("<report-params><values title=\"%1\">\r\n").arg(reportTitleWithValues()) + m_fixedParams
           + shown + QStringLiteral("</values></report-params>");
}

// Replaces each [name] by the value of the row with that name, ignoring case. With From set to
// "A", "Sales [from] [x]" gives "Sales A ": a reference that matches no row disappears. Inserted
// values are not searched for further references.
QString ReportParamsModel::reportTitleWithValues() const
{
    if (!m_reportTitle.contains(u'['))
        return m_reportTitle;
    QString out;
    qsizetype i = 0;
    while (i < m_reportTitle.size()) {
        if (m_reportTitle[i] != u'[') {
            out += m_reportTitle[i++];
            continue;
        }
        qsizetype close = m_reportTitle.indexOf(u']', i + 1);
        // Without a closing bracket the rest of the title is the name, and the step past `close`
        // then ends the loop.
        if (close < 0)
            close = m_reportTitle.size();
        const QString ref = m_reportTitle.mid(i + 1, close - i - 1);
        for (const Row &row : m_rows)
            if (!ref.isEmpty() && row.name.compare(ref, Qt::CaseInsensitive) == 0) {
                out += titleValue(row);
                break;
            }
        i = close + 1;
    }
    return out;
}

Result<void> ReportParamsModel::setEngineValues(report::ReportEngine &engine) const
{
    for (const Row &row : m_rows) {
        QVariant value;
        switch (row.kind) {
        case Kind::Text:
        case Kind::Choice: value = row.text; break;
        case Kind::Date:
            // The values keep their types here, so no date text has to be parsed again. 990 ms
            // matches the ":99" of valueText().
            value = isType(row.dataType, "enddate") ? QVariant(QDateTime(row.date, QTime(23, 59, 59, 990)))
                                                    : QVariant(row.date);
            break;
        case Kind::Check: value = row.checked; break;
        }
        // Stops at the first refusal; variables set before it keep their new values.
        if (auto set = engine.setVariable(row.name, value); !set)
            return set;
    }
    return {};
}

Result<ParamValues> parseParamValues(const QString &text)
{
    ParamValues out;
    QDomDocument doc;
    // Well-formed text is settled in this branch, even when it lacks `values`. Only text the XML
    // parser refuses goes on to the patterns below.
    if (doc.setContent(text)) {
        const QDomElement values = doc.documentElement().firstChildElement(QStringLiteral("values"));
        if (values.isNull())
            return makeError(ErrorKind::InvalidInput, QStringLiteral("The parameter file has no values"));
        out.title = values.attribute(QStringLiteral("title"));
        // The parser has already resolved the entities in p.text(), so nothing is unescaped here.
        for (QDomElement p = values.firstChildElement(); !p.isNull(); p = p.nextSiblingElement())
            out.values.append({p.attribute(QStringLiteral("name")), p.attribute(QStringLiteral("datatype")), p.text()});
        return out;
    }
    // The title ends at the first quote directly followed by ">", so it may hold quotes itself:
    // title="The "big" one"> gives The "big" one.
    static const QRegularExpression valuesTag(QStringLiteral("<values\\s+title=\"(.*?)\">"),
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression param(
        QStringLiteral("<param\\s+name=\"([^\"]*)\"(?:\\s+datatype=\"([^\"]*)\")?\\s*>(.*?)</param>"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto head = valuesTag.match(text);
    if (!head.hasMatch())
        return makeError(ErrorKind::InvalidInput, QStringLiteral("The parameter file has no values"));
    out.title = head.captured(1);
    // The search starts behind the `values` tag, so nothing in the title is taken for a parameter.
    // An entry without a datatype gives an empty second capture.
    for (auto it = param.globalMatch(text, head.capturedEnd()); it.hasNext();) {
        const auto m = it.next();
        QString value = m.captured(3);
        value.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        out.values.append({m.captured(1), m.captured(2), value});
    }
    return out;
}

QString singleRecordParamValues(const QString &title, const QString &user, int recordId)
{
    return QStringLiteral("<report-params>\r\n<values title=\"%1\">\r\n"
                          "<param name=\"User\" datatype=\"string\">%2</param>\r\n"
                          "<param name=\"RecordId\" datatype=\"number\">%3</param>\r\n"
                          "</values></report-params>\r\n")
        .arg(title, user)
        .arg(recordId);
}

Result<void> applyParamValues(const ParamValues &values, report::ReportEngine &engine, const FormatSettings &formats)
{
    // The title variable is optional: a report without it is skipped, and a refusal to set it does
    // not stop the run.
    if (engine.hasVariable(QStringLiteral("ReportTitle")))
        (void)engine.setVariable(QStringLiteral("ReportTitle"), values.title);
    engine.setTitle(values.title);
    for (const ParamValue &p : values.values) {
        if (!engine.hasVariable(p.name))
            continue;
        // Without a date type the text goes to the engine unchanged, numbers included.
        QVariant v = p.value;
        const bool isDate = isType(p.dataType, "date");
        if (isDate || isType(p.dataType, "enddate") || isType(p.dataType, "datetime")) {
            // "23:59:59:99" carries hundredths after a third colon.
            QString text = p.value.trimmed();
            static const QRegularExpression hundredths(QStringLiteral("(\\d+:\\d+:\\d+):(\\d+)$"));
            int ms = 0;
            if (auto m = hundredths.match(text); m.hasMatch()) {
                // The digits are padded on the right to three, so "99" becomes "990" and 990 ms.
                // The text is then rebuilt without them, "23:59:59:99" becoming "23:59:59", before
                // it is parsed.
                ms = m.captured(2).leftJustified(3, u'0').left(3).toInt();
                text = text.left(m.capturedStart()) + m.captured(1);
            }
            const auto moment = TryLocaleStrToDateTime(text, formats, QDateTime::currentDateTime());
            if (!moment)
                return makeError(ErrorKind::InvalidInput,
                                 QStringLiteral("'%1' is not a valid date (parameter \"%2\")").arg(p.value, p.name));
            // The milliseconds are added after parsing, and only to moments; a "date" drops the
            // time altogether.
            v = isDate ? QVariant(moment->date()) : QVariant(moment->addMSecs(ms));
        }
        if (auto set = engine.setVariable(p.name, v); !set)
            return set;
    }
    return {};
}

} // namespace kv::reports
