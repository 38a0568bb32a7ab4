#pragma once

#include <core/result.h>

#include <QList>
#include <QString>
#include <QStringList>

class TXMLElement;

namespace kv::status {

class TQualifyEditors;

// The wizard's pages as rules over the settings document, without widgets:
// the page table with its navigation, the two filter pages, the index
// options, the detail-field lists and the theme's own fields. The page
// windows show these and pass the user's edits in.

enum WizardPage : int {
    LoginPage = 0, ContactFilterPage, InquiryFilterPage, SelectThemePage, IndexTypesPage, SelectDataFieldsPage,
    TemplateFieldsPage, PublishLocationPage, OverviewPage
};
// The frame class (without the leading "T") and the caption of a page.
QString wizardFrameClass(int page);
QString wizardCaption(int page);
// -1 when there is no next / previous page.
int wizardNextIndex(int page, TQualifyEditors &editors);
int wizardPrevIndex(int page, TQualifyEditors &editors);

// One row of a filter grid.
struct FilterRow {
    bool useRow = false;
    bool openParen = false;
    int field = -1;     // index into the page's field list, -1 none
    int op = -1;        // operator number, -1 none
    QString value;      // at most 255 characters
    bool closeParen = false;
    int andOr = -1;     // join number, -1 none
};

// The contact or inquiry filter page.
class FilterPageModel {
public:
    enum class Kind { Contacts, Inquiries };
    enum class Mode { All, Simple, Script };

    FilterPageModel(TQualifyEditors &editors, Kind kind);

    // Activation: reads the mode and rows (one empty row for a new filter).
    void load();
    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    int rowCount() const;
    FilterRow row(int index) const;
    // Stores an edited row; a used last row gets an empty row after it.
    void writeRow(int index, const FilterRow &row);
    // True when writing `row` at `index` appends that empty row.
    bool writeAddsRow(int index, const FilterRow &row) const;
    // The field texts the field column offers.
    QStringList fieldTexts() const;
    // Shown only when more than one row is used.
    bool andOrVisible() const;

    // Inquiry page: the closed-days box (25 when absent or not a number).
    QString closedDaysText() const;
    // Refused (nothing stored) unless empty or a whole number from 0 up.
    Result<void> setClosedDays(const QString &text);

    // Deactivation: unused rows go, the last stays as an empty row.
    void leave();

private:
    TXMLElement *filter() const;

    TQualifyEditors &m_editors;
    Kind m_kind;
    Mode m_mode = Mode::All;
};

// Index page: the two lookups and the three help texts.
struct IndexOptions {
    bool email = false;
    bool phone = false;
    QString inquiryHelp, emailHelp, phoneHelp;
};
IndexOptions loadIndexOptions(TQualifyEditors &editors);
void saveIndexOptions(TQualifyEditors &editors, const IndexOptions &options);

// Field page: the available fields (sorted) and the fields shown, by name.
struct DetailFieldLists {
    QStringList available;
    QStringList display;
};
DetailFieldLists loadDetailFields(TQualifyEditors &editors);
void saveDetailFields(TQualifyEditors &editors, const QStringList &display);

// Theme-field page: the theme's variables as (prompt, value) lines, made
// from the stored values, new ones from the theme's defaults; entries of
// other themes are kept, marked invisible.
struct TemplateFieldLine {
    QString name;
    QString prompt;
    QString value;
};
QList<TemplateFieldLine> loadTemplateFields(TQualifyEditors &editors);
void setTemplateFieldValue(TQualifyEditors &editors, const QString &name, const QString &value);

} // namespace kv::status
