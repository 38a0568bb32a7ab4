/*
 * Runs the commands on one kind of document, template or signature, over a list kept in memory. A
 * command takes the selected row, asks through the prompter or a dialog, writes through the store,
 * and reports a failure as a message instead of passing it on. Commands that change documents then
 * reload the list and sort it again, while the two default commands only change the remembered ids
 * from which the marks are computed. Rows, selection, sort order, style and defaults are shared
 * state; the selection is an index into the rows, so reordering them means finding it again. Call
 * start() first, since the constructor loads nothing.
 */
#include "templatemanager.h"

#include <QLocale>

#include <algorithm>

namespace kv::authoring {

using prompt::Answer;
using prompt::Buttons;
using prompt::Kind;

namespace {
// Separates a message's own sentence from the store's error text, which goes on the next line.
const QString kCrLf = QStringLiteral("\r\n");
const QString kChoose = QStringLiteral("Please make a choice by highlighting one of the lines below!");
} // namespace

// Only emptiness is tested, so a single blank counts as filled.
bool propertiesComplete(const PropertiesDialogData &data) { return !data.group.isEmpty() && !data.name.isEmpty(); }

// The store, the prompter and the dialogs are kept as references and must outlive the manager. An
// empty clock is allowed: now() then uses the current system time.
TemplateManager::TemplateManager(Tdm &store, DocumentKind kind, qint64 operatorId, prompt::Prompter &prompter,
                                 ManagerDialogs &dialogs, Clock clock)
    : m_store(store), m_kind(kind), m_operatorId(operatorId), m_prompter(prompter), m_dialogs(dialogs),
      m_clock(std::move(clock))
{
}

// The whole argument has to match apart from case: "templates" is accepted, "templates " with a
// trailing blank is not.
std::optional<DocumentKind> TemplateManager::modeFromArgument(const QString &argument)
{
    if (argument.compare(QLatin1String("TEMPLATES"), Qt::CaseInsensitive) == 0)
        return DocumentKind::Template;
    if (argument.compare(QLatin1String("SIGNATURES"), Qt::CaseInsensitive) == 0)
        return DocumentKind::Signature;
    return std::nullopt;
}

QString TemplateManager::title() const { return QStringLiteral("Template Designer"); }

void TemplateManager::error(const QString &text) { m_prompter.message(Kind::Error, title(), text); }

void TemplateManager::info(const QString &text) { m_prompter.message(Kind::Information, title(), text); }

QString TemplateManager::windowCaption(const QString &version) const
{
    return QStringLiteral("Quenlix Kelvaro %1 Manager")
               .arg(isTemplate() ? QStringLiteral("Email Template") : QStringLiteral("Signature"))
           + QStringLiteral("    Version: ") + version;
}

QString TemplateManager::listTitle() const
{
    return isTemplate() ? QStringLiteral(" Template List") : QStringLiteral(" Signature List");
}

// The captions follow the order of ManagerColumn, with Default at index 0. A new column needs its
// entry at the same position here and in columnHints(), and a case in cellText().
QStringList TemplateManager::columnCaptions()
{
    return {QStringLiteral("Default"),     QStringLiteral("Group"),       QStringLiteral("Description"),
            QStringLiteral("Created By "), QStringLiteral("Created On"), QStringLiteral("Modified By"),
            QStringLiteral("Modified On")};
}

QStringList TemplateManager::columnHints() const
{
    const QString what = isTemplate() ? QStringLiteral("template") : QStringLiteral("signature");
    return {isTemplate() ? QStringLiteral("Displays the templates marked as default. (G=General, I=Inquiry)")
                         : QStringLiteral("Displays the signature marked as default. (G=General, I=Inquiry)"),
            QStringLiteral("Displays the group name for a %1.").arg(what),
            QStringLiteral("Displays the %1's description.").arg(what),
            QStringLiteral("Displays the user that created the %1.").arg(what),
            QStringLiteral("Displays the date the %1 was created on.").arg(what),
            QStringLiteral("Displays the user who last modified the %1.").arg(what),
            QStringLiteral("Displays the date the %1 was last modified on.").arg(what)};
}

// Sorting comes before the selection so that row 0 is the first row by group, not the one with the
// lowest id. If the list cannot be loaded, the style and the defaults are still read, and on a
// first start the selection stays at -1.
void TemplateManager::start()
{
    if (auto loaded = loadList(); loaded.ok())
        sortBy(ManagerColumn::Group, true);
    loadStyle();
    readDefaults();
    select(m_rows.isEmpty() ? -1 : 0);
}

// A failed read shows its message and leaves the previous rows and selection in place, which is
// why the commands can ignore the result and go on.
Result<void> TemplateManager::loadList()
{
    auto rows = m_store.documentList(m_kind);
    if (!rows) {
        error(QStringLiteral("Could not populate grid with data!") + kCrLf + rows.error());
        return rows.failure();
    }
    m_rows = *rows;
    // selectedRow() indexes the rows with nothing but a check for negative values, so an index
    // beyond a shorter list must go. With three rows left, a selection of 3 becomes -1.
    if (m_selected >= m_rows.size())
        m_selected = -1;
    return {};
}

void TemplateManager::loadStyle()
{
    auto style = m_store.style(m_kind);
    if (!style) {
        error(QStringLiteral("Could not load CSS information!") + kCrLf + style.error());
        // After a failure the style is emptied instead of keeping the earlier one, so
        // newTemplateDocument() then gets a style without font, size or colour.
        m_style = {};
        return;
    }
    m_style = *style;
}

void TemplateManager::readDefaults()
{
    // Both defaults are cleared first, so a failed or empty read below leaves no mark from an
    // earlier state.
    m_inquiryDefault.reset();
    m_generalDefault.reset();
    const auto inquiry = m_store.readDefault(m_kind, DefaultUse::Inquiry);
    // Two levels are unpacked here: the result may be a failure, and a successful result may hold
    // no id.
    if (inquiry && inquiry->has_value())
        m_inquiryDefault = **inquiry;
    // The two kinds report differently: for templates a failed read of the inquiry default gives
    // no message and only a missing default does, while signatures have a message for each case.
    if (isTemplate()) {
        if (inquiry && !inquiry->has_value())
            info(QStringLiteral("No default template found, please choose one from the list as the default!"));
    } else if (!inquiry) {
        error(QStringLiteral("Could not load the default signature!") + kCrLf + inquiry.error());
    } else if (!inquiry->has_value()) {
        info(QStringLiteral("No default Signature found, please choose one from the list as the default!"));
    }

    const auto general = m_store.readDefault(m_kind, DefaultUse::General);
    if (!general) {
        error((isTemplate() ? QStringLiteral("Could not load default general template!")
                            : QStringLiteral("Could not load the default general signature!"))
              + kCrLf + general.error());
        return;
    }
    if (general->has_value()) {
        m_generalDefault = **general;
        return;
    }
    if (isTemplate()) {
        info(QStringLiteral("No default general template found, please choose one from the list as the default!"));
    } else {
        // readDefault() gives no id both for a missing row and for a row without a usable number.
        // Signatures show the hint only when the row itself is missing, so a stored single blank
        // stays silent here, whereas templates show it in both cases.
        auto exists = m_store.defaultRowExists(m_kind, DefaultUse::General);
        if (exists && !*exists)
            info(QStringLiteral("No default general signature found, please choose one from the list as the default!"));
    }
}

QString TemplateManager::statusText() const
{
    const DocumentRow *row = selectedRow();
    return row ? QStringLiteral("Description: %1").arg(row->name) : QString();
}

// The mark is computed from the two remembered ids at each call and not stored in the row, so
// changing a default needs no reload. With both defaults at 7, row 7 gives "IG" and row 8 gives
// nothing.
QString TemplateManager::defaultMark(const DocumentRow &row) const
{
    const bool i = m_inquiryDefault && *m_inquiryDefault == row.id;
    const bool g = m_generalDefault && *m_generalDefault == row.id;
    return i && g ? QStringLiteral("IG") : i ? QStringLiteral("I") : g ? QStringLiteral("G") : QString();
}

QString TemplateManager::cellText(const DocumentRow &row, ManagerColumn column) const
{
    // Shows the day alone in the short form of the locale; a date stored as NULL arrives here as
    // invalid and gives an empty cell.
    const auto date = [](const QDateTime &d) {
        return d.isValid() ? QLocale().toString(d.date(), QLocale::ShortFormat) : QString();
    };
    switch (column) {
    case ManagerColumn::Default: return defaultMark(row);
    case ManagerColumn::Group: return row.group;
    case ManagerColumn::Description: return row.name;
    case ManagerColumn::CreatedBy: return row.createdByUser;
    case ManagerColumn::CreatedOn: return date(row.createdOn);
    case ManagerColumn::ModifiedBy: return row.modifiedByUser;
    case ManagerColumn::ModifiedOn: return date(row.modifiedOn);
    }
    return {};
}

void TemplateManager::headerClicked(ManagerColumn column)
{
    // The marks are not a field of the row, so there is nothing to sort by and the click leaves
    // the current order as it is.
    if (column == ManagerColumn::Default)
        return;
    sortBy(column, column == m_sortColumn ? !m_ascending : true);
}

void TemplateManager::sortBy(ManagerColumn column, bool ascending)
{
    if (column == ManagerColumn::Default)
        return;
    // The choice is remembered even when the list is empty, as resort() and the next header click
    // start from it.
    m_sortColumn = column;
    m_ascending = ascending;
    // The index is about to lose its meaning, so the document's id is noted here and looked up
    // again after the sort.
    const qint64 selectedId = selectedRow() ? selectedRow()->id : -1;
    // The explicit reference return type avoids copying a string at each comparison. The date
    // columns are handled before this is called, so the default branch serves ModifiedBy.
    const auto text = [column](const DocumentRow &r) -> const QString & {
        switch (column) {
        case ManagerColumn::Group: return r.group;
        case ManagerColumn::Description: return r.name;
        case ManagerColumn::CreatedBy: return r.createdByUser;
        default: return r.modifiedByUser;
        }
    };
    // The sort is stable, so rows that compare equal keep the order they had: sorting by
    // Description and then by Group leaves each group ordered by description.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const DocumentRow &a, const DocumentRow &b) {
        int c = 0;
        if (column == ManagerColumn::CreatedOn || column == ManagerColumn::ModifiedOn) {
            // Only the day is compared, so two documents of the same day count as equal whatever
            // their times. An unset date is lower than any real one and therefore comes last when
            // ascending.
            const QDate da = (column == ManagerColumn::CreatedOn ? a.createdOn : a.modifiedOn).date();
            const QDate db = (column == ManagerColumn::CreatedOn ? b.createdOn : b.modifiedOn).date();
            // Dates sort in reverse: ascending lists the newest day first.
            c = da == db ? 0 : (da > db ? -1 : 1);
        } else {
            c = text(a).compare(text(b), Qt::CaseInsensitive);
        }
        // Descending tests c > 0 and does not negate the ascending test. Negation would make equal
        // rows come before each other, which std::stable_sort does not allow.
        return ascending ? c < 0 : c > 0;
    });
    m_selected = -1;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == selectedId)
            m_selected = i;
}

// Keeps the column but returns to ascending, so an order reversed by a header click does not
// outlast a command that calls this.
void TemplateManager::resort() { sortBy(m_sortColumn, true); }

// Finds the document just inserted, on the understanding that ids grow with each insert. An empty
// list gives -1.
void TemplateManager::selectHighestId()
{
    int best = -1;
    for (int i = 0; i < m_rows.size(); ++i)
        if (best < 0 || m_rows[i].id > m_rows[best].id)
            best = i;
    m_selected = best;
}

void TemplateManager::newDocument()
{
    PropertiesDialogData data;
    data.caption = isTemplate() ? QStringLiteral("Create New Template") : QStringLiteral("Signature Properties");
    // The time is taken once, before the dialog opens, so the stored creation and modification
    // times are equal and match what the dialog showed, however long it stayed open.
    const QDateTime created = now();
    const QString shown = QLocale().toString(created, QLocale::ShortFormat);
    // These two names are only for display in the dialog; the insert below stores m_operatorId for
    // both users.
    data.createdBy = QStringLiteral("me");
    data.createdOn = shown;
    data.modifiedBy = QStringLiteral("me too");
    data.modifiedOn = shown;
    if (m_dialogs.properties(m_kind, true, data) != Answer::Yes)
        return;
    const QString document = isTemplate() ? newTemplateDocument(m_style) : newSignatureDocument();
    auto id = m_store.insertDocument(m_kind, data.group, data.name, document, m_operatorId, created, m_operatorId, created);
    if (!id) {
        error((isTemplate() ? QStringLiteral("Could not save template data to database!")
                            : QStringLiteral("Could not save signature data to database!"))
              + kCrLf + id.error());
        return;
    }
    (void)loadList();
    // The selection is set by index on the freshly loaded rows, and resort() then carries it to
    // the row's new position by id.
    selectHighestId();
    resort();
}

void TemplateManager::copyDocument()
{
    const DocumentRow *row = selectedRow();
    if (!row) {
        info(kChoose);
        return;
    }
    // The row is copied because selectedRow() points into m_rows; the name, group and id used
    // below then do not depend on the list staying unchanged while the question is open.
    const DocumentRow source = *row;
    const QString question = isTemplate() ? QStringLiteral("Are you sure you want to make a copy of this template?")
                                          : QStringLiteral("Are you sure you want to make a copy of this Signature?");
    if (m_prompter.message(Kind::Information, title(), question, Buttons::YesNoCancel) != Answer::Yes)
        return;
    const QString failed = (isTemplate() ? QStringLiteral("Error making a copy of template: ")
                                         : QStringLiteral("Error making a copy of Signature: "))
                           + source.name;
    auto data = m_store.documentData(m_kind, source.id);
    if (!data) {
        error(failed);
        return;
    }
    // The document no longer exists in the store, so there is nothing to copy and the command ends
    // without a message.
    if (!data->has_value())
        return;
    // The copy counts as a new document: the current operator and time replace those of the
    // source, while the group and the text are taken over.
    const QDateTime when = now();
    auto id = m_store.insertDocument(m_kind, source.group, QStringLiteral("Copy Of ") + source.name, **data, m_operatorId,
                                     when, m_operatorId, when);
    if (!id) {
        error(failed);
        return;
    }
    (void)loadList();
    selectHighestId();
    resort();
}

void TemplateManager::deleteDocument()
{
    // Templates stop here before any question when nothing is selected. Signatures are asked
    // first, and the check after the answer ends the command.
    if (isTemplate() && !selectedRow())
        return;
    const QString question = isTemplate() ? QStringLiteral("Are you sure you want to delete this template?")
                                          : QStringLiteral("Are you sure you want to delete this signature?");
    if (m_prompter.message(Kind::Information, title(), question, Buttons::YesNoCancel) != Answer::Yes)
        return;
    const DocumentRow *row = selectedRow();
    if (!row)
        return;
    auto deleted = m_store.deleteDocument(m_kind, row->id);
    if (!deleted) {
        error(deleted.error());
        return;
    }
    (void)loadList();
    resort();
    // The deleted row cannot stay selected, so the first row in the new order is taken, or none
    // when the list has become empty.
    select(m_rows.isEmpty() ? -1 : 0);
}

void TemplateManager::properties()
{
    const DocumentRow *row = selectedRow();
    if (!row) {
        if (!isTemplate())
            error(kChoose);
        return;
    }
    // The values are read again from the store, not taken from the list, so the dialog starts from
    // what is stored now.
    auto props = m_store.documentProperties(m_kind, row->id);
    if (!props) {
        error(QStringLiteral("Error loading properties page for template") + kCrLf + props.error());
        return;
    }
    if (!props->has_value())
        return;
    const DocumentProperties &p = **props;
    PropertiesDialogData data;
    data.caption = isTemplate() ? QStringLiteral("Template Properties") : QStringLiteral("Signature Properties");
    data.createdOn = p.row.createdOn.isValid() ? QLocale().toString(p.row.createdOn, QLocale::ShortFormat) : QString();
    data.createdBy = p.row.createdByUser;
    data.modifiedBy = p.row.modifiedByUser;
    data.modifiedOn = p.row.modifiedOn.isValid() ? QLocale().toString(p.row.modifiedOn, QLocale::ShortFormat) : QString();
    data.group = p.row.group;
    data.name = p.row.name;
    if (m_dialogs.properties(m_kind, false, data) != Answer::Yes)
        return;
    // Only the group and the name go back. The user and the date of the last modification stay as
    // they were, since saveProperties() does not write them.
    auto saved = m_store.saveProperties(m_kind, p.row.id, data.group, data.name);
    if (!saved) {
        error(QStringLiteral("Error loading properties page for template") + kCrLf + saved.error());
        return;
    }
    (void)loadList();
    resort();
}

void TemplateManager::defaults()
{
    // The dialog works on a copy, so an answer other than Yes leaves the current style untouched.
    TemplateStyle style = m_style;
    if (m_dialogs.defaults(style) != Answer::Yes)
        return;
    auto saved = m_store.saveStyle(m_kind, style);
    if (!saved) {
        error(QStringLiteral("Could not save default style!") + kCrLf + saved.error());
        return;
    }
    if (!*saved)
        error(QStringLiteral("Could not properly set the new default style!"));
    // The style is read back, not copied from the dialog, so m_style holds what the stored text
    // yields when parsed.
    loadStyle();
}

void TemplateManager::setInquiryDefault()
{
    const DocumentRow *row = selectedRow();
    if (!row) {
        info(kChoose);
        return;
    }
    const qint64 id = row->id;
    const auto outcome = m_store.setInquiryDefault(m_kind, id);
    // get_if gives null when the variant holds an outcome. As the error branch returns, the
    // std::get below cannot throw.
    if (const auto *failure = std::get_if<DefaultSetError>(&outcome)) {
        if (failure->step == DefaultSetError::Step::Insert)
            error(isTemplate() ? QStringLiteral("Could not set default email template")
                               : QStringLiteral("Could not set default signature template!"));
        else
            error(isTemplate() ? QStringLiteral("Could not set default email template!")
                               : QStringLiteral("Could not set default signature template!"));
        return;
    }
    if (std::get<DefaultSetOutcome>(outcome) == DefaultSetOutcome::NothingChanged) {
        error(isTemplate() ? QStringLiteral("Default email template could not properly be set")
                           : QStringLiteral("Default signature template could not properly be set!"));
        return;
    }
    // The remembered id changes only after the store has accepted it, so the "I" mark never runs
    // ahead of the stored default.
    m_inquiryDefault = id;
    resort();
}

void TemplateManager::setGeneralDefault()
{
    const DocumentRow *row = selectedRow();
    if (!row) {
        info(QStringLiteral("Please select an item from the list to make as default!"));
        return;
    }
    const qint64 id = row->id;
    if (auto set = m_store.setGeneralDefault(m_kind, id); !set) {
        error(QStringLiteral("Error saving the default template to database!") + kCrLf + set.error());
        return;
    }
    // As with the inquiry default, the "G" mark moves only after a successful save; no reload is
    // needed, because the rows themselves have not changed.
    m_generalDefault = id;
    resort();
}

} // namespace kv::authoring
