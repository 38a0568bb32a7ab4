/*
 * Turns the XML text of a report design into a ReportDesign, and builds the same structures for
 * layouts made in code. loadDesign reads the file and hands its bytes to parseDesign, which walks
 * the root's children twice: first variables and datasets, then bands, whose checks look datasets
 * up in the design filled so far. A Reader shared by both passes converts attributes and remembers
 * the first problem, and any problem refuses the whole design. The builder functions at the end
 * fill plain structures and run none of these checks.
 */
#include "reportdesign.h"

#include "sqlguard.h"

#include <foundation/formattext.h>

#include <QDomDocument>
#include <QFile>

namespace kv::report {

namespace {

// Converts elements and attributes, noting trouble in error instead of stopping. After a failure
// the methods still return something usable, so parsing runs to its end; parseDesign must
// therefore look at error before it hands the design out.
struct Reader {
    QString error;

    void fail(const QDomElement &e, const QString &message)
    {
        // The first failure is kept, as later ones may only follow from it.
        if (error.isEmpty())
            error = QStringLiteral("Line %1: %2").arg(e.lineNumber()).arg(message);
    }

    // Reads font sizes and line widths as well as lengths. A missing attribute gives the fallback
    // silently, while a negative value or one above 10000 is a failure; 0 and 10000 themselves
    // pass. The decimal sign is a dot whatever the user's locale.
    double number(const QDomElement &e, const QString &attr, double fallback)
    {
        if (!e.hasAttribute(attr))
            return fallback;
        bool ok = false;
        const double v = e.attribute(attr).toDouble(&ok);
        if (!ok || v < 0 || v > 10000) {
            fail(e, QStringLiteral("\"%1\" is not a length in millimetres: \"%2\"").arg(attr, e.attribute(attr)));
            return fallback;
        }
        return v;
    }

    bool flag(const QDomElement &e, const QString &attr, bool fallback = false)
    {
        if (!e.hasAttribute(attr))
            return fallback;
        const QString v = e.attribute(attr).toLower();
        if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes"))
            return true;
        if (v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no"))
            return false;
        // A word such as "on" is refused rather than taken for false, so a typing error cannot
        // quietly switch an option off.
        fail(e, QStringLiteral("\"%1\" must be true or false").arg(attr));
        return fallback;
    }

    Qt::Alignment alignment(const QDomElement &e)
    {
        // Starts with no flag set, and each direction adds its own. Without attributes the result
        // is left and top, the same as the default of ReportObject.
        Qt::Alignment a;
        const QString h = e.attribute(QStringLiteral("align"), QStringLiteral("left")).toLower();
        if (h == QLatin1String("left"))
            a |= Qt::AlignLeft;
        else if (h == QLatin1String("right"))
            a |= Qt::AlignRight;
        else if (h == QLatin1String("center"))
            a |= Qt::AlignHCenter;
        else
            fail(e, QStringLiteral("unknown alignment \"%1\"").arg(h));
        const QString v = e.attribute(QStringLiteral("valign"), QStringLiteral("top")).toLower();
        if (v == QLatin1String("top"))
            a |= Qt::AlignTop;
        else if (v == QLatin1String("bottom"))
            a |= Qt::AlignBottom;
        else if (v == QLatin1String("center"))
            a |= Qt::AlignVCenter;
        else
            fail(e, QStringLiteral("unknown vertical alignment \"%1\"").arg(v));
        return a;
    }

    // The fallback is returned unchecked because it may be invalid on purpose: an object without
    // "fill" gets an invalid colour, which means no fill. Only a colour that was written down has
    // to be valid.
    QColor color(const QDomElement &e, const QString &attr, const QColor &fallback)
    {
        if (!e.hasAttribute(attr))
            return fallback;
        QColor c = QColor::fromString(e.attribute(attr));
        if (!c.isValid())
            fail(e, QStringLiteral("\"%1\" is not a colour").arg(e.attribute(attr)));
        return c;
    }

    // The design must already carry its font family, which is the fallback for objects that name
    // no font. The kind is settled first because the default height and the check at the end
    // depend on it.
    ReportObject object(const QDomElement &e, const ReportDesign &design)
    {
        ReportObject o;
        const QString tag = e.tagName();
        if (tag == QLatin1String("text"))
            o.kind = ObjectKind::Text;
        else if (tag == QLatin1String("picture"))
            o.kind = ObjectKind::Picture;
        else if (tag == QLatin1String("rich"))
            o.kind = ObjectKind::RichText;
        else if (tag == QLatin1String("line"))
            o.kind = ObjectKind::Line;
        else if (tag == QLatin1String("box"))
            o.kind = ObjectKind::Box;
        else
            fail(e, QStringLiteral("unknown object <%1>").arg(tag));
        o.name = e.attribute(QStringLiteral("name"));
        o.left = number(e, QStringLiteral("left"), 0);
        o.top = number(e, QStringLiteral("top"), 0);
        o.width = number(e, QStringLiteral("width"), 0);
        // A line without a height is horizontal; other objects get 5 mm.
        o.height = number(e, QStringLiteral("height"), o.kind == ObjectKind::Line ? 0 : 5);
        // The text is not trimmed, so blanks around a caption written in the design stay part of
        // it.
        o.text = e.text();
        o.field = e.attribute(QStringLiteral("field"));
        o.source = e.attribute(QStringLiteral("source"));
        o.format = e.attribute(QStringLiteral("format"));
        o.visibleIf = e.attribute(QStringLiteral("visible-if"));
        o.fontFamily = e.attribute(QStringLiteral("font"), design.fontFamily);
        o.fontSize = number(e, QStringLiteral("size"), 10);
        o.bold = flag(e, QStringLiteral("bold"));
        o.italic = flag(e, QStringLiteral("italic"));
        o.align = alignment(e);
        o.wordWrap = flag(e, QStringLiteral("wrap"), true);
        o.stretch = flag(e, QStringLiteral("stretch"));
        o.frame = flag(e, QStringLiteral("frame"));
        o.color = color(e, QStringLiteral("color"), Qt::black);
        o.fill = color(e, QStringLiteral("fill"), QColor());
        o.lineWidth = number(e, QStringLiteral("line-width"), 0.2);
        // A leading percent sign marks a number format; other formats, such as date masks, are not
        // checked here. Testing it now reports a bad format with its line when the design is read,
        // not while a report is being prepared.
        if (o.format.startsWith(u'%')) {
            const QString problem = formatTextLimitProblem(o.format);
            if (!problem.isEmpty())
                fail(e, QStringLiteral("the number format \"%1\" of %2 is not usable: %3")
                            .arg(o.format,
                                 o.name.isEmpty() ? QStringLiteral("<%1> \"%2\"").arg(tag, o.text.left(40))
                                                  : QStringLiteral("\"%1\"").arg(o.name),
                                 problem));
        }
        if ((o.kind == ObjectKind::Picture || o.kind == ObjectKind::RichText) && o.field.isEmpty()
            && o.source.isEmpty())
            fail(e, QStringLiteral("<%1> needs a field or a source").arg(tag));
        return o;
    }

    // Reads a band with its objects in file order. All datasets must be in the design by now, or a
    // Master or Detail band would be refused for naming a dataset that merely comes later in the
    // file.
    Band band(const QDomElement &e, const ReportDesign &design)
    {
        static const QList<std::pair<QString, BandKind>> kinds = {
            {QStringLiteral("title"), BandKind::Title},
            {QStringLiteral("page-header"), BandKind::PageHeader},
            {QStringLiteral("group-header"), BandKind::GroupHeader},
            {QStringLiteral("group-footer"), BandKind::GroupFooter},
            {QStringLiteral("master"), BandKind::Master},
            {QStringLiteral("detail"), BandKind::Detail},
            {QStringLiteral("child"), BandKind::Child},
            {QStringLiteral("page-footer"), BandKind::PageFooter},
            {QStringLiteral("summary"), BandKind::Summary},
        };
        Band b;
        const QString type = e.attribute(QStringLiteral("type"));
        bool known = false;
        // The type must match exactly, so "Master" with a capital is unknown, unlike flags and
        // alignments, which ignore case.
        for (const auto &[n, k] : kinds)
            if (n == type) {
                b.kind = k;
                known = true;
            }
        if (!known)
            fail(e, QStringLiteral("unknown band type \"%1\"").arg(type));
        b.name = e.attribute(QStringLiteral("name"));
        b.height = number(e, QStringLiteral("height"), 0);
        b.dataset = e.attribute(QStringLiteral("dataset"));
        b.condition = e.attribute(QStringLiteral("condition"));
        b.parent = e.attribute(QStringLiteral("parent"));
        b.visibleIf = e.attribute(QStringLiteral("visible-if"));
        b.newPage = flag(e, QStringLiteral("new-page"));
        b.split = flag(e, QStringLiteral("split"));
        b.repeat = flag(e, QStringLiteral("repeat"));
        // A missing dataset attribute fails here as well, since an empty name finds no properly
        // named dataset.
        if ((b.kind == BandKind::Master || b.kind == BandKind::Detail) && !design.dataset(b.dataset))
            fail(e, QStringLiteral("band \"%1\" names no dataset of this design").arg(b.name));
        if (b.kind == BandKind::GroupHeader && b.condition.isEmpty())
            fail(e, QStringLiteral("a group header needs a condition"));
        if (b.kind == BandKind::Child && b.parent.isEmpty())
            fail(e, QStringLiteral("a child band needs a parent"));
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            b.objects.append(object(c, design));
        return b;
    }
};

// An empty name counts as string, so a variable may leave its type out. For an unknown name the
// returned String is only a filler, and the caller must look at ok.
VariableType typeFromName(const QString &name, bool *ok)
{
    const QString n = name.toLower();
    *ok = true;
    if (n.isEmpty() || n == QLatin1String("string"))
        return VariableType::String;
    if (n == QLatin1String("number"))
        return VariableType::Number;
    if (n == QLatin1String("date"))
        return VariableType::Date;
    if (n == QLatin1String("datetime"))
        return VariableType::DateTime;
    if (n == QLatin1String("boolean"))
        return VariableType::Boolean;
    *ok = false;
    return VariableType::String;
}

} // namespace

// Gives the spellings that typeFromName reads, so a type written with this name is read back as
// the same type. A new type needs a line in both functions.
QString variableTypeName(VariableType type)
{
    switch (type) {
    case VariableType::String: return QStringLiteral("string");
    case VariableType::Number: return QStringLiteral("number");
    case VariableType::Date: return QStringLiteral("date");
    case VariableType::DateTime: return QStringLiteral("datetime");
    case VariableType::Boolean: return QStringLiteral("boolean");
    }
    return QStringLiteral("string");
}

// Ignores case and returns the first match, or -1 when there is none. Of two variables with the
// same name, the later one is not reachable by name.
int ReportDesign::variableIndex(const QString &name) const
{
    for (int i = 0; i < variables.size(); ++i)
        if (variables[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The pointer leads into datasets and is valid only until that list changes, so it is not to be
// kept while datasets are being added. The name is matched without regard to case; null means
// there is no such dataset.
const Dataset *ReportDesign::dataset(const QString &name) const
{
    for (const Dataset &d : datasets)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

Result<ReportDesign> parseDesign(const QByteArray &xml)
{
    QDomDocument doc;
    QString message;
    int line = 0, column = 0;
    // Broken XML and a foreign root element end the work at once, as there is nothing sensible to
    // read after them. Later problems go through the Reader.
    if (!doc.setContent(xml, &message, &line, &column))
        return makeError(ErrorKind::InvalidInput,
                         QStringLiteral("The report design is not valid XML (line %1, column %2): %3")
                             .arg(line).arg(column).arg(message));
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("report-design"))
        return makeError(ErrorKind::InvalidInput, QStringLiteral("The file is not a report design"));

    ReportDesign design;
    Reader r;
    design.name = root.attribute(QStringLiteral("name"));
    const QString orientation = root.attribute(QStringLiteral("orientation"), QStringLiteral("portrait"));
    design.landscape = orientation.compare(QLatin1String("landscape"), Qt::CaseInsensitive) == 0;
    // An unknown orientation leaves landscape false, but it also refuses the design, so a misspelt
    // word never prints as portrait.
    if (!design.landscape && orientation.compare(QLatin1String("portrait"), Qt::CaseInsensitive) != 0)
        r.fail(root, QStringLiteral("unknown orientation \"%1\"").arg(orientation));
    // The paper is given as it stands upright even for a landscape design; pageSize() swaps the
    // sides, so 210 x 297 becomes 297 x 210.
    design.paperSize = QSizeF(r.number(root, QStringLiteral("paper-width"), 210),
                              r.number(root, QStringLiteral("paper-height"), 297));
    // One margin serves all four sides. With the defaults, a portrait page keeps 210 - 10 - 10 =
    // 190 mm of printable width.
    const double m = r.number(root, QStringLiteral("margin"), 10);
    design.margins = QMarginsF(m, m, m, m);
    design.fontFamily = root.attribute(QStringLiteral("font"), design.fontFamily);

    // Variables and datasets first: bands refer to them.
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("variable")) {
            Variable v;
            v.name = e.attribute(QStringLiteral("name"));
            v.category = e.attribute(QStringLiteral("category"));
            bool ok = false;
            v.type = typeFromName(e.attribute(QStringLiteral("type")), &ok);
            if (!ok)
                r.fail(e, QStringLiteral("unknown variable type \"%1\"").arg(e.attribute(QStringLiteral("type"))));
            // The value stays null without the attribute, which differs from an empty value="". It
            // is kept as text whatever the variable's type.
            if (e.hasAttribute(QStringLiteral("value")))
                v.value = e.attribute(QStringLiteral("value"));
            if (v.name.isEmpty())
                r.fail(e, QStringLiteral("a variable needs a name"));
            design.variables.append(v);
        } else if (e.tagName() == QLatin1String("dataset")) {
            Dataset d;
            d.name = e.attribute(QStringLiteral("name"));
            d.master = e.attribute(QStringLiteral("master"));
            const QString kind = e.attribute(QStringLiteral("kind"), QStringLiteral("sql"));
            // The element's text is ignored for a user dataset, so its sql stays empty.
            if (kind == QLatin1String("user")) {
                d.kind = DatasetKind::User;
            } else if (kind == QLatin1String("sql")) {
                d.sql = e.text().trimmed();
                // A statement that does not pass refuses the design, so each Sql dataset of a
                // design returned from here has passed this check.
                if (auto checked = checkSelectOnly(d.sql); !checked)
                    r.fail(e, QStringLiteral("dataset \"%1\": %2").arg(d.name, checked.error()));
            } else {
                r.fail(e, QStringLiteral("unknown dataset kind \"%1\"").arg(kind));
            }
            if (d.name.isEmpty())
                r.fail(e, QStringLiteral("a dataset needs a name"));
            design.datasets.append(d);
        }
    }
    // Checked only after the loop, so a dataset may stand before its master in the file. Dataset
    // keeps no line number, which is why the message carries the root's line.
    for (const Dataset &d : design.datasets)
        if (!d.master.isEmpty() && !design.dataset(d.master))
            r.fail(root, QStringLiteral("dataset \"%1\" names an unknown master \"%2\"").arg(d.name, d.master));
    // The second pass reads the bands and is also where unknown elements are caught; variables and
    // datasets are skipped because the first pass has dealt with them.
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("band"))
            design.bands.append(r.band(e, design));
        else if (tag != QLatin1String("variable") && tag != QLatin1String("dataset"))
            r.fail(e, QStringLiteral("unknown element <%1>").arg(tag));
    }
    if (!r.error.isEmpty())
        return makeError(ErrorKind::InvalidInput, QStringLiteral("The report design is not usable: ") + r.error);
    return design;
}

Result<ReportDesign> loadDesign(const QString &path)
{
    QFile f(path);
    // Asked separately so that a missing file is reported as NotFound and one that cannot be
    // opened as Io.
    if (!f.exists())
        return makeError(ErrorKind::NotFound, QStringLiteral("The report design \"%1\" does not exist").arg(path));
    if (!f.open(QIODevice::ReadOnly))
        return makeError(ErrorKind::Io, QStringLiteral("Cannot read the report design \"%1\": %2").arg(path, f.errorString()));
    auto design = parseDesign(f.readAll());
    // parseDesign sees only bytes, so the path is added to its message here.
    if (!design)
        return design.failure().reworded(QStringLiteral("%1 (%2)").arg(design.error(), path));
    return design;
}

// parseDesign accepts this text: the missing paper attributes fall back to 210 x 297, the missing
// font to the design's default, and a design without bands is allowed.
QByteArray emptyDesignXml()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<report-design name=\"\" orientation=\"portrait\" margin=\"10\">\n"
                             "</report-design>\n");
}

ReportObject textObject(double left, double top, double width, double height, const QString &text, bool bold, double size)
{
    ReportObject o;
    o.left = left;
    o.top = top;
    o.width = width;
    o.height = height;
    o.text = text;
    o.bold = bold;
    o.fontSize = size;
    // The family is set here because the fallback to the design's font is applied only while
    // reading XML; a ReportObject by itself starts with none.
    o.fontFamily = QStringLiteral("DejaVu Sans");
    o.wordWrap = false;
    return o;
}

QString fieldPlaceholder(const QString &name)
{
    return QLatin1Char('[') + name + QLatin1Char(']');
}

// Works on its own copy of the text: "Weight [kg]" gives "Weight (kg)". It is meant for captions
// only, since it would also disable a wanted placeholder such as "[NAME]".
QString literalText(QString text)
{
    return text.replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char(']'), QLatin1Char(')'));
}

// The name is what bands refer to, and the master, if given, has to be the name of another dataset
// in the same design; nothing checks that here.
Dataset userDataset(const QString &name, const QString &master)
{
    Dataset ds;
    ds.name = name;
    ds.kind = DatasetKind::User;
    ds.master = master;
    return ds;
}

// The remaining members keep their defaults, so a caller adds what the kind needs, such as the
// condition of a group header or the parent of a child band, and then the objects.
Band band(BandKind kind, const QString &name, const QString &dataset, double height)
{
    Band b;
    b.kind = kind;
    b.name = name;
    b.dataset = dataset;
    b.height = height;
    return b;
}

ReportObject richTextObject(double left, double top, double width, double height, const QString &field)
{
    ReportObject o;
    o.kind = ObjectKind::RichText;
    o.left = left;
    o.top = top;
    o.width = width;
    o.height = height;
    o.field = field;
    // The length of the field's content is not known in advance, so the given height cannot be
    // final.
    o.stretch = true;
    return o;
}

// The height stays 0, as for a line read from XML without one, and the thickness is the default
// lineWidth of 0.2 mm.
ReportObject horizontalRule(double left, double top, double width)
{
    ReportObject o;
    o.kind = ObjectKind::Line;
    o.left = left;
    o.top = top;
    o.width = width;
    return o;
}

} // namespace kv::report
