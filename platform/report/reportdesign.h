#pragma once

#include <core/result.h>

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QVariant>

namespace kv::report {

// A report design as read from its XML file. A design only describes: it has
// no scripts, and its datasets are single SELECT statements whose parameters
// are bound from variables or from the master row, never spliced.
//
// Lengths are millimetres. Text may hold placeholders in square brackets:
// [FIELD] or [dataset.FIELD] (a field of the current row), [Variable],
// [Page#], [TotalPages#], [Date], [Time]; in group footers and the summary
// also the totals [SUM(FIELD)] and [COUNT()] of the group's (or the whole
// report's) master rows.

enum class VariableType { String, Number, Date, DateTime, Boolean };

struct Variable {
    QString name;
    QString category; // "Parameters" for the values a user is asked for
    VariableType type = VariableType::String;
    QVariant value;   // null when the design gives none
};

enum class DatasetKind { Sql, User };

struct Dataset {
    QString name;
    DatasetKind kind = DatasetKind::Sql;
    QString sql;    // for Sql: one SELECT with :name parameters
    QString master; // the dataset whose current row binds this one's parameters
};

enum class ObjectKind { Text, Picture, RichText, Line, Box };

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    double left = 0, top = 0, width = 0, height = 0;
    QString text;         // Text: the text with placeholders
    QString field;        // Picture, RichText: the field ([dataset.]FIELD) holding the data
    QString source;       // Picture: a file beside the design, or "resource:NAME"
    QString format;       // Text: a date mask ("dd/mm/yyyy") or a number format ("%2.2f")
    QString visibleIf;    // a condition (see condition.h); empty: always shown
    QString fontFamily;
    double fontSize = 10;
    bool bold = false;
    bool italic = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    bool stretch = false; // Text, RichText: grows with its content (and may split across pages)
    bool frame = false;
    QColor color = Qt::black;
    QColor fill;          // invalid: no fill
    double lineWidth = 0.2;
};

// A text object of a layout built in code: placed in millimetres, one line,
// DejaVu Sans at `size` points.
ReportObject textObject(double left, double top, double width, double height, const QString &text, bool bold = false,
                        double size = 9);
// The placeholder a text uses for a field of the dataset ("[NAME]"); values
// are printed through fields, so brackets in them are never read as one.
QString fieldPlaceholder(const QString &name);
// A caption from outside (settings, users' labels) printed as it is: its
// brackets become parentheses, so it is never read as a placeholder.
QString literalText(QString text);

enum class BandKind { Title, PageHeader, GroupHeader, GroupFooter, Master, Detail, Child, PageFooter, Summary };

struct Band {
    BandKind kind = BandKind::Master;
    QString name;
    double height = 0;
    QString dataset;     // Master, Detail: the dataset whose rows repeat the band
    QString condition;   // GroupHeader: the value whose change starts a group
    QString parent;      // Child: the band it follows (by name); GroupFooter: its header
    QString visibleIf;   // printed only when the condition holds for the current row
    bool newPage = false;  // Master: a new page after each row; GroupHeader: each group on a new page
    bool split = false;    // may start on this page and go on on the next; otherwise a band that
                           // does not fit moves whole to the next page (and splits only when it
                           // is taller than a whole page)
    bool repeat = false;   // GroupHeader: printed again at the top of each page of its group
    QList<ReportObject> objects;
};

// More parts of a layout built in code.
// A dataset whose rows the program hands over (ReportEngine::setUserDataset);
// `master`: the dataset whose current row it follows.
Dataset userDataset(const QString &name, const QString &master = {});
// A band of `kind`; `dataset`: the rows a Master or Detail band repeats for.
Band band(BandKind kind, const QString &name, const QString &dataset, double height);
// A rich-text object printing the RTF held in `field`; it grows with its content.
ReportObject richTextObject(double left, double top, double width, double height, const QString &field);
// A horizontal line, `width` millimetres long.
ReportObject horizontalRule(double left, double top, double width);

struct ReportDesign {
    QString name;
    bool landscape = false;
    QSizeF paperSize{210, 297}; // portrait width x height
    QMarginsF margins{10, 10, 10, 10};
    QString fontFamily = QStringLiteral("DejaVu Sans");
    QList<Variable> variables;
    QList<Dataset> datasets;
    QList<Band> bands;

    QSizeF pageSize() const { return landscape ? paperSize.transposed() : paperSize; }
    double printableWidth() const { return pageSize().width() - margins.left() - margins.right(); }
    int variableIndex(const QString &name) const;
    const Dataset *dataset(const QString &name) const;
};

// Reads a design from its XML text. Unknown elements are an error, so that a
// design written for a richer engine is refused instead of printed wrongly.
[[nodiscard]] Result<ReportDesign> parseDesign(const QByteArray &xml);
[[nodiscard]] Result<ReportDesign> loadDesign(const QString &path);

// The design a new report starts from: one A4 portrait page, nothing on it.
QByteArray emptyDesignXml();

QString variableTypeName(VariableType type);

} // namespace kv::report
