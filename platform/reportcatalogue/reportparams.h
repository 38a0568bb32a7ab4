#pragma once

#include <core/formatsettings.h>
#include <core/result.h>

#include <QDate>
#include <QDateTime>
#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>

namespace kv::report {
class ReportEngine;
}

namespace kv::reports {

// The state and rules of the report parameters dialog: the rows built from a
// report's `parameter` elements, the current value of each control, the
// parameter-values text and the title with its references replaced. The
// dialog window only shows these rows and writes the user's input back.
class ReportParamsModel {
public:
    enum class Kind { Text, Choice, Date, Check };

    struct Row {
        QString name;       // as stored
        QString caption;
        QString dataType;   // as stored
        Kind kind = Kind::Text;
        QString objectName; // "ed" + the name without blanks
        int top = 0;        // the row position (label top; a control sits 3 above it, a check box at it)
        QStringList choices;
        QString text;       // Text, Choice: what the control shows
        QDate date;         // Date
        bool checked = false;
    };

    explicit ReportParamsModel(FormatSettings formats = FormatSettings::system(),
                               QDateTime now = QDateTime::currentDateTime());

    // Builds the rows from a `report` element. Fails (and the dialog is not
    // shown) when a parameter's `fixed` attribute is missing or not a Boolean text.
    [[nodiscard]] Result<void> renderParams(const QDomElement &report);

    QList<Row> &rows() { return m_rows; }
    const QList<Row> &rows() const { return m_rows; }
    // The labels that have no control (their captions), with their row positions.
    const QList<std::pair<QString, int>> &labels() const { return m_labels; }
    int panelHeight() const { return m_panelHeight; }
    QString reportTitle() const { return m_reportTitle; }

    // The parameter-values text for the current values.
    QString values() const;
    QString reportTitleWithValues() const;
    // Sets the variables of a loaded report of the built-in engine; a shown
    // parameter that names no variable of the report is an error.
    [[nodiscard]] Result<void> setEngineValues(report::ReportEngine &engine) const;

    // The value of a row as the values text carries it.
    QString valueText(const Row &row) const;

private:
    QString titleValue(const Row &row) const;
    QString shortDate(const QDate &date) const;

    FormatSettings m_formats;
    QDateTime m_now;
    QList<Row> m_rows;
    QList<std::pair<QString, int>> m_labels;
    QString m_reportTitle;
    QString m_fixedParams;
    int m_panelHeight = 16;
};

// One entry of a parameter-values text as a reader sees it.
struct ParamValue {
    QString name;
    QString dataType; // empty when the entry has none
    QString value;
};
struct ParamValues {
    QString title;
    QList<ParamValue> values;
};

// Reads a parameter-values text. The writers hand titles, names and the
// defaults of fixed parameters over as they stand, so a text with a bare "&"
// or a quotation mark in them is not well-formed XML; such a text is read
// leniently rather than refused.
[[nodiscard]] Result<ParamValues> parseParamValues(const QString &text);

// The values text of a single-record report: the parameters "User" and
// "RecordId", in the five lines the client writes.
QString singleRecordParamValues(const QString &title, const QString &user, int recordId);

// Sets the engine's variables from a values text the way the client's report
// runner does: no datatype or an unknown one as text, "date" as a date,
// "enddate" and "datetime" as a moment; values naming no variable are
// dropped; "ReportTitle" becomes the title.
[[nodiscard]] Result<void> applyParamValues(const ParamValues &values, report::ReportEngine &engine,
                                            const FormatSettings &formats);

} // namespace kv::reports
