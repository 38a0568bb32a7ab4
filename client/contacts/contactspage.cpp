/*
 * Turns the shown columns, the quick filter, the saved filter and the sort column into one SELECT
 * on the contacts table and fills a table model with the rows. create() has to succeed first,
 * because it builds the catalogue that shown and sort columns index into. Methods that change the
 * filter, the order or the set of columns store the change and then call LoadContacts, which
 * rebuilds the query and restores the focused row by its id. LoadContacts also keeps the
 * condition, order and parameters it used, and the bulk mailing and the list report build their
 * own queries from these.
 */
#include "contactspage.h"

#include "contacttext.h"

#include <contract/linkinterfaces.h>

#include <db/recordset.h>
#include <db/sqldialect.h>
#include <fs/fileresolver.h>
#include <prompter/prompter.h>

#include <algorithm>

namespace kv::client {

namespace {

const QString kCaption = QStringLiteral("Contacts");

// Collects the list rows straight from the engine's buffers.
class ContactRowSink final : public db::RowSink {
public:
    ContactRowSink(const ContactCatalogue &catalogue, const QList<ShownContactColumn> &shown, int limit)
        : m_catalogue(catalogue), m_shown(shown), m_limit(limit)
    {
    }
    // Only reserves space, never beyond the limit: with 5000 rows expected and a limit of 100 it
    // reserves 100. An expected count of zero or less reserves nothing.
    void columns(const QList<db::RecordSet::Field> &, const std::function<QString(int)> &, int expectedRows) override
    {
        if (expectedRows > 0)
            m_rows.reserve(m_limit > 0 ? std::min(expectedRows, m_limit) : expectedRows);
    }
    // Value 0 is Contacts_id and shown column i is value i + 1, the order in which LoadContacts
    // writes the SELECT list. Changing one side means changing the other.
    void row(const db::RowValues &values) override
    {
        // Rows beyond the limit are dropped here, whatever the query delivers; a limit of 0 lets
        // every row in.
        if (m_limit > 0 && m_rows.size() >= m_limit)
            return;
        ContactRow r;
        r.id = values.value(0).toLongLong();
        r.values.reserve(m_shown.size());
        for (int i = 0; i < m_shown.size(); ++i)
            r.values << contactCellText(values.value(i + 1), m_catalogue.at(m_shown.at(i).column).type);
        m_rows << std::move(r);
    }
    // Moves the rows out, so call it once, after the last row.
    QList<ContactRow> take() { return std::move(m_rows); }

private:
    // Held by reference: the catalogue and the shown columns must outlive the sink and stay
    // unchanged while rows arrive.
    const ContactCatalogue &m_catalogue;
    const QList<ShownContactColumn> &m_shown;
    int m_limit;
    QList<ContactRow> m_rows;
};

} // namespace

// Headers and rows change within one model reset, so a view never pairs new headers with old rows.
void ContactRowsModel::reset(QStringList headers, QList<ContactRow> rows)
{
    beginResetModel();
    m_headers = std::move(headers);
    m_rows = std::move(rows);
    endResetModel();
}

// A valid parent is a cell, and cells of a table have no children, hence 0.
int ContactRowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int ContactRowsModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_headers.size()); }

QVariant ContactRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Display text and tooltip are trimmed; the stored value is not. Qt::UserRole gives the contact's
// id from whichever column is asked, and a row with too few values shows empty text.
QVariant ContactRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ContactRow &row = m_rows.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return row.values.value(index.column()).trimmed();
    if (role == Qt::UserRole)
        return row.id;
    return {};
}

// The model is a child of the page, so Qt deletes it along with the page.
ContactsPage::ContactsPage(ContactsPageServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_model(new ContactRowsModel(this))
{
}

ContactsPage::~ContactsPage() = default;

Result<void> ContactsPage::create()
{
    if (!m_services.connection)
        return makeError(QStringLiteral("The Contacts page has no database connection."));
    const fs::FileResolver &resolver = fs::defaultFileResolver();
    QString iniPath;
    // An existing layout file is preferred; otherwise the path is one to write to, so that
    // setAsDefault has a target. value_or evaluates its argument first, so resolveForWrite runs
    // even when find succeeded. Without a server folder the path stays empty.
    if (!m_services.serverFolder.isEmpty()) {
        iniPath = resolver.find(m_services.serverFolder, QString::fromLatin1(ContactCatalogue::iniName))
                      .value_or(resolver.resolveForWrite(m_services.serverFolder, QString::fromLatin1(ContactCatalogue::iniName)));
    }
    auto catalogue = ContactCatalogue::build(*m_services.connection, iniPath, m_services.letterWidth);
    if (!catalogue)
        return catalogue.failure();
    // Assigned only after a successful build, so a failure leaves the page's previous state alone.
    m_catalogue = std::move(*catalogue);
    m_shown = m_catalogue.loadLayout();
    // This is an index into the catalogue, not into the shown columns, so the list can be sorted
    // by a column that is not displayed.
    m_sortColumn = 0;
    const QString preselected = m_catalogue.loadFilterField();
    const auto columns = quickFilterColumns();
    m_quickColumn.clear();
    // The preselected name is matched without regard to case, but the catalogue's own spelling is
    // stored, because later checks compare it exactly. If nothing matches, the first entry by
    // prompt is taken.
    for (const auto &[prompt, name] : columns)
        if (name.compare(preselected, Qt::CaseInsensitive) == 0)
            m_quickColumn = name;
    if (m_quickColumn.isEmpty() && !columns.isEmpty())
        m_quickColumn = columns.first().second;
    m_limit = First100;
    if (m_services.savedFilters)
        m_filters = m_services.savedFilters();
    m_chosenFilter = quickFilterIndex;
    // Listeners learn of the columns here, but no rows have been read yet; that takes a call of
    // LoadContacts.
    Q_EMIT columnsChanged();
    return {};
}

// The index is not checked, so the caller must pass one within the shown columns.
QString ContactsPage::columnName(int shownIndex) const
{
    return m_catalogue.at(m_shown.at(shownIndex).column).name;
}

// Returns -1 when no row has the focus. LoadContacts reads the same value as "keep the current
// focus".
qint64 ContactsPage::focusedId() const
{
    if (m_focused < 0 || m_focused >= m_model->rowCount())
        return -1;
    return m_model->row(m_focused).id;
}

QStringList ContactsPage::limitTexts()
{
    return {QStringLiteral("First 100 Records"), QStringLiteral("First 200 Records"), QStringLiteral("All Records")};
}

// 0 stands for no limit, which is also how the row sink reads it.
int ContactsPage::limitRows(Limit limit)
{
    return limit == First100 ? 100 : limit == First200 ? 200 : 0;
}

// Counts the rows loaded, not all that match: with 250 matches and the limit at 100 it says 100.
QString ContactsPage::statusText() const
{
    return QString::number(m_model->rowCount()) + QStringLiteral(" records returned");
}

Result<void> ContactsPage::LoadContacts(qint64 focusId)
{
    // The id must be taken before the model is reset, because focusedId looks it up in the old
    // rows.
    const qint64 keep = focusId != -1 ? focusId : focusedId();
    QStringList headers;
    for (const ShownContactColumn &s : std::as_const(m_shown))
        headers << m_catalogue.at(s.column).prompt;
    // With no columns to show, the list is emptied without running a query.
    if (m_shown.isEmpty()) {
        m_model->reset(headers, {});
        m_focused = -1;
        Q_EMIT loaded();
        return {};
    }
    db::Connection &connection = *m_services.connection;
    const db::SqlMode mode = connection.sqlMode();
    const db::SqlDialect dialect(mode);
    // Each name brings its own leading comma, since Contacts_id always stands before the list.
    QString columnList;
    for (const ShownContactColumn &s : std::as_const(m_shown))
        columnList += QStringLiteral(", ") + m_catalogue.at(s.column).name;

    // The typed value is bound, never spliced; the column comes from the
    // catalogue, so it is always a real column of Contacts.
    QString condition;
    db::Params params;
    // A hidden quick filter or a column unknown to the catalogue gives -1. The typed value then
    // has no effect but is not cleared.
    const int quick = m_quickVisible ? m_catalogue.indexOf(m_quickColumn) : -1;
    if (quick >= 0 && !m_quickValue.isEmpty()) {
        const ContactColumn &c = m_catalogue.at(quick);
        QString like = c.name;
        // PostgreSQL has no LIKE for numbers or Booleans, so such a column is compared as text.
        if (mode == db::SqlMode::PostgreSQL && !c.isText())
            like = QStringLiteral("CAST(%1 AS TEXT)").arg(c.name);
        condition = like + QStringLiteral(" LIKE :QuickFilter");
        // The match is anywhere in the value: "ann" is bound as "%ann%" and finds "Joanne".
        params.append({QStringLiteral(":QuickFilter"), QLatin1Char('%') + m_quickValue + QLatin1Char('%')});
        // Booleans are stored as numbers, so the words need a test of their own. Typing " yes "
        // for a column X gives "X LIKE :QuickFilter OR X <> 0"; "No" or "False" gives "= 0"
        // instead. Other input leaves the LIKE alone.
        if (c.isBoolean()) {
            const QString v = m_quickValue.trimmed();
            if (v.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0
                || v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                condition += QStringLiteral(" OR ") + c.name + QStringLiteral(" <> 0");
            else if (v.compare(QLatin1String("No"), Qt::CaseInsensitive) == 0
                     || v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                condition += QStringLiteral(" OR ") + c.name + QStringLiteral(" = 0");
        }
    }
    // Both conditions in brackets: the Boolean extension's OR must not take
    // the saved filter's AND with it.
    if (!m_savedCondition.isEmpty())
        condition = condition.isEmpty() ? QStringLiteral(" WHERE (") + m_savedCondition + QLatin1Char(')')
                                        : QStringLiteral(" WHERE (") + condition + QStringLiteral(") AND (") + m_savedCondition
                                              + QLatin1Char(')');
    else if (!condition.isEmpty())
        condition = QStringLiteral(" WHERE ") + condition;
    // A sort index outside the catalogue yields no Order By at all.
    QString order;
    if (m_sortColumn >= 0 && m_sortColumn < m_catalogue.count())
        order = QStringLiteral(" Order By ") + m_catalogue.at(m_sortColumn).name
                + (m_sortOrder == Qt::DescendingOrder ? QStringLiteral(" DESC") : QString());
    // The limit goes to both selectHead and selectTail, as SQL dialects put it at different ends
    // of a SELECT.
    const int n = limitRows(m_limit);
    const QString sql = QStringLiteral("SELECT ") + dialect.selectHead(false, n) + QStringLiteral("Contacts_id") + columnList
                        + QStringLiteral(" from contacts") + condition + order + dialect.selectTail(n);
    // The condition keeps its leading WHERE, and neither it nor the order contains the row limit,
    // so later queries can append both and reach every match. The parameters must go along with
    // the condition, which may contain :QuickFilter.
    m_lastSql = sql;
    m_lastCondition = condition;
    m_lastOrder = order;
    m_lastParams = params;

    ContactRowSink sink(m_catalogue, m_shown, n);
    // A failed read returns before the model is touched, so the old rows and focus remain.
    if (m_savedCondition.isEmpty()) {
        if (auto read = connection.read(sql, params, sink); !read)
            return read;
    } else {
        // A saved condition is stored SQL text: it runs as one statement in
        // a read-only scope, so it can only ever read.
        db::ReadOnlyScope scope(connection);
        // The scope must have begun before the stored text is run; if that fails, the statement is
        // never sent.
        if (auto begun = scope.begin(30000); !begun)
            return begun;
        auto rows = connection.queryReadOnly(sql, params);
        if (!rows)
            return rows.failure();
        db::RecordSet &rs = **rows;
        // The sink ignores the field list and the name function, so empty ones will do; only the
        // row count matters.
        sink.columns({}, {}, rs.rowCount());
        // Adapts the record set to the sink's row interface. One object serves the whole loop,
        // because it reads whichever record the cursor is on.
        class RecordRow final : public db::RowValues {
        public:
            explicit RecordRow(db::RecordSet &rs) : m_rs(rs) {}
            QVariant value(int i) const override { return m_rs.value(i); }

        private:
            db::RecordSet &m_rs;
        } row(rs);
        for (rs.first(); !rs.eof(); rs.next())
            sink.row(row);
    }
    QList<ContactRow> rows = sink.take();
    // The focus is found again by id, since a new filter or order moves rows. If contact 42 is now
    // third, the focus becomes 2; if it is no longer in the list, it stays -1.
    m_focused = -1;
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).id == keep) {
            m_focused = i;
            break;
        }
    m_model->reset(headers, std::move(rows));
    // Sent last, so that listeners find the new rows and the new focus together.
    Q_EMIT loaded();
    return {};
}

// Offers the shown columns as pairs of prompt and name, without dates and sorted by prompt
// regardless of case. Equal prompts keep the order they have among the shown columns.
QList<std::pair<QString, QString>> ContactsPage::quickFilterColumns() const
{
    QList<std::pair<QString, QString>> out;
    for (const ShownContactColumn &s : m_shown) {
        const ContactColumn &c = m_catalogue.at(s.column);
        if (c.isDate())
            continue;
        // A name is offered once, even if the column is listed twice among the shown ones.
        if (std::any_of(out.cbegin(), out.cend(), [&c](const auto &e) { return e.second == c.name; }))
            continue;
        out.append({c.prompt, c.name});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto &a, const auto &b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    return out;
}

// The number in each pair is what chooseFilter expects. The edit entry appears only for a
// supervisor, and only when there is an editor to call.
QList<std::pair<QString, int>> ContactsPage::filterBoxEntries() const
{
    QList<std::pair<QString, int>> out{{QStringLiteral("Quick Filter"), quickFilterIndex}};
    for (const ContactSavedFilter &f : m_filters)
        out.append({f.name, f.id});
    if (m_services.rights.supervisor && m_services.editFilters)
        out.append({QStringLiteral("Edit Filters ..."), editFiltersIndex});
    return out;
}

// Applies the choice, reloads the list and returns whether the quick filter is to be visible.
Result<bool> ContactsPage::chooseFilter(int value)
{
    // Editing falls back to the plain quick filter, so no condition from before the edit stays in
    // force. The saved filters are fetched again once the editor has returned.
    if (value == editFiltersIndex) {
        m_chosenFilter = quickFilterIndex;
        m_savedCondition.clear();
        m_quickVisible = true;
        if (m_services.editFilters)
            m_services.editFilters(m_catalogue.lines());
        if (m_services.savedFilters)
            m_filters = m_services.savedFilters();
    } else if (value == quickFilterIndex) {
        m_chosenFilter = quickFilterIndex;
        m_quickVisible = true;
        m_savedCondition.clear();
    } else {
        const auto it = std::find_if(m_filters.cbegin(), m_filters.cend(), [value](const auto &f) { return f.id == value; });
        // An unknown id is refused before any member changes, so the previous filter stays active.
        if (it == m_filters.cend())
            return makeError(QStringLiteral("The saved filter %1 no longer exists.").arg(value));
        m_chosenFilter = value;
        // Trimming makes a condition of blanks count as none, and LoadContacts then takes the
        // ordinary read path.
        m_savedCondition = it->condition.trimmed();
        m_quickVisible = it->useQuickFilter;
    }
    if (auto loadedOk = LoadContacts(); !loadedOk)
        return loadedOk.failure();
    return m_quickVisible;
}

// With "ann" typed for the prompt Name the result is: Selected Filter: Quick Filter Where Name
// contains "ann". A chosen saved filter puts its own name in place of "Quick Filter".
QString ContactsPage::filterDescription() const
{
    const bool quickValue = m_quickVisible && !m_quickValue.isEmpty();
    if (m_chosenFilter == quickFilterIndex && !quickValue)
        return QStringLiteral("Selected All Records");
    QString filterText = QStringLiteral("Quick Filter");
    for (const ContactSavedFilter &f : m_filters)
        if (f.id == m_chosenFilter)
            filterText = f.name;
    QString text = QStringLiteral("Selected Filter: ") + filterText;
    if (quickValue) {
        const int c = m_catalogue.indexOf(m_quickColumn);
        text += QStringLiteral(" Where ") + (c >= 0 ? m_catalogue.at(c).prompt : m_quickColumn) + QStringLiteral(" contains \"")
                + m_quickValue + QLatin1Char('"');
    }
    return text;
}

// A click on the current sort column reverses the order; another column starts ascending. The
// comparison uses catalogue indexes, so it holds when columns are added or removed.
Result<void> ContactsPage::headerClick(int shownIndex)
{
    if (shownIndex < 0 || shownIndex >= m_shown.size())
        return {};
    const int column = m_shown.at(shownIndex).column;
    if (column == m_sortColumn) {
        m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    } else {
        m_sortColumn = column;
        m_sortOrder = Qt::AscendingOrder;
    }
    return LoadContacts();
}

// Unlike headerClick, this sets the given order and never toggles.
Result<void> ContactsPage::sortBy(int shownIndex, Qt::SortOrder order)
{
    if (shownIndex < 0 || shownIndex >= m_shown.size())
        return {};
    m_sortColumn = m_shown.at(shownIndex).column;
    m_sortOrder = order;
    return LoadContacts();
}

bool ContactsPage::isShown(int column) const
{
    return std::any_of(m_shown.cbegin(), m_shown.cend(), [column](const auto &s) { return s.column == column; });
}

Result<bool> ContactsPage::addColumn(int column)
{
    // Returns false without reloading for an unknown column or one already shown.
    if (column < 0 || column >= m_catalogue.count() || isShown(column))
        return false;
    ShownContactColumn s;
    s.column = column;
    // A column without a width of its own gets 75. Its position is the count before it is
    // appended, so a fourth column gets 3, the last place.
    s.width = m_catalogue.at(column).width > 0 ? m_catalogue.at(column).width : 75;
    s.position = int(m_shown.size());
    m_shown << s;
    // Gives the quick filter a column when it had none, for example after all others were removed.
    if (m_quickColumn.isEmpty() && !m_catalogue.at(column).isDate())
        m_quickColumn = m_catalogue.at(column).name;
    Q_EMIT columnsChanged();
    if (auto loadedOk = LoadContacts(); !loadedOk)
        return loadedOk.failure();
    return true;
}

Result<void> ContactsPage::removeColumn(int shownIndex)
{
    if (shownIndex < 0 || shownIndex >= m_shown.size())
        return {};
    const int column = m_shown.at(shownIndex).column;
    // Removes every entry for the column, not just the one at shownIndex.
    m_shown.removeIf([column](const ShownContactColumn &s) { return s.column == column; });
    // The remaining columns keep their order of display.
    QList<ShownContactColumn *> byPosition;
    // Sorting pointers renumbers the positions without reordering the list itself, which the query
    // and the headers follow. The pointers hold only while the list does not change size. After
    // removing position 1, positions 0, 2 and 3 become 0, 1 and 2.
    for (ShownContactColumn &s : m_shown)
        byPosition << &s;
    std::stable_sort(byPosition.begin(), byPosition.end(), [](auto *a, auto *b) { return a->position < b->position; });
    for (int i = 0; i < byPosition.size(); ++i)
        byPosition.at(i)->position = i;
    const auto columns = quickFilterColumns();
    // If the quick filter's column has gone, the first one left by prompt takes over; the typed
    // value stays.
    if (!std::any_of(columns.cbegin(), columns.cend(), [this](const auto &e) { return e.second == m_quickColumn; }))
        m_quickColumn = columns.isEmpty() ? QString() : columns.first().second;
    Q_EMIT columnsChanged();
    return LoadContacts();
}

// Only records the width, for setAsDefault to save. Zero or less is ignored, so the last usable
// width survives.
void ContactsPage::columnResized(int shownIndex, int width)
{
    if (shownIndex >= 0 && shownIndex < m_shown.size() && width > 0)
        m_shown[shownIndex].width = width;
}

// The position is the place on screen. The entry keeps its index in the list, so shownIndex and
// the query's column order stay the same.
void ContactsPage::columnMoved(int shownIndex, int position)
{
    if (shownIndex >= 0 && shownIndex < m_shown.size())
        m_shown[shownIndex].position = position;
}

Result<void> ContactsPage::setAsDefault()
{
    if (m_catalogue.iniPath().isEmpty())
        return makeError(QStringLiteral("There is no server folder to keep the column layout in."));
    return m_catalogue.saveLayout(m_shown, m_quickColumn);
}

// Returns false when the link lacks either interface or the editor reports that nothing was saved,
// and true only after the list has been reloaded.
Result<bool> ContactsPage::runEditor(bool add)
{
    const cmlinks::LinkRef link = m_services.link ? m_services.link() : cmlinks::LinkRef();
    auto *editing = cmlinks::queryInterface<cmlinks::IOrvContactEditing>(link);
    auto *edited = cmlinks::queryInterface<cmlinks::IOrvEditedContact>(link);
    if (!editing || !edited)
        return false;
    // Editing passes the focused id as text, so editContact checks canEdit first.
    Result<bool> saved = add ? editing->NewContact() : editing->EditContact(QString::number(focusedId()));
    if (!saved)
        return saved;
    if (!*saved)
        return false;
    // The editor returns no id, so it is asked for separately, and only after a save. Reloading
    // with it focuses the contact, unless the filter or the limit keeps it out of the list.
    auto last = edited->GetLastContactId();
    if (!last)
        return last.failure();
    if (auto loadedOk = LoadContacts(last->toLongLong()); !loadedOk)
        return loadedOk.failure();
    return true;
}

Result<bool> ContactsPage::addContact()
{
    if (!canAdd())
        return false;
    return runEditor(true);
}

Result<bool> ContactsPage::editContact()
{
    if (!canEdit())
        return false;
    return runEditor(false);
}

// Without a prompter there is no way to confirm, so nothing is deleted.
Result<bool> ContactsPage::deleteContact()
{
    if (!canDelete() || !m_services.prompter)
        return false;
    if (m_services.prompter->message(prompt::Kind::Confirmation, kCaption, QStringLiteral("Are you sure you want to delete this contact?"),
                                     prompt::Buttons::YesNo)
        != prompt::Answer::Yes)
        return false;
    auto deleted = m_services.connection->execute(QStringLiteral("DELETE FROM CONTACTS WHERE CONTACTS_ID = :id"),
                                                  {{QStringLiteral(":id"), focusedId()}});
    if (!deleted)
        return deleted.failure();
    // The reload looks for the deleted id, does not find it, and so leaves no row focused.
    if (auto loadedOk = LoadContacts(); !loadedOk)
        return loadedOk.failure();
    return true;
}

Result<void> ContactsPage::bulkMail()
{
    if (!m_services.bulkMail)
        return {};
    // There is no row limit here: if the list shows 100 of 250 matches, all 250 are considered.
    const QString sql = QStringLiteral("SELECT CONTACTS_ID,EMAIL FROM CONTACTS ") + m_lastCondition + m_lastOrder;
    // A placeholder, replaced in both branches below.
    Result<std::unique_ptr<db::RecordSet>> rows = makeError(QString());
    if (m_savedCondition.isEmpty()) {
        rows = m_services.connection->query(sql, m_lastParams);
    } else {
        db::ReadOnlyScope scope(*m_services.connection);
        if (auto begun = scope.begin(30000); !begun)
            return begun;
        rows = m_services.connection->queryReadOnly(sql, m_lastParams);
    }
    if (!rows)
        return rows.failure();
    db::RecordSet &rs = **rows;
    QList<qint64> ids;
    int all = 0;
    for (rs.first(); !rs.eof(); rs.next()) {
        // Every row counts towards the total, but only those with a non-blank address are kept.
        // Ten rows with three blank addresses make the question say "Only 7 of 10".
        ++all;
        if (!rs.value(1).toString().trimmed().isEmpty())
            ids << rs.value(0).toLongLong();
    }
    prompt::Prompter *p = m_services.prompter;
    if (ids.isEmpty()) {
        if (p)
            p->message(prompt::Kind::Warning, kCaption,
                       QStringLiteral("Unable to display EMail editor.  None of the filtered contacts\r\nhas a valid EMail address."));
        return {};
    }
    const QString question = QStringLiteral("Only ") + QString::number(ids.size()) + QStringLiteral(" of ") + QString::number(all)
                             + QStringLiteral(" contacts in the current filter have an email address.") + QStringLiteral("\r\n")
                             + QStringLiteral("Do you want to include these contacts in a bulk mailing?");
    // With no prompter the question counts as declined, and the mailing is not started.
    if (!p || p->message(prompt::Kind::Confirmation, kCaption, question, prompt::Buttons::YesNo) != prompt::Answer::Yes)
        return {};
    m_services.bulkMail(ids);
    return {};
}

// Reads all columns of all contacts matching the last load, without its row limit. The caller owns
// the result. A saved condition again runs in a read-only scope.
Result<std::unique_ptr<db::RecordSet>> ContactsPage::listRecords() const
{
    const QString sql = QStringLiteral("Select * from contacts ") + m_lastCondition + m_lastOrder;
    if (m_savedCondition.isEmpty())
        return m_services.connection->query(sql, m_lastParams);
    db::ReadOnlyScope scope(*m_services.connection);
    if (auto begun = scope.begin(30000); !begun)
        return begun.failure();
    return m_services.connection->queryReadOnly(sql, m_lastParams);
}

// With no row focused the bound id is -1.
Result<std::unique_ptr<db::RecordSet>> ContactsPage::contactRecord() const
{
    return m_services.connection->query(QStringLiteral("SELECT * FROM CONTACTS WHERE CONTACTS_ID = :id"),
                                        {{QStringLiteral(":id"), focusedId()}});
}

QString ContactsPage::sortPrompt() const
{
    return m_sortColumn >= 0 && m_sortColumn < m_catalogue.count() ? m_catalogue.at(m_sortColumn).prompt : QString();
}

} // namespace kv::client
