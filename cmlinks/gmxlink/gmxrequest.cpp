/*
 * Builds the XML text of a GMAPI request and reads the XML answer back into status, session id and
 * rows. The setters collect values in call order and return the request itself, so calls can be
 * chained; text() only reads that state and can be repeated. parseResponse walks the answer once,
 * and statusNumber and fieldValue then interpret the code and rows it returns.
 */
#include "gmxrequest.h"

#include <QXmlStreamReader>

namespace kv::cmlinks::gmx {

namespace {

const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");

// Leaves single quotes alone, so attributes built from it must stay in double quotes.
QString escaped(const QString &value)
{
    return value.toHtmlEscaped();
}

// A CDATA section cannot hold "]]>": it is split across two sections.
QString cdataSection(const QString &value)
{
    QString inner = value;
    // "a]]>b" becomes "a]]]]><![CDATA[>b": the first section ends after "a]]" and the second
    // starts with ">".
    inner.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
    return QStringLiteral("<![CDATA[") + inner + QStringLiteral("]]>");
}

} // namespace

GmxRequest::GmxRequest(QString call, std::optional<int> sessionId)
    : m_call(std::move(call)), m_sessionId(sessionId)
{
}

GmxRequest &GmxRequest::data(const QString &name, const QString &value)
{
    m_values.append({name, value, false});
    return *this;
}

GmxRequest &GmxRequest::cdata(const QString &name, const QString &value)
{
    m_values.append({name, value, true});
    return *this;
}

GmxRequest &GmxRequest::withDeclaration()
{
    m_declaration = true;
    return *this;
}

QString GmxRequest::text() const
{
    QString out;
    if (m_declaration)
        out += kDeclaration;
    out += QStringLiteral("<GMAPI call=\"%1\"").arg(escaped(m_call));
    if (m_sessionId)
        out += QStringLiteral(" SessionID=\"%1\"").arg(*m_sessionId);
    if (m_values.isEmpty())
        return out + QStringLiteral("/>");
    out += QLatin1Char('>');
    for (const GmxValue &v : m_values) {
        out += QStringLiteral("<data name=\"%1\">").arg(escaped(v.name));
        // Appended instead of passed through arg(), so a "%1" inside a value stays plain text.
        out += v.cdata ? cdataSection(v.value) : escaped(v.value);
        out += QStringLiteral("</data>");
    }
    return out + QStringLiteral("</GMAPI>");
}

GmxResponse parseResponse(const QString &text)
{
    GmxResponse response;
    // The answer is read as if the request's declaration stood in front of it.
    QXmlStreamReader xml(text.trimmed().startsWith(QLatin1String("<?xml")) ? text : kDeclaration + text);
    // Counts open elements: GMAPI is 1, status and data 2, the Rows element 3, a row 4, its fields
    // 5.
    int depth = 0;
    bool inData = false, inRows = false, rowsSeen = false;
    int rowsDepth = 0;
    GmxRow row;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                if (xml.name() != QLatin1String("GMAPI"))
                    return GmxResponse{};
                response.hasRoot = true;
                if (xml.attributes().hasAttribute(QLatin1String("SessionID")))
                    response.sessionId = xml.attributes().value(QLatin1String("SessionID")).toString();
            } else if (depth == 2 && xml.name() == QLatin1String("status") && !response.hasStatus) {
                response.hasStatus = true;
                response.code = xml.attributes().value(QLatin1String("code")).toString();
                response.text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                // readElementText has already consumed the end tag, so the EndElement branch won't
                // see it. Without this step all later elements would count one level too deep.
                --depth;
            } else if (depth == 2 && xml.name() == QLatin1String("data")) {
                inData = true;
            } else if (depth == 3 && inData && !rowsSeen
                       && xml.attributes().value(QLatin1String("name")).compare(QLatin1String("Rows"),
                                                                                 Qt::CaseInsensitive) == 0) {
                // rowsSeen stays set after the element closes, so a second Rows element is
                // ignored.
                inRows = rowsSeen = response.hasRows = true;
                rowsDepth = depth;
            } else if (inRows && depth == rowsDepth + 1) {
                row.clear();
            } else if (inRows && depth == rowsDepth + 2) {
                const QString name = xml.attributes().value(QLatin1String("name")).toString();
                row.append({name, xml.readElementText(QXmlStreamReader::IncludeChildElements)});
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Runs before depth drops, so it still holds the closing element's own level. A row
            // without fields is added as an empty row.
            if (inRows && depth == rowsDepth + 1)
                response.rows.append(row);
            else if (inRows && depth == rowsDepth)
                inRows = false;
            else if (depth == 2 && inData)
                inData = false;
            --depth;
        }
    }
    // Malformed, cut-off or empty text discards even the rows already read; the caller sees
    // hasRoot unset.
    if (xml.hasError())
        return GmxResponse{};
    return response;
}

// " 12 " gives 12; an empty or non-numeric code gives -99.
int statusNumber(const QString &code)
{
    bool ok = false;
    const int value = code.trimmed().toInt(&ok);
    return ok ? value : -99;
}

// The first match wins, ignoring case. nullopt means the field is absent, unlike a field present
// with empty text.
std::optional<QString> fieldValue(const GmxRow &row, const QString &name)
{
    for (const GmxField &field : row) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second;
    }
    return std::nullopt;
}

} // namespace kv::cmlinks::gmx
