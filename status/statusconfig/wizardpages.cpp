/*
 * Holds the logic behind the wizard's pages: their captions, the order they are walked in, and the
 * reading and writing of what they edit. The functions work directly on the settings document and
 * theme owned by TQualifyEditors, so a change is in the document at once but is not saved to disk
 * here. FilterPageModel edits one of the two filters, chosen by its kind; load must run first so
 * that the mode is known and a row exists, and leave tidies the rows afterwards. The load and save
 * functions for indexes, detail fields and template fields turn document elements into plain
 * values and back.
 */
#include "wizardpages.h"

#include "qualifyeditors.h"

#include <status/settings/statussettings.h>
#include <xml/xmlparser.h>

#include <QCollator>

namespace kv::status {

namespace {
// Both texts are plain Latin-1 literals, turned into a QString when asked for.
struct PageInfo {
    const char *frameClass;
    const char *caption;
};
// Indexed by page number, so the order here must match the page constants used in the navigation
// below.
const PageInfo pages[] = {
    {"LoginFrame", "Quenlix Kelvaro Login"},
    {"QualifyContactRecordsFrame", "Qualify Contact Manager Records"},
    {"QualifyInquiryRecordsFrame", "Qualify Inquiry Records"},
    {"SelectThemeFrame", "Select Theme"},
    {"IndexTypesFrame", "Specify optional indexes"},
    {"SelectDataFieldsFrame", "Select fields to include on status details pages"},
    {"TemplateFieldsFrame", "Set template specific fields"},
    {"PublishLocationFrame", "Specify the location to publish to"},
    {"OverviewFrame", "Overview"},
};

// Only the text "false", in any letter case, turns the chooser off; a theme without the option
// keeps it on. It is asked anew on each step, so a theme chosen on the way takes effect.
bool fieldChooserOff(TQualifyEditors &e)
{
    return attribute(e.TemplateOptions(), QStringLiteral("allowfieldchooser")).compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}

bool isItem(const TXMLElement *e) { return e->Name().compare(QLatin1String("item"), Qt::CaseInsensitive) == 0; }
} // namespace

QString wizardFrameClass(int page)
{
    // The bound 8 is the last index of the table and is repeated in wizardCaption; a page added to
    // the table needs both raised.
    return page >= 0 && page <= 8 ? QString::fromLatin1(pages[page].frameClass) : QString();
}

QString wizardCaption(int page)
{
    return page >= 0 && page <= 8 ? QString::fromLatin1(pages[page].caption) : QString();
}

// Answers -1 after the last page and for an unknown number. Two steps depend on the data: the
// login and the index page.
int wizardNextIndex(int page, TQualifyEditors &e)
{
    switch (page) {
    case LoginPage:
        // A wizard completed before goes straight to the overview, from where wizardPrevIndex
        // still leads back through the pages.
        return attribute(e.settings().RootElement(), QStringLiteral("completedwizard")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                   ? OverviewPage : ContactFilterPage;
    case ContactFilterPage: return InquiryFilterPage;
    case InquiryFilterPage: return SelectThemePage;
    case SelectThemePage: return IndexTypesPage;
    case IndexTypesPage:
        if (!fieldChooserOff(e))
            return SelectDataFieldsPage;
        // With the chooser off, the data fields page is skipped, and the template page too when
        // the theme has no variables.
        return e.TemplateVariables()->Count() > 0 ? TemplateFieldsPage : PublishLocationPage;
    case SelectDataFieldsPage: return TemplateFieldsPage;
    case TemplateFieldsPage: return PublishLocationPage;
    case PublishLocationPage: return OverviewPage;
    default: return -1;
    }
}

// The first filter page has no way back, so the login is not shown again; it answers -1 like the
// login itself.
int wizardPrevIndex(int page, TQualifyEditors &e)
{
    switch (page) {
    case InquiryFilterPage: return ContactFilterPage;
    case SelectThemePage: return InquiryFilterPage;
    case IndexTypesPage: return SelectThemePage;
    case SelectDataFieldsPage: return IndexTypesPage;
    case TemplateFieldsPage: return fieldChooserOff(e) ? IndexTypesPage : SelectDataFieldsPage;
    case PublishLocationPage: return TemplateFieldsPage;
    case OverviewPage: return PublishLocationPage;
    default: return -1;
    }
}

FilterPageModel::FilterPageModel(TQualifyEditors &editors, Kind kind) : m_editors(editors), m_kind(kind) {}

// Looked up on each call rather than kept, so no element pointer is held between calls.
TXMLElement *FilterPageModel::filter() const
{
    return m_kind == Kind::Contacts ? m_editors.ContactFilterFields() : m_editors.InquiryFilterFields();
}

void FilterPageModel::load()
{
    const QString mode = attribute(filter(), QStringLiteral("filtermode"));
    // A missing or unknown mode counts as All, which setMode writes as an empty text.
    m_mode = mode.compare(QLatin1String("SCRIPT"), Qt::CaseInsensitive) == 0   ? Mode::Script
             : mode.compare(QLatin1String("SIMPLE"), Qt::CaseInsensitive) == 0 ? Mode::Simple
                                                                                : Mode::All;
    // The grid needs a row to type into, so an empty filter gets a blank item. This changes the
    // document itself.
    if (filter()->Count() == 0)
        filter()->AddElement(QStringLiteral("item"));
}

void FilterPageModel::setMode(Mode mode)
{
    m_mode = mode;
    filter()->Attributes().SetValue(QStringLiteral("filtermode"), mode == Mode::Script   ? QStringLiteral("SCRIPT")
                                                                  : mode == Mode::Simple ? QStringLiteral("SIMPLE")
                                                                                         : QString());
}

int FilterPageModel::rowCount() const
{
    return filter()->Count();
}

QStringList FilterPageModel::fieldTexts() const
{
    QStringList out;
    if (m_kind == Kind::Contacts) {
        for (const ContactManagerField &f : m_editors.contactManagerFields())
            out << f.prompt;
    } else {
        for (const InquiryFieldItem &f : m_editors.inquiryFields())
            out << f.name;
    }
    return out;
}

// Positions in the field lists are not stored, only names, so r.field is found by searching the
// current list. A field that is not offered any more leaves r.field at its default, as does an
// index out of range for the whole row.
FilterRow FilterPageModel::row(int index) const
{
    FilterRow r;
    if (index < 0 || index >= rowCount())
        return r;
    const TXMLElement *e = filter()->GetElementByIndex(index);
    r.useRow = attribute(e, QStringLiteral("userow")) == QLatin1String("1");
    r.openParen = attribute(e, QStringLiteral("openparen")) == QLatin1String("1");
    r.closeParen = attribute(e, QStringLiteral("closeparen")) == QLatin1String("1");
    // -1 stands for no choice, as in the grid's choice columns.
    r.op = intAttribute(e, QStringLiteral("operator"), -1);
    r.andOr = intAttribute(e, QStringLiteral("join"), -1);
    r.value = attribute(e, QStringLiteral("value"));
    if (m_kind == Kind::Contacts) {
        const QString field = attribute(e, QStringLiteral("cmfield"));
        const auto &fields = m_editors.contactManagerFields();
        for (int i = 0; i < fields.size(); ++i)
            if (fields.at(i).fieldName.compare(field, Qt::CaseInsensitive) == 0)
                r.field = i;
    } else {
        // Inquiry fields are matched by the name shown, contact fields by their column name;
        // writeRow stores the matching attribute for each kind.
        const QString field = attribute(e, QStringLiteral("inquiryfield"));
        const auto &fields = m_editors.inquiryFields();
        for (int i = 0; i < fields.size(); ++i)
            if (fields.at(i).name.compare(field, Qt::CaseInsensitive) == 0)
                r.field = i;
    }
    return r;
}

// Rewrites the whole row from r. Switching on the last row adds a blank one below it: with three
// rows, using index 2 for the first time makes a fourth. An index out of range changes nothing.
void FilterPageModel::writeRow(int index, const FilterRow &r)
{
    if (index < 0 || index >= rowCount())
        return;
    TXMLElement *e = filter()->GetElementByIndex(index);
    // Must be read before Clear below wipes the old flag.
    const bool wasUsed = attribute(e, QStringLiteral("userow")) == QLatin1String("1");
    TXMLAttributes &a = e->Attributes();
    // Starting from nothing means that flags and fields no longer set need no removal of their
    // own.
    a.Clear();
    if (r.useRow)
        a.SetValue(QStringLiteral("userow"), QStringLiteral("1"));
    if (r.openParen)
        a.SetValue(QStringLiteral("openparen"), QStringLiteral("1"));
    if (m_kind == Kind::Contacts) {
        const auto &fields = m_editors.contactManagerFields();
        if (r.field >= 0 && r.field < fields.size()) {
            a.SetValue(QStringLiteral("cmfield"), fields.at(r.field).fieldName);
            a.SetValue(QStringLiteral("cmdisplayfield"), fields.at(r.field).prompt);
        }
    } else {
        const auto &fields = m_editors.inquiryFields();
        if (r.field >= 0 && r.field < fields.size()) {
            a.SetValue(QStringLiteral("inquiryfield"), fields.at(r.field).name);
            a.SetValue(QStringLiteral("fieldname"), fields.at(r.field).fieldName);
        }
    }
    // Longer values are cut to 255 characters.
    a.SetValue(QStringLiteral("value"), r.value.left(255));
    a.SetValue(QStringLiteral("operator"), QString::number(r.op));
    if (r.closeParen)
        a.SetValue(QStringLiteral("closeparen"), QStringLiteral("1"));
    a.SetValue(QStringLiteral("join"), QString::number(r.andOr));
    if (r.useRow && !wasUsed && index == rowCount() - 1)
        filter()->AddElement(QStringLiteral("item"));
}

// Repeats the condition under which writeRow adds a row, so both must change together. Ask it
// before writing: afterwards the row already counts as used and the answer is false.
bool FilterPageModel::writeAddsRow(int index, const FilterRow &r) const
{
    return r.useRow && index == rowCount() - 1 && !row(index).useRow;
}

bool FilterPageModel::andOrVisible() const
{
    int used = 0;
    for (const TXMLElement *e : filter()->Elements())
        if (attribute(e, QStringLiteral("userow")) == QLatin1String("1"))
            ++used;
    // A join needs two rows to connect, so one used row does not show it.
    return used > 1;
}

QString FilterPageModel::closedDaysText() const
{
    bool ok = false;
    // Blanks around the number are ignored: " 30 " gives "30", while a text such as "abc" gives
    // 25.
    const int days = attribute(filter(), QStringLiteral("closeddays")).trimmed().toInt(&ok);
    return QString::number(ok ? days : 25);
}

Result<void> FilterPageModel::setClosedDays(const QString &text)
{
    // The outer result tells whether the text was accepted, the inner optional whether it holds a
    // number. A refused text returns here with the stored value untouched.
    auto days = TQualifyEditors::parseClosedDays(text);
    if (!days)
        return days.failure();
    filter()->Attributes().SetValue(QStringLiteral("closeddays"), *days ? QString::number(**days) : QString());
    return {};
}

// Drops unused rows but keeps a last unused one as a blank row. Used, unused, used, unused becomes
// used, used, blank.
void FilterPageModel::leave()
{
    TXMLElement *f = filter();
    // Runs backwards because a deletion shifts the rows after it, which have been handled by then.
    for (int i = f->Count() - 1; i >= 0; --i) {
        TXMLElement *e = f->GetElementByIndex(i);
        if (!isItem(e) || attribute(e, QStringLiteral("userow")) == QLatin1String("1"))
            continue;
        if (i == f->Count() - 1)
            e->Attributes().Clear();
        else
            (void)e->Delete();
    }
    if (f->Count() == 0)
        f->AddElement(QStringLiteral("item"));
}

IndexOptions loadIndexOptions(TQualifyEditors &e)
{
    IndexOptions o;
    o.email = attribute(e.IndexOptions(), QStringLiteral("emailindex")) == QLatin1String("1");
    o.phone = attribute(e.IndexOptions(), QStringLiteral("phoneindex")) == QLatin1String("1");
    o.inquiryHelp = e.InquirySearchHelp();
    o.emailHelp = e.EmailSearchHelp();
    o.phoneHelp = e.PhoneSearchHelp();
    return o;
}

// An option that is off is stored as an empty text, which loadIndexOptions reads as off because it
// accepts nothing but "1".
void saveIndexOptions(TQualifyEditors &e, const IndexOptions &o)
{
    e.SetInquirySearchHelp(o.inquiryHelp);
    e.SetEmailSearchHelp(o.emailHelp);
    e.SetPhoneSearchHelp(o.phoneHelp);
    e.IndexOptions()->Attributes().SetValue(QStringLiteral("emailindex"), o.email ? QStringLiteral("1") : QString());
    e.IndexOptions()->Attributes().SetValue(QStringLiteral("phoneindex"), o.phone ? QStringLiteral("1") : QString());
}

namespace {
// Reads the file again on each call. A file that can't be read gives an empty list, not an error,
// so callers simply see no fields.
QList<TXMLAttributes> fieldFile(TQualifyEditors &e)
{
    auto list = readInquiryFields(findInFolder(e.rootDir(), fieldsFileName()));
    return list ? list->fields : QList<TXMLAttributes>();
}
} // namespace

// Splits the field file's names into shown and still available. With A, B and C in the file and C,
// A in the settings, display is C, A and available is B.
DetailFieldLists loadDetailFields(TQualifyEditors &e)
{
    DetailFieldLists lists;
    for (const TXMLAttributes &a : fieldFile(e))
        lists.available << a.Values(QStringLiteral("name"));
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Sorted by the locale's rules without regard to case, while display keeps the order stored in
    // the settings.
    std::sort(lists.available.begin(), lists.available.end(), collator);
    for (const TXMLElement *f : e.DetailFields()->Elements()) {
        const QString name = attribute(f, QStringLiteral("name"));
        // A field no longer in the field file is dropped.
        if (lists.available.removeOne(name))
            lists.display << name;
    }
    return lists;
}

void saveDetailFields(TQualifyEditors &e, const QStringList &display)
{
    const QList<TXMLAttributes> fields = fieldFile(e);
    TXMLElement *detail = e.DetailFields();
    // Emptied first, so the new elements follow the order of display.
    detail->Clear();
    for (const QString &name : display) {
        for (const TXMLAttributes &a : fields) {
            if (a.Values(QStringLiteral("name")) == name) {
                // Copies every attribute of the field's entry in the file, not just its name. A
                // name that the file doesn't list is left out.
                detail->AddElement(QStringLiteral("field"))->SetAttributes(a);
                break;
            }
        }
    }
}

// Merges the theme's variables into the stored fields. Entries the theme doesn't use stay in the
// settings with their values but hidden, so they are found again when a theme that uses them is
// chosen.
QList<TemplateFieldLine> loadTemplateFields(TQualifyEditors &e)
{
    TXMLElement *stored = e.TemplateFields();
    for (TXMLElement *f : stored->Elements())
        f->Attributes().SetValue(QStringLiteral("visible"), QStringLiteral("false"));
    for (const TXMLElement *v : e.TemplateVariables()->Elements()) {
        const QString name = attribute(v, QStringLiteral("name"));
        TXMLElement *entry = nullptr;
        for (TXMLElement *f : stored->Elements())
            if (attribute(f, QStringLiteral("name")) == name)
                entry = f;
        // The default is used just once, when the entry is created. With a stored colour "red" and
        // a theme default "blue", "red" stays.
        if (!entry) {
            entry = stored->AddElement(QStringLiteral("field"));
            entry->Attributes().SetValue(QStringLiteral("name"), name);
            entry->Attributes().SetValue(QStringLiteral("value"), attribute(v, QStringLiteral("default")));
        }
        // The prompt is taken from the theme on each load, so a reworded one replaces the stored
        // text.
        entry->Attributes().SetValue(QStringLiteral("prompt"), attribute(v, QStringLiteral("prompt")));
        entry->Attributes().SetValue(QStringLiteral("visible"), QStringLiteral("true"));
    }
    QList<TemplateFieldLine> lines;
    // The lines follow the stored order, which can differ from the theme's: new entries come last.
    for (const TXMLElement *f : stored->Elements())
        if (attribute(f, QStringLiteral("visible")) == QLatin1String("true"))
            lines.append({attribute(f, QStringLiteral("name")), attribute(f, QStringLiteral("prompt")), attribute(f, QStringLiteral("value"))});
    return lines;
}

// Changes existing entries only; loadTemplateFields must have created the entry before, or the
// value goes nowhere.
void setTemplateFieldValue(TQualifyEditors &e, const QString &name, const QString &value)
{
    for (TXMLElement *f : e.TemplateFields()->Elements())
        if (attribute(f, QStringLiteral("name")) == name)
            f->Attributes().SetValue(QStringLiteral("value"), value);
}

} // namespace kv::status
