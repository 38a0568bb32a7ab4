/*
 * Lists the priorities and edits one of them, both against the PRIORITY table. The list page loads
 * the rows into m_objects and also keeps the default priority and the getpriority script. To add
 * or edit, it stores those defaults, puts an id (or -1 for a new priority) into the session value
 * SELECTEDPRIORITY and shows the details page. That page reads the id again in loaded() and in
 * store(), which updates or inserts the row and goes back to the list. Several lists here run in
 * parallel and are matched by index, so they must grow, shrink and be reordered together.
 */
#include "prioritypages.h"

#include "settingsnames.h"

#include <config/core/kelvarodata.h>
#include <foundation/booltext.h>
#include <prompter/prompter.h>
#include <settings/kelvarosettings.h>

#include <algorithm>

namespace kv::config {

namespace {
const QString kPriority = QStringLiteral("Priority");
const QString kScripts = QStringLiteral("KVScripts");
const QString kSession = QStringLiteral("SELECTEDPRIORITY");

// Goes through text, so numbers and padded strings both work: " 5 " gives 5, while an empty or
// non-numeric value gives def.
int intOf(const QVariant &v, int def = 0)
{
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : def;
}

// Reads the record rs currently stands on and does not move it; the caller steps through the set.
// Null columns turn into 0, false or an empty string through the QVariant conversions.
TPriorityObj CreateFromDS(const db::RecordSet &rs)
{
    TPriorityObj p;
    p.PRIORITY_ID = rs.value(QStringLiteral("PRIORITY_ID")).toLongLong();
    p.ESCDESC = rs.value(QStringLiteral("ESCDESC")).toString();
    p.ESCAFTER = rs.value(QStringLiteral("ESCAFTER")).toString();
    p.ESCUSER = rs.value(QStringLiteral("ESCUSER")).toString();
    p.ESCCODE = rs.value(QStringLiteral("ESCCODE")).toLongLong();
    p.IMPORTANCE = intOf(rs.value(QStringLiteral("IMPORTANCE")));
    p.EMAIL_USER = rs.value(QStringLiteral("EMAIL_USER")).toBool();
    p.NORMALBACK = rs.value(QStringLiteral("NORMALBACK")).toInt();
    p.NORMALTEXT = rs.value(QStringLiteral("NORMALTEXT")).toInt();
    p.HIGHBACK = rs.value(QStringLiteral("HIGHBACK")).toInt();
    p.HIGHTEXT = rs.value(QStringLiteral("HIGHTEXT")).toInt();
    const QString email = rs.value(QStringLiteral("EMAIL")).toString();
    // TPriorityDetails::store() ends each recipient with a line break, so "A\r\nB\r\n" has to give
    // A and B without a third, empty entry; SkipEmptyParts sees to that.
    if (!email.isEmpty())
        p.EMAIL = email.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return p;
}
} // namespace

// ---------------------------------------------------------------- list

TPrioritiesMain::TPrioritiesMain(const PageContext &context) : ListPage(pages::priorities(), context)
{
    setTitle(QStringLiteral("  Maintain Priorities and Escalation"));
    setButtons(QStringLiteral("&Save"), images::Save, QStringLiteral("&Cancel"), images::Cancel);
    // The order of the columns is also the meaning of the column numbers in sortBy() and the order
    // of the cells in fillRows().
    setColumns({QStringLiteral("Description"), QStringLiteral("Escalalate After"), QStringLiteral("Order")});
    addAction(QStringLiteral("RzBitBtn1"), QStringLiteral("&Add Priority"));
    addAction(QStringLiteral("btnEditPriority"), QStringLiteral("&Edit Priority"));
    addAction(QStringLiteral("btnDeletePriority"), QStringLiteral("&Delete Priority"));
    needsSelection({QStringLiteral("btnEditPriority"), QStringLiteral("btnDeletePriority")});
    const QString defaults = QStringLiteral("Default Priorities");
    addField({QStringLiteral("lblDefaultNote"),
              QStringLiteral("A default priority will be used whenever an inquiry is created.  This value can be set either as a "
                             "constant, or by using a function writen in Javascript."),
              FieldType::Note, {}, {}, {}, {}, defaults});
    // This field and the check box below name a settings group and key, which lets storeBound()
    // write them without further code.
    addField({QStringLiteral("cbDefaultPriority"), QStringLiteral("Default Priority:"), FieldType::Text, kPriority,
              QStringLiteral("PriorityDefault"), {}, {}, defaults});
    addField({QStringLiteral("ckUseScript"), QStringLiteral("Use function to determine default priority"), FieldType::Check, kPriority,
              QStringLiteral("EvalPrDefaultDefault"), false, {}, defaults});
    // Has no group or key, because the text is an attribute inside the script document; loaded()
    // fills it and SaveDefaultPriority() writes it back.
    addField({QStringLiteral("edScript"), QStringLiteral("getpriority:"), FieldType::Memo, {}, {}, {}, {}, defaults});
    addAction(QStringLiteral("btnEditScript"), QStringLiteral("Edit &Script..."), defaults);
}

// Builds the page rows in the order of m_objects, so that row n on the page is m_objects[n].
// actionTriggered() relies on this when it looks up the id of the selected row, so call this after
// any reordering.
void TPrioritiesMain::fillRows()
{
    QList<Row> rows;
    for (const TPriorityObj &p : m_objects) {
        Row r;
        r.id = p.PRIORITY_ID;
        r.cells = {p.ESCDESC, p.ESCAFTER, QString::number(p.IMPORTANCE)};
        r.background = p.NORMALBACK;
        r.foreground = p.NORMALTEXT;
        rows << r;
    }
    setRows(rows);
}

// Loads in three steps: the priorities, the choices for the default priority, and the script. An
// error in the first is reported but does not stop the others.
void TPrioritiesMain::loaded()
{
    m_objects.clear();
    QStringList names;
    auto rs = data().query(QStringLiteral("SELECT * FROM PRIORITY ORDER BY IMPORTANCE"));
    if (rs) {
        for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
            m_objects << CreateFromDS(**rs);
            names << m_objects.last().ESCDESC;
        }
    } else {
        prompter().error(QStringLiteral("KvConfig"), rs.error());
    }
    // Runs after a failed query too, when m_objects is empty and the list is therefore cleared.
    fillRows();
    setItems(QStringLiteral("cbDefaultPriority"), names);
    // The stored default in the spelling of the list when it is there.
    const QString stored = setting(kPriority, QStringLiteral("PriorityDefault"));
    // Without a match the field keeps the value it has. If several names differ only in case, the
    // last one is put.
    for (const QString &n : names)
        if (n.compare(stored, Qt::CaseInsensitive) == 0)
            put(QStringLiteral("cbDefaultPriority"), n);
    auto doc = data().GetXMLScriptFunctions();
    if (!doc) {
        prompter().error(QStringLiteral("KvConfig"), doc.error());
        return;
    }
    // The whole document is kept, not just the one function, because SaveDefaultPriority() has to
    // write all of it back.
    m_scripts = doc.value();
    const QDomElement node = TKelvaroData::FindScriptFunction(m_scripts, QStringLiteral("getpriority"));
    // Without a getpriority function there is nothing to edit or to write back, so this flag locks
    // the script field and its button in applyRules() and makes SaveDefaultPriority() skip the
    // script.
    m_hasScript = !node.isNull();
    if (!m_hasScript) {
        prompter().error(QStringLiteral("KvConfig"), scriptMissing());
        return;
    }
    put(QStringLiteral("edScript"), node.attribute(QStringLiteral("code")));
}

void TPrioritiesMain::applyRules()
{
    // The base rules run first, so the settings below have the last word on the script controls.
    ListPage::applyRules();
    setEnabled(QStringLiteral("edScript"), checked(QStringLiteral("ckUseScript")) && m_hasScript);
    setEnabled(QStringLiteral("btnEditScript"), checked(QStringLiteral("ckUseScript")) && m_hasScript);
    enableNext(true);
}

// Sorting by the same column again turns the direction round, and another column starts ascending:
// 2, 2, 0 gives ascending, descending, ascending. It sorts m_objects and then rebuilds the rows
// from it, which keeps both in the same order.
void TPrioritiesMain::sortBy(int column)
{
    if (column < 0 || column > 2)
        return;
    m_descending = column == m_sortColumn ? !m_descending : false;
    m_sortColumn = column;
    const bool desc = m_descending;
    // A stable sort keeps the earlier order among equal entries, so sorting by Order and then by
    // Description leaves equal descriptions in their Order sequence.
    std::stable_sort(m_objects.begin(), m_objects.end(), [column, desc](const TPriorityObj &a, const TPriorityObj &b) {
        int c = 0;
        // Columns 0 and 1 compare as text without regard to case; column 2 compares as a number,
        // so 9 comes before 10.
        if (column == 0)
            c = a.ESCDESC.compare(b.ESCDESC, Qt::CaseInsensitive);
        else if (column == 1)
            c = a.ESCAFTER.compare(b.ESCAFTER, Qt::CaseInsensitive);
        else
            c = a.IMPORTANCE < b.IMPORTANCE ? -1 : a.IMPORTANCE > b.IMPORTANCE ? 1 : 0;
        // Descending tests c > 0 instead of negating the ascending test. Equal entries then count
        // as less in neither direction, which std::stable_sort requires of its comparison.
        return desc ? c > 0 : c < 0;
    });
    fillRows();
    applyRules();
    refresh();
}

// Writes the default priority, the check box and the script into the settings. It is used by
// store() and also before the page is left for the details page.
void TPrioritiesMain::SaveDefaultPriority()
{
    storeBound({QStringLiteral("cbDefaultPriority"), QStringLiteral("ckUseScript")});
    if (!m_hasScript)
        return;
    // A QDomElement refers to the node inside m_scripts, so setting the attribute changes the
    // document that is written two lines further on.
    QDomElement node = TKelvaroData::FindScriptFunction(m_scripts, QStringLiteral("getpriority"));
    // The script group is written only when the code was really changed.
    if (node.attribute(QStringLiteral("code")) != text(QStringLiteral("edScript"))) {
        node.setAttribute(QStringLiteral("code"), text(QStringLiteral("edScript")));
        // The group holds the complete document with any other functions in it. An indent of -1
        // makes Qt add no whitespace of its own.
        data().Settings().SetSettingGroupText(kScripts, m_scripts.toString(-1));
    }
}

// Adding and editing the script work without a selected row and are handled first; what follows
// the row check needs one. Deleting takes effect in the database at once and does not wait for
// Save.
void TPrioritiesMain::actionTriggered(const QString &name)
{
    if (name == QStringLiteral("btnEditScript")) {
        if (!m_scriptEditor)
            return;
        // An empty result means the editor was cancelled and the field stays as it is. An edited
        // text goes only into the field here and reaches the settings through
        // SaveDefaultPriority().
        if (const auto edited = m_scriptEditor(text(QStringLiteral("edScript")), QStringLiteral("getpriority"), prompter()))
            setValue(QStringLiteral("edScript"), *edited);
        return;
    }
    const int row = selected();
    if (name == QStringLiteral("RzBitBtn1")) {
        SaveDefaultPriority();
        // -1 tells the details page that there is no row to load, and makes its store() insert
        // instead of update.
        data().SetSession(kSession, QStringLiteral("-1"));
        manager().ShowPage(pages::priorityDetails(), true);
        return;
    }
    if (row < 0)
        return;
    // The page row is also the index into m_objects, see fillRows().
    const qint64 id = m_objects.at(row).PRIORITY_ID;
    if (name == QStringLiteral("btnEditPriority")) {
        SaveDefaultPriority();
        data().SetSession(kSession, QString::number(id));
        manager().ShowPage(pages::priorityDetails(), true);
        return;
    }
    if (name != QStringLiteral("btnDeletePriority"))
        return;
    if (!prompter().confirm(QStringLiteral("KvConfig"), QStringLiteral("Are you sure you wish to delete the selected priority?")))
        return;
    const db::Params p{{QStringLiteral(":id"), id}};
    // Only unfinished inquiries block the deletion; finished ones may still carry the id. A failed
    // count stops here as well, because it does not show that the priority is unused.
    auto open = data().CountSql(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE FINISHED = 0 and PRIORITY_ID = :id"), p);
    if (!open) {
        prompter().error(QStringLiteral("KvConfig"), open.error());
        return;
    }
    if (open.value() > 0) {
        prompter().error(QStringLiteral("KvConfig"), QStringLiteral("Unable to delete the requested priority.\r\nThis priority is in use by open inquries."));
        return;
    }
    // Known issues refer to the priority through PRICODE, and here any reference counts, with no
    // condition on their state.
    auto bugs = data().CountSql(QStringLiteral("SELECT COUNT(*) FROM BUGS WHERE PRICODE = :id"), p);
    if (!bugs) {
        prompter().error(QStringLiteral("KvConfig"), bugs.error());
        return;
    }
    if (bugs.value() > 0) {
        prompter().error(QStringLiteral("KvConfig"),
                         QStringLiteral("Unable to delete the requested priority.\r\nThis priority is in use by at least one known issue."));
        return;
    }
    auto done = data().execute(QStringLiteral("DELETE FROM PRIORITY WHERE PRIORITY_ID = :id"), p);
    if (!done) {
        prompter().error(QStringLiteral("KvConfig"), done.error());
        return;
    }
    // Both lists lose the same position, so the rows after it still match. Taking out one entry
    // instead of loading again also keeps the current sort order.
    m_objects.removeAt(row);
    removeRow(row);
}

void TPrioritiesMain::store()
{
    // Has to come before saveGroups(), which is given the two groups that this call fills.
    SaveDefaultPriority();
    saveGroups({kScripts, kPriority});
    manager().BackToPage(pages::hub());
}

// ---------------------------------------------------------------- details

namespace {
// The two tab captions also serve as names: applyRules() passes them to setEnabled() to switch a
// tab, so addField() and applyRules() have to use the same text.
const QString kEscTab = QStringLiteral("Escalation Settings");
const QString kMailTab = QStringLiteral("Escalation E-mail Settings");
// The position counts, not the text: loaded() maps the stored unit to 0, 1 or 2 and store() maps
// the index back through its own list, so all three places must keep this order.
const QStringList kUnits = {QStringLiteral("Minutes"), QStringLiteral("Hours"), QStringLiteral("Days")};
} // namespace

TPriorityDetails::TPriorityDetails(const PageContext &context) : SettingsFormPage(pages::priorityDetails(), context)
{
    setTitle(QStringLiteral("  Priority Details"));
    setButtons(QStringLiteral("&Save"), images::Save);
    const QString settings = QStringLiteral("Priority Settings");
    addField({QStringLiteral("edName"), QStringLiteral("Priority Name"), FieldType::Text, {}, {}, {}, {}, settings});
    addField({QStringLiteral("edSortOrder"), QStringLiteral("Sort Order"), FieldType::Number, {}, {}, QStringLiteral("0"), {}, settings});
    addField({QStringLiteral("edBackNormal"), QStringLiteral("Normal Color: Background"), FieldType::Color, {}, {}, prioritycolours::HighlightText, {}, settings});
    addField({QStringLiteral("edTextNormal"), QStringLiteral("Normal Color: Text"), FieldType::Color, {}, {}, prioritycolours::WindowText, {}, settings});
    addField({QStringLiteral("edBackSelected"), QStringLiteral("Highlight Color: Background"), FieldType::Color, {}, {}, prioritycolours::Highlight, {}, settings});
    addField({QStringLiteral("edTextSelected"), QStringLiteral("Highlight Color: Text"), FieldType::Color, {}, {}, prioritycolours::Window, {}, settings});
    addField({QStringLiteral("cbEnableEscalation"), QStringLiteral("Enable Escalation for this Priority"), FieldType::Check, {}, {}, {}, {}, settings});
    addField({QStringLiteral("cbEnableEmailNotify"), QStringLiteral("Enable E-mail Notification"), FieldType::Check, {}, {}, {}, {}, settings});
    addField({QStringLiteral("rzedtNumber"), QStringLiteral("In"), FieldType::Text, {}, {}, {}, {}, kEscTab, 5});
    addField({QStringLiteral("cbEscalateQualifier"), QStringLiteral("Unit"), FieldType::Choice, {}, {}, {}, kUnits, kEscTab});
    // The choices here and in the fields for owner and recipients come from the database and are
    // filled in by loaded().
    addField({QStringLiteral("cbNextPriority"), QStringLiteral("change this priority to"), FieldType::Choice, {}, {}, {}, {}, kEscTab});
    addField({QStringLiteral("cbNextOwner"), QStringLiteral("Upon escalating to this priority, change the owner to"), FieldType::Choice, {}, {},
              {}, {}, kEscTab});
    addField({QStringLiteral("lblMailNote"),
              QStringLiteral("You can specify a list below of users to notify by E-mail when an inquiry is assigned this priority as the "
                             "result of an escalation event.  Any users which have an E-mail address in thier Kelvaro profile will also be "
                             "listed and can be selected from the list below.  Only items which are checked will be included in the list."),
              FieldType::Note, {}, {}, {}, {}, kMailTab});
    addField({QStringLiteral("lbEmailUsers"), QStringLiteral("Recipients"), FieldType::CheckList, {}, {}, {}, {}, kMailTab});
    addAction(QStringLiteral("RzBitBtn1"), QStringLiteral("Add E-mail Address"), kMailTab);
}

// Fills the choice lists first and then, if the session names an existing priority, puts its
// values in. The order matters, because ids from the row are turned into positions in those lists.
void TPriorityDetails::loaded()
{
    QStringList names;
    m_priorityIds.clear();
    if (auto rs = data().query(QStringLiteral("SELECT * FROM PRIORITY ORDER BY IMPORTANCE")))
        for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
            names << (*rs)->value(QStringLiteral("ESCDESC")).toString();
            // Runs parallel to names, so the index chosen in cbNextPriority leads to the id.
            m_priorityIds << (*rs)->value(QStringLiteral("PRIORITY_ID")).toLongLong();
        }
    setItems(QStringLiteral("cbNextPriority"), names);
    QStringList owners{noChange()};
    // Runs parallel to owners. Position 0 is the "(no change)" entry and has no id, which is why
    // store() takes an owner only from position 1 upwards.
    m_ownerValues = {QString()};
    QStringList recipients{recipientGroups().at(0), currentOwner()};
    QStringList departments{recipientGroups().at(1)};
    if (auto rs = data().query(QStringLiteral("SELECT * FROM USERS WHERE (USERACTIVE <> 0) and (DEPTS_ID IS NOT NULL) ORDER BY OPNAME")))
        for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
            owners << (*rs)->value(QStringLiteral("OPNAME")).toString();
            m_ownerValues << (*rs)->value(QStringLiteral("OPERID")).toString();
            // Users without an e-mail address can still become the owner but are not offered as
            // recipients. The same holds for departments below.
            if (!(*rs)->value(QStringLiteral("OPEMAIL")).toString().isEmpty())
                recipients << (*rs)->value(QStringLiteral("OPERID")).toString();
        }
    if (auto rs = data().query(QStringLiteral("SELECT * FROM DEPTS ORDER BY DEPTNAME")))
        for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
            owners << (*rs)->value(QStringLiteral("DEPTNAME")).toString() + QStringLiteral(" (Department)");
            m_ownerValues << (*rs)->value(QStringLiteral("DEPTID")).toString();
            if (!(*rs)->value(QStringLiteral("DEPTEMAIL")).toString().isEmpty())
                departments << (*rs)->value(QStringLiteral("DEPTID")).toString();
        }
    // The department header lands right behind the users. With two users and one department that
    // have an address, the list is header, current owner, two users, header, department, header,
    // and the headers are at 0, 4 and 6.
    const int departmentsHeader = int(recipients.size());
    recipients << departments << recipientGroups().at(2);
    const QList<int> headers{0, departmentsHeader, int(recipients.size()) - 1};
    setItems(QStringLiteral("cbNextOwner"), owners);
    // One check per recipient, in the same order; whatever is added to recipients later needs its
    // check as well.
    QVariantList checks(recipients.size(), false);
    // These values stand for a new priority and are replaced below when a row is found.
    put(QStringLiteral("edSortOrder"), QStringLiteral("0"));
    put(QStringLiteral("cbNextOwner"), 0);
    bool ok = false;
    const qint64 id = data().GetSession(QStringLiteral("SELECTEDPRIORITY")).toLongLong(&ok);
    if (ok && id != -1) {
        auto rs = data().query(QStringLiteral("SELECT * FROM PRIORITY WHERE PRIORITY_ID = :id"), {{QStringLiteral(":id"), id}});
        if (rs && !(*rs)->isEmpty()) {
            const db::RecordSet &r = **rs;
            put(QStringLiteral("edName"), r.value(QStringLiteral("ESCDESC")).toString());
            put(QStringLiteral("edSortOrder"), QString::number(intOf(r.value(QStringLiteral("IMPORTANCE")))));
            put(QStringLiteral("edBackNormal"), r.value(QStringLiteral("NORMALBACK")).toInt());
            put(QStringLiteral("edTextNormal"), r.value(QStringLiteral("NORMALTEXT")).toInt());
            put(QStringLiteral("edBackSelected"), r.value(QStringLiteral("HIGHBACK")).toInt());
            put(QStringLiteral("edTextSelected"), r.value(QStringLiteral("HIGHTEXT")).toInt());
            // "30 Mins" splits into "30" and "Mins"; "Never" is a single word and means that the
            // priority does not escalate.
            const QStringList after = r.value(QStringLiteral("ESCAFTER")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const bool escalates = after.value(0).compare(QStringLiteral("Never"), Qt::CaseInsensitive) != 0;
            put(QStringLiteral("cbEnableEscalation"), escalates ? 2 : 0);
            // A null EMAIL is how store() records that notification is switched off.
            put(QStringLiteral("cbEnableEmailNotify"), r.isNull(QStringLiteral("EMAIL")) ? 0 : 2);
            put(QStringLiteral("rzedtNumber"), after.value(0));
            const QString unit = after.value(1);
            // Both "Hrs" and "Hours" are understood although store() writes only "Hours". A unit
            // that is not recognised counts as days.
            put(QStringLiteral("cbEscalateQualifier"), unit.compare(QStringLiteral("Mins"), Qt::CaseInsensitive) == 0 ? 0
                                                       : (unit.compare(QStringLiteral("Hrs"), Qt::CaseInsensitive) == 0 ||
                                                          unit.compare(QStringLiteral("Hours"), Qt::CaseInsensitive) == 0)
                                                           ? 1
                                                           : 2);
            // An ESCCODE that is not in the list gives -1, which selects nothing.
            put(QStringLiteral("cbNextPriority"), int(m_priorityIds.indexOf(r.value(QStringLiteral("ESCCODE")).toLongLong())));
            put(QStringLiteral("cbNextOwner"), r.isNull(QStringLiteral("ESCUSER"))
                                                   ? 0
                                                   : int(m_ownerValues.indexOf(r.value(QStringLiteral("ESCUSER")).toString())));
            // A stored line has one of three forms: a leading # stands for the current inquiry
            // owner at position 1, a line without @ is the id of a user or department, and one
            // with @ is a free address.
            for (const QString &line : r.value(QStringLiteral("EMAIL")).toString().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
                if (line.startsWith(QLatin1Char('#'))) {
                    checks[1] = true;
                } else if (!line.contains(QLatin1Char('@'))) {
                    const int at = int(recipients.indexOf(line));
                    // An id that is not listed gives -1 and is passed over; a header line is never
                    // ticked.
                    if (at > 0 && !headers.contains(at))
                        checks[at] = true;
                } else {
                    // Free addresses go to the end, below the last header, so the header positions
                    // worked out above stay right.
                    recipients << line;
                    checks << true;
                }
            }
        }
    }
    setItems(QStringLiteral("lbEmailUsers"), recipients);
    setHeaderItems(QStringLiteral("lbEmailUsers"), headers);
    put(QStringLiteral("lbEmailUsers"), checks);
}

// Each check box governs its own tab and the fields on it. Saving stays possible in all cases.
void TPriorityDetails::applyRules()
{
    const bool escalation = checked(QStringLiteral("cbEnableEscalation"));
    const bool mail = checked(QStringLiteral("cbEnableEmailNotify"));
    for (const char *n : {"rzedtNumber", "cbEscalateQualifier", "cbNextPriority", "cbNextOwner"})
        setEnabled(QString::fromLatin1(n), escalation);
    setEnabled(kEscTab, escalation);
    setEnabled(kMailTab, mail);
    setEnabled(QStringLiteral("lbEmailUsers"), mail);
    setEnabled(QStringLiteral("RzBitBtn1"), mail);
    enableNext(true);
}

void TPriorityDetails::actionTriggered(const QString &name)
{
    if (name != QStringLiteral("RzBitBtn1"))
        return;
    const auto address = prompter().askText(QStringLiteral("Add EMail Address"), QStringLiteral("EMail Address:"));
    if (!address)
        return;
    // The @ is also what loaded() uses to tell an address from an id, so an entry without it would
    // not be read back as an address.
    if (!address->contains(QLatin1Char('@'))) {
        prompter().error(QStringLiteral("KvConfig"), QStringLiteral("E-mail address entered did not appear to be valid.\r\nUnable to add to list."));
        return;
    }
    // The new address goes to the end of the list and its check to the end of the checks, which
    // keeps the two in step and leaves the headers where they are.
    setItems(QStringLiteral("lbEmailUsers"), items(QStringLiteral("lbEmailUsers")) << *address);
    QVariantList checks = value(QStringLiteral("lbEmailUsers")).toList();
    checks << true;
    setValue(QStringLiteral("lbEmailUsers"), checks);
}

// Collects the columns as name and value pairs, then writes them with an update or an insert. On a
// database error it reports and returns without leaving the page, so the input is still there.
void TPriorityDetails::store()
{
    bool ok = false;
    const qint64 id = data().GetSession(QStringLiteral("SELECTEDPRIORITY")).toLongLong(&ok);
    db::Params values;
    values << qMakePair(QStringLiteral("ESCDESC"), QVariant(text(QStringLiteral("edName"))))
           << qMakePair(QStringLiteral("IMPORTANCE"), QVariant(intOf(text(QStringLiteral("edSortOrder")))))
           << qMakePair(QStringLiteral("NORMALBACK"), value(QStringLiteral("edBackNormal")))
           << qMakePair(QStringLiteral("NORMALTEXT"), value(QStringLiteral("edTextNormal")))
           << qMakePair(QStringLiteral("HIGHBACK"), value(QStringLiteral("edBackSelected")))
           << qMakePair(QStringLiteral("HIGHTEXT"), value(QStringLiteral("edTextSelected")));
    if (checked(QStringLiteral("cbEnableEmailNotify"))) {
        QString lines;
        const QStringList list = items(QStringLiteral("lbEmailUsers"));
        const QVariantList checks = value(QStringLiteral("lbEmailUsers")).toList();
        // Headers are left out even if ticked. The entry for the current owner is the one starting
        // with a parenthesis and is written as #CURRENT, which loaded() recognises by the #.
        for (int i = 0; i < list.size(); ++i)
            if (checks.value(i).toBool() && !isHeaderItem(QStringLiteral("lbEmailUsers"), i))
                lines += (list.at(i).startsWith(QLatin1Char('(')) ? QStringLiteral("#CURRENT") : list.at(i)) + QStringLiteral("\r\n");
        // EMAIL_USER is true only if at least one recipient was written.
        values << qMakePair(QStringLiteral("EMAIL"), QVariant(lines)) << qMakePair(QStringLiteral("EMAIL_USER"), QVariant(!lines.isEmpty()));
    } else {
        // A QVariant made from a type alone is a null of that type, so the column is set to NULL
        // and not to an empty string.
        values << qMakePair(QStringLiteral("EMAIL"), QVariant(QMetaType::fromType<QString>()))
               << qMakePair(QStringLiteral("EMAIL_USER"), QVariant(false));
    }
    if (checked(QStringLiteral("cbEnableEscalation"))) {
        const int unit = index(QStringLiteral("cbEscalateQualifier"));
        // The number "30" with index 0 becomes "30 Mins", the form that loaded() splits at the
        // space.
        if (unit >= 0)
            values << qMakePair(QStringLiteral("ESCAFTER"),
                                QVariant(text(QStringLiteral("rzedtNumber")).trimmed() + QLatin1Char(' ') +
                                         QStringList{QStringLiteral("Mins"), QStringLiteral("Hours"), QStringLiteral("Days")}.at(unit)));
        const int next = index(QStringLiteral("cbNextPriority"));
        values << qMakePair(QStringLiteral("ESCCODE"), next >= 0 ? QVariant(m_priorityIds.at(next)) : QVariant(QMetaType::fromType<qlonglong>()));
        const int owner = index(QStringLiteral("cbNextOwner"));
        values << qMakePair(QStringLiteral("ESCUSER"),
                            owner > 0 ? QVariant(m_ownerValues.at(owner)) : QVariant(QMetaType::fromType<QString>()));
    } else {
        // Clears the target priority and the owner together with the time, so no old rule stays
        // behind in the row.
        values << qMakePair(QStringLiteral("ESCAFTER"), QVariant(QStringLiteral("Never")))
               << qMakePair(QStringLiteral("ESCCODE"), QVariant(QMetaType::fromType<qlonglong>()))
               << qMakePair(QStringLiteral("ESCUSER"), QVariant(QMetaType::fromType<QString>()));
    }
    // The row is counted again because it may have been deleted since the page was opened; it is
    // then inserted as a new one.
    const bool exists = ok && id != -1 &&
                        data().CountSql(QStringLiteral("SELECT COUNT(*) FROM PRIORITY WHERE PRIORITY_ID = :id"), {{QStringLiteral(":id"), id}})
                                .valueOr(0) > 0;
    if (exists) {
        QStringList sets;
        db::Params params;
        // Each pair gives one assignment and one parameter: ESCDESC becomes "ESCDESC = :ESCDESC"
        // with the parameter ":ESCDESC". The names are fixed in this method, and the entered
        // values travel only as parameters.
        for (const auto &v : values) {
            sets << v.first + QStringLiteral(" = :") + v.first;
            params << qMakePair(QLatin1Char(':') + v.first, v.second);
        }
        params << qMakePair(QStringLiteral(":id"), QVariant(id));
        auto done = data().execute(QStringLiteral("UPDATE PRIORITY SET ") + sets.join(QStringLiteral(", ")) +
                                       QStringLiteral(" WHERE PRIORITY_ID = :id"),
                                   params);
        if (!done) {
            prompter().error(QStringLiteral("KvConfig"), done.error());
            return;
        }
    } else {
        auto done = data().insert(QStringLiteral("PRIORITY"), QStringLiteral("PRIORITY_ID"), values);
        if (!done) {
            prompter().error(QStringLiteral("KvConfig"), done.error());
            return;
        }
    }
    manager().BackToPage(pages::priorities());
}

} // namespace kv::config
