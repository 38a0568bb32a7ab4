/*
 * Lets the user choose how sales persons are mapped to e-mail addresses, edit one sales person's
 * entry, and arrange the e-mail actions of each workflow event. The pages copy settings into
 * fields in loaded(), gate their buttons in applyRules() and write back in store(). The mapping
 * page only leaves its values in the loaded settings; the actions page saves them with its XML
 * document and the scripts compiled from both. Actions are edited directly in that document, and
 * the list rows are rebuilt from it after each change.
 */
#include "workflowpages.h"

#include <config/core/kelvarodata.h>
#include <config/core/pagenames.h>
#include <fieldpicker/fieldpicker.h>
#include <foundation/parsertools.h>
#include <prompter/prompter.h>
#include <settings/kelvarosettings.h>

namespace kv::config {

namespace {
const QString kWorkflow = QStringLiteral("WORKFLOW");
const QString kSalesEmail = QStringLiteral("SALESEMAIL");
const QString kXml = QStringLiteral("WORKFLOW.XML");
const QString kMapType = QStringLiteral("SPMAPTYPE");
const QString kMapping = QStringLiteral("SPMAPPING");
const QString kSalesId = QStringLiteral("SALESPERSONID");
const QString kCaption = QStringLiteral("KvConfig");

// Blanks around the number are accepted, but nothing else: " 2 " gives 2, while an empty text,
// "2x" or a number too large for int gives the fallback.
int intOr(const QString &text, int fallback)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : fallback;
}

// The sales-person list's line of a code (names compare ignoring case).
qsizetype lineOf(const QStringList &lines, const QString &code)
{
    // Only the text before the first "=" is compared, so the code "js" finds "JS=Ann|mail". A line
    // without "=" is compared as a whole. The first match wins, and -1 means none.
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines.at(i).section(QLatin1Char('='), 0, 0).compare(code, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
} // namespace

// ---------------------------------------------------------------- mapping

TWorkflowMenu::TWorkflowMenu(const PageContext &context) : SettingsFormPage(pages::workflowMenu(), context)
{
    setTitle(QStringLiteral(" Workflow"));
    addField({QStringLiteral("lblHeading"), QStringLiteral("Configuring \"send e-mail the sailes rep\" feature"), FieldType::Note});
    addField({QStringLiteral("lblIntro"),
              QStringLiteral("One of the features of \"workflow\" allows you to send an e-mail to the contact record's sales rep upon "
                             "either opening, or finishing an inquiry.  If you decided to use this feature you must configure it below "
                             "(or check the first option if not using)."),
              FieldType::Note});
    addField({QStringLiteral("lblMapNote"),
              QStringLiteral("(using actual e-mail address on every contact record, you must map the e-mail field here)"), FieldType::Note});
    // The order of the options is part of the stored format: loaded() puts the stored number in as
    // the index, and the rules compare that index with Ignore, MapEmail and MapCode.
    addField({QStringLiteral("rbMapType"), QString(), FieldType::Radio, {}, {}, {},
              {QStringLiteral("Do not use sales person mapping feature"),
               QStringLiteral("Use the sales person's email address from each contact record."),
               QStringLiteral("Use the sales person's code from each contact and let Kelvaro maintain a list of E-Mail addresses for "
                              "each sales person's code.")}});
    const QString emailPanel = QStringLiteral("Sales Person E-Mail Mapping:");
    const QString codePanel = QStringLiteral("Sales Person Code Mapping:");
    addField({QStringLiteral("edMapEmail"), QStringLiteral("Contact field (Table.Field):"), FieldType::Text, {}, {}, {}, {}, emailPanel});
    // The browse button is named after its field with "Btn" added; actionTriggered() cuts these
    // three letters off to find the field to fill.
    addAction(QStringLiteral("edMapEmailBtn"), QStringLiteral("..."), emailPanel);
    addAction(QStringLiteral("edMapEmailAltBtn"), QStringLiteral("Clear"), emailPanel);
    addField({QStringLiteral("edMapCode"), QStringLiteral("Contact field (Table.Field):"), FieldType::Text, {}, {}, {}, {}, codePanel});
    addAction(QStringLiteral("edMapCodeBtn"), QStringLiteral("..."), codePanel);
    addAction(QStringLiteral("edMapCodeAltBtn"), QStringLiteral("Clear"), codePanel);
    addAction(QStringLiteral("btnEditSalesmen"), QStringLiteral("Edit Sales Person E-Mail Addresses"), codePanel);
}

void TWorkflowMenu::loaded()
{
    // The sales person button sets this to SALESONLY before it opens the users page. Loading this
    // page empties it again, so the restriction does not stay in the session.
    data().SetSession(QStringLiteral("UserDeptsType"), QString());
    // A missing setting and a text that is no number both become -1, which means nothing chosen.
    // This differs from a stored "0", which is the choice not to use the mapping.
    const int mode = intOr(setting(kWorkflow, kMapType).isEmpty() ? QStringLiteral("-1") : setting(kWorkflow, kMapType), -1);
    // A number outside the three modes is shown as no choice: a stored "7" gives -1, and Next
    // stays off until the user picks an option.
    put(QStringLiteral("rbMapType"), mode >= Ignore && mode <= MapCode ? mode : -1);
    // Both modes share one stored mapping, so the value goes only to the field of the stored mode.
    // The other field gets nothing from the settings.
    if (mode == MapEmail)
        put(QStringLiteral("edMapEmail"), setting(kWorkflow, kMapping));
    else if (mode == MapCode)
        put(QStringLiteral("edMapCode"), setting(kWorkflow, kMapping));
}

void TWorkflowMenu::applyRules()
{
    const int mode = index(QStringLiteral("rbMapType"));
    const bool email = mode == MapEmail;
    const bool code = mode == MapCode;
    for (const char *n : {"edMapEmail", "edMapEmailBtn", "edMapEmailAltBtn"})
        setEnabled(QString::fromLatin1(n), email);
    for (const char *n : {"edMapCode", "edMapCodeBtn", "edMapCodeAltBtn", "btnEditSalesmen"})
        setEnabled(QString::fromLatin1(n), code);
    // Not using the feature needs no further input; the other two modes need their own field
    // filled. With no option chosen (-1) none of the three parts is true.
    enableNext(mode == Ignore || (email && !text(QStringLiteral("edMapEmail")).isEmpty()) ||
               (code && !text(QStringLiteral("edMapCode")).isEmpty()));
}

void TWorkflowMenu::actionTriggered(const QString &name)
{
    // The browse buttons pick the field of the linked contact manager.
    if (name == QStringLiteral("edMapEmailBtn") || name == QStringLiteral("edMapCodeBtn")) {
        // There are three outcomes: an error is shown, an empty result leaves the field as it was,
        // and a picked field is written. The target comes from the button's name, so
        // "edMapEmailBtn" fills "edMapEmail".
        auto picked = pickContactField(data());
        if (!picked)
            prompter().error(QStringLiteral("KvConfig"), picked.error());
        else if (*picked)
            setText(name.chopped(3), **picked);
    } else if (name == QStringLiteral("edMapEmailAltBtn")) {
        setText(QStringLiteral("edMapEmail"), QString());
    } else if (name == QStringLiteral("edMapCodeAltBtn")) {
        setText(QStringLiteral("edMapCode"), QString());
    } else if (name == QStringLiteral("btnEditSalesmen")) {
        // The choice is put into the settings before leaving, because loaded() fills the page from
        // there and not from the old fields. The type can be fixed at "2", since applyRules()
        // enables this button only in the code mode.
        setSetting(kWorkflow, kMapType, QStringLiteral("2"));
        setSetting(kWorkflow, kMapping, text(QStringLiteral("edMapCode")));
        data().SetSession(QStringLiteral("UserDeptsType"), QStringLiteral("SALESONLY"));
        manager().ShowPage(pages::usersDepts(), true);
    }
}

void TWorkflowMenu::store()
{
    switch (index(QStringLiteral("rbMapType"))) {
    case Ignore:
        // Only the type is written. A mapping stored earlier stays in the settings, unused by the
        // fields while the type is 0.
        setSetting(kWorkflow, kMapType, QStringLiteral("0"));
        break;
    case MapEmail:
        setSetting(kWorkflow, kMapType, QStringLiteral("1"));
        setSetting(kWorkflow, kMapping, text(QStringLiteral("edMapEmail")));
        break;
    case MapCode:
        setSetting(kWorkflow, kMapType, QStringLiteral("2"));
        setSetting(kWorkflow, kMapping, text(QStringLiteral("edMapCode")));
        break;
    default:
        // With no option chosen nothing is written and the page stays open.
        return;
    }
    // The values wait in the loaded group until the scripts page saves it.
    manager().ShowPage(pages::workflowScripts(), true);
}

// ---------------------------------------------------------------- one sales person

TSalespersonDetails::TSalespersonDetails(const PageContext &context) : SettingsFormPage(pages::salespersonDetails(), context)
{
    setTitle(QStringLiteral("  Salesperson Details"));
    addField({QStringLiteral("lblNote"),
              QStringLiteral("Each salesperson must have a unique identifier (limited to 20 characters) which identifies it as well as "
                             "the sales persons full name, and E-Mail address.  This information can then be used to dispatch e-mail "
                             "messages to the sales person as part of the workflow process."),
              FieldType::Note});
    // The limit of 20 is applied again in store(), which trims the code and cuts it to the same
    // length.
    addField({QStringLiteral("edSalespersonId"), QStringLiteral("Salesperson Id:"), FieldType::Text, {}, {}, {}, {}, {}, 20});
    addField({QStringLiteral("edFullName"), QStringLiteral("Full Name:"), FieldType::Text});
    addField({QStringLiteral("edEmailAddress"), QStringLiteral("E-Mail Address:"), FieldType::Text});
}

void TSalespersonDetails::loaded()
{
    // The session carries the code of the person to edit. When it is empty a new person is being
    // entered and the fields are not filled.
    const QString id = data().GetSession(kSalesId);
    if (id.isEmpty())
        return;
    const QStringList &lines = data().Settings().GetSettingGroup(kSalesEmail);
    const qsizetype at = lineOf(lines, id);
    // Everything after the first "=" is the value, so a further "=" in it survives. "JS=Ann|mail"
    // gives "Ann|mail", whose first token is the name and second the address. A code without a
    // line leaves both empty, but the code itself is still shown.
    const QString value = at < 0 ? QString() : lines.at(at).section(QLatin1Char('='), 1);
    put(QStringLiteral("edSalespersonId"), id);
    put(QStringLiteral("edFullName"), GetToken(value, QStringLiteral("|"), 1));
    put(QStringLiteral("edEmailAddress"), GetToken(value, QStringLiteral("|"), 2));
}

void TSalespersonDetails::applyRules()
{
    // A line without a code could never be found again.
    enableNext(!text(QStringLiteral("edSalespersonId")).trimmed().isEmpty());
}

void TSalespersonDetails::store()
{
    // Trimming matches the test in applyRules(), so a code of blanks alone does not count as one.
    const QString code = text(QStringLiteral("edSalespersonId")).trimmed().left(20);
    const QString name = text(QStringLiteral("edFullName"));
    // "=" ends the code and "|" the name in the stored line: either inside
    // would hand the client another code or another address.
    if (code.contains(QLatin1Char('='))) {
        prompter().error(kCaption, badCode());
        return;
    }
    if (name.contains(QLatin1Char('|'))) {
        prompter().error(kCaption, badName());
        return;
    }
    // This is a working copy: the list is changed, sorted and then written back as a whole, so the
    // checks above can return without having touched the settings.
    QStringList lines = data().Settings().GetSettingGroup(kSalesEmail);
    const QString old = data().GetSession(kSalesId);
    // A changed code is a rename, so the line under the old code goes first; otherwise the person
    // would be listed twice. The comparison here is exact, so changing "JS" to "js" also takes
    // this path.
    if (!old.isEmpty() && old != code) {
        const qsizetype at = lineOf(lines, old);
        if (at >= 0)
            lines.removeAt(at);
    }
    const QString line = code + QLatin1Char('=') + name + QLatin1Char('|') + text(QStringLiteral("edEmailAddress")).trimmed();
    // The search runs after the removal above, because that can shift the positions. If the code
    // is already listed, its line is replaced instead of a second one being added.
    const qsizetype at = lineOf(lines, code);
    if (at >= 0)
        lines[at] = line;
    else
        lines << line;
    // Whole lines are sorted without regard to case, which orders the list by code as it is read
    // back.
    std::sort(lines.begin(), lines.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    data().Settings().SetSettingGroupText(kSalesEmail, TConfigureKelvaroSettings::JoinSettingsText(lines));
    // Unlike the mapping page, this one saves its group at once and then returns to the list it
    // was opened from.
    saveGroups({kSalesEmail});
    manager().BackToPage(pages::usersDepts());
}

// ---------------------------------------------------------------- the action dialogs

bool WorkflowActionDialog::okEnabled() const
{
    // OK needs a chosen template and a subject. Kinds with a user list also need an entry that has
    // a value, which rules out headings such as "--users--", whose value is empty.
    const bool ok = templateIndex >= 0 && templateIndex < templates.size() && !subject.isEmpty();
    if (!hasUsers())
        return ok;
    return ok && userIndex >= 0 && userIndex < users.size() && !users.at(userIndex).value.isEmpty();
}

void WorkflowActionDialog::selectTemplate(const QString &id)
{
    // An id that is no longer in the list leaves -1, which keeps OK off until another template is
    // chosen. The ids have to match exactly.
    templateIndex = -1;
    for (int i = 0; i < templates.size(); ++i)
        if (templates.at(i).value == id)
            templateIndex = i;
}

void WorkflowActionDialog::selectUser(const QString &value)
{
    userIndex = -1;
    // The headings in the list have an empty value, so searching for an empty user would select
    // the first heading.
    if (value.isEmpty())
        return;
    for (int i = 0; i < users.size(); ++i)
        if (users.at(i).value.compare(value, Qt::CaseInsensitive) == 0) {
            userIndex = i;
            return;
        }
}

workflow::Action WorkflowActionDialog::action() const
{
    // Parts without a valid choice stay at their defaults instead of failing. The callers test
    // okEnabled() first, so an incomplete action does not reach the document.
    workflow::Action a;
    a.kind = kind;
    if (templateIndex >= 0 && templateIndex < templates.size()) {
        a.templateName = templates.at(templateIndex).text;
        a.templateId = templates.at(templateIndex).value;
    }
    a.subject = subject;
    if (hasUsers() && userIndex >= 0 && userIndex < users.size())
        a.user = users.at(userIndex).value;
    a.ask = ask;
    return a;
}

// ---------------------------------------------------------------- the actions page

TWorkflowScripts::TWorkflowScripts(const PageContext &context) : ListPage(pages::workflowScripts(), context)
{
    setTitle(QStringLiteral(" Workflow"));
    setButtons(QStringLiteral("Save"), images::Save);
    setColumns({QStringLiteral("Action")});
    // The tabs follow the order of workflow::events(). The tab number is used directly as an index
    // into m_events, so the two orders have to agree.
    QStringList tabs;
    for (const auto &e : workflow::events())
        tabs << e.caption;
    // The event whose actions the list shows.
    addField({QStringLiteral("RzTabControl1"), QStringLiteral("Event:"), FieldType::Choice, {}, {}, 0, tabs});
    addField({QStringLiteral("cbDefaultWorkflow"), QStringLiteral("Enable workflow by default on all new inquiries"), FieldType::Check});
    addAction(QStringLiteral("AddSalesperson"), QStringLiteral("Send E-Mail to Sales Person"));
    addAction(QStringLiteral("addKelvaroUser"), QStringLiteral("Send E-Mail to Kelvaro User/Group"));
    addAction(QStringLiteral("AddCustomer"), QStringLiteral("Send E-Mail to Customer"));
    addAction(QStringLiteral("BtnDeleteRecord"), QStringLiteral("Delete"));
    addAction(QStringLiteral("BtnUp"), QStringLiteral("Move Up"));
    addAction(QStringLiteral("BtnDown"), QStringLiteral("Move Down"));
    needsSelection({QStringLiteral("BtnDeleteRecord")});
}

void TWorkflowScripts::loaded()
{
    // With nothing stored, or only blanks, the page starts from the default document. It is not
    // written to the settings before Save.
    QString text = data().Settings().GetSettingGroupText(kXml).trimmed();
    if (text.isEmpty())
        text = workflow::defaultDocument();
    QString error;
    int line = 0;
    int column = 0;
    if (!m_document.setContent(text, &error, &line, &column)) {
        // Nothing stored is lost: Save stays off until the stored text is mended.
        prompter().error(kCaption, QStringLiteral("The stored workflow actions cannot be read (line %1, column %2): %3")
                                       .arg(line)
                                       .arg(column)
                                       .arg(error));
        // Clearing leaves the document without a root element. That null root is the sign of
        // unreadable text which applyRules() and store() test for.
        m_document.clear();
    }
    // The list holds one entry per event, in the order of events(), null where the element is
    // missing. The entries are handles into m_document, not copies, so a change made through them
    // is a change of the document.
    m_events = workflow::eventElements(m_document);
    // An event the stored document lacks gets its element, so every tab works.
    QDomElement root = m_document.documentElement();
    // With a null root the loop ends at once, since there is nothing to append to. Otherwise the
    // missing element is added in memory only; it reaches the settings with the next Save.
    for (int i = 0; i < m_events.size() && !root.isNull(); ++i)
        if (m_events.at(i).isNull())
            m_events[i] = root.appendChild(m_document.createElement(workflow::events().at(i).element)).toElement();
    // "-1" stands for on, and a missing setting counts as on too. The values 2 and 0 are the check
    // states for checked and unchecked.
    put(QStringLiteral("cbDefaultWorkflow"), data().Settings().GetSettingDef(kWorkflow, QStringLiteral("DEFAULT"), QStringLiteral("-1")) ==
                                                     QLatin1String("-1")
                                                 ? 2
                                                 : 0);
    put(QStringLiteral("RzTabControl1"), 0);
    // The direct call points m_cur at the first event's element and fills the list; the other
    // methods work on m_cur.
    changedBy(QStringLiteral("RzTabControl1"));
}

void TWorkflowScripts::applyRules()
{
    ListPage::applyRules();
    const bool readable = !m_document.documentElement().isNull();
    // Mail to the sales person needs a mapping, so the button stays off for type "0" or when no
    // type is stored. The type is read from the settings, where the mapping page has just left it.
    setEnabled(QStringLiteral("AddSalesperson"),
               readable && data().Settings().GetSettingDef(kWorkflow, kMapType, QStringLiteral("0")) != QLatin1String("0"));
    setEnabled(QStringLiteral("addKelvaroUser"), readable);
    setEnabled(QStringLiteral("AddCustomer"), readable);
    // Without a selection this is a null element, and both move buttons go off. The first action
    // cannot go up and the last cannot go down.
    const QDomElement cur = actionAt(selected());
    setEnabled(QStringLiteral("BtnUp"), !cur.isNull() && !cur.previousSiblingElement().isNull());
    setEnabled(QStringLiteral("BtnDown"), !cur.isNull() && !cur.nextSiblingElement().isNull());
    enableNext(readable);
}

void TWorkflowScripts::changedBy(const QString &name)
{
    if (name != QStringLiteral("RzTabControl1"))
        return;
    const int t = tab();
    // A tab outside the list gives a null element: the list is then empty and add() refuses to
    // work.
    m_cur = t >= 0 && t < m_events.size() ? m_events.at(t) : QDomElement();
    fillRows();
}

void TWorkflowScripts::fillRows(int select)
{
    QList<Row> rows;
    // Each child element gets one row, in document order, even when its kind is unknown.
    // actionAt() counts the same way, so skipping an element here would make the row numbers point
    // at the wrong action.
    for (QDomElement a = m_cur.firstChildElement(); !a.isNull(); a = a.nextSiblingElement()) {
        Row r;
        r.cells = {workflow::entryText(a)};
        r.marked = false;
        rows << r;
    }
    setRows(rows);
    setSelected(select);
}

QDomElement TWorkflowScripts::actionAt(int row) const
{
    // A negative row means no selection. A row past the end also gives a null element, so callers
    // test the result with isNull().
    if (row < 0)
        return {};
    int i = 0;
    for (QDomElement a = m_cur.firstChildElement(); !a.isNull(); a = a.nextSiblingElement(), ++i)
        if (i == row)
            return a;
    return {};
}

// Prepares the lists and title for the dialog but chooses nothing; activated() fills in the stored
// action afterwards.
WorkflowActionDialog TWorkflowScripts::newDialog(workflow::ActionKind kind, bool editing)
{
    WorkflowActionDialog d;
    d.kind = kind;
    switch (kind) {
    case workflow::ActionKind::SalesPerson:
        d.title = editing ? QStringLiteral("Edit E-Mail to Sales Person") : QStringLiteral("Add E-Mail to Sales Person");
        break;
    case workflow::ActionKind::Customer:
        d.title = editing ? QStringLiteral("Edit E-Mail to Customer") : QStringLiteral("Add E-Mail to Customer");
        break;
    default:
        d.title = editing ? QStringLiteral("Edit Email to Kelvaro User / Group") : QStringLiteral("Add Email to Kelvaro User / Group");
    }
    auto rows = [this](const QString &sql, const char *text, const char *value, QList<WorkflowActionDialog::Item> &into) {
        // A failed query is reported and adds no items, but the dialog still opens. If the
        // templates are what failed, the list is empty and OK cannot be enabled.
        auto rs = data().ExecSql(sql);
        if (!rs) {
            prompter().error(kCaption, rs.error());
            return;
        }
        for ((*rs)->first(); !(*rs)->eof(); (*rs)->next())
            into << WorkflowActionDialog::Item{(*rs)->value(QString::fromLatin1(text)).toString(),
                                               (*rs)->value(QString::fromLatin1(value)).toString()};
    };
    rows(QStringLiteral("select * from EmailTemplates"), "templatename", "id", d.templates);
    if (kind == workflow::ActionKind::KvUser) {
        // Two roles, then the users, then the departments, all in one list. The headings have an
        // empty value, and that alone keeps them from being accepted as a recipient.
        d.users << WorkflowActionDialog::Item{QStringLiteral("Inquiry Owner"), workflow::inquiryOwner()}
                << WorkflowActionDialog::Item{QStringLiteral("Inquiry Creator"), workflow::inquiryCreator()}
                << WorkflowActionDialog::Item{QStringLiteral("--users--"), {}};
        rows(QStringLiteral("select * from Users"), "OPNAME", "OPERID", d.users);
        d.users << WorkflowActionDialog::Item{QStringLiteral("--departments--"), {}};
        rows(QStringLiteral("select * from depts"), "DEPTNAME", "DEPTID", d.users);
    }
    return d;
}

void TWorkflowScripts::add(workflow::ActionKind kind)
{
    // Without a runner there is nothing to show the dialog, and without a current event element
    // there is no place for the new action.
    if (!m_runner || m_cur.isNull())
        return;
    WorkflowActionDialog d = newDialog(kind, false);
    // A false result from the runner ends the call. okEnabled() is asked again so that an
    // incomplete dialog is not taken even when the runner returns true. No element has been
    // created yet, so leaving here does not touch the document.
    if (!m_runner(d) || !d.okEnabled())
        return;
    QDomElement e = m_document.createElement(workflow::elementName(kind));
    writeAction(e, d.action());
    m_cur.appendChild(e);
    // rows() still holds the old list when the argument is worked out, so its size is the new
    // action's position: with three actions before, row 3 is selected.
    fillRows(int(rows().size()));
    applyRules();
    refresh();
}

void TWorkflowScripts::activated(int row)
{
    QDomElement e = actionAt(row);
    const workflow::ActionKind kind = workflow::kindOf(e);
    // An action of unknown kind is listed but cannot be opened, because no dialog fits it. It can
    // still be moved or deleted.
    if (e.isNull() || kind == workflow::ActionKind::Unknown || !m_runner)
        return;
    WorkflowActionDialog d = newDialog(kind, true);
    const workflow::Action a = workflow::actionOf(e);
    // A template deleted since the action was stored is not found, so OK stays off until the user
    // picks another one.
    d.selectTemplate(a.templateId);
    d.subject = a.subject;
    d.ask = a.ask;
    if (kind == workflow::ActionKind::KvUser)
        d.selectUser(a.user);
    if (!m_runner(d) || !d.okEnabled())
        return;
    // The existing element is rewritten in place, so the action keeps its position among the
    // others and the same row can be selected again.
    writeAction(e, d.action());
    fillRows(row);
    applyRules();
    refresh();
}

void TWorkflowScripts::move(int delta)
{
    const int row = selected();
    QDomElement e = actionAt(row);
    // A null element has null siblings, so one test below covers no selection as well as the two
    // ends of the list.
    const QDomElement neighbour = delta < 0 ? e.previousSiblingElement() : e.nextSiblingElement();
    if (e.isNull() || neighbour.isNull())
        return;
    // Inserting a node that is already in the tree moves it, so it is not removed first. Moving
    // row 2 up puts it before row 1, and row + delta then selects it at 1.
    if (delta < 0)
        m_cur.insertBefore(e, neighbour);
    else
        m_cur.insertAfter(e, neighbour);
    fillRows(row + delta);
    applyRules();
    refresh();
}

void TWorkflowScripts::actionTriggered(const QString &name)
{
    if (name == QStringLiteral("AddSalesperson")) {
        add(workflow::ActionKind::SalesPerson);
    } else if (name == QStringLiteral("addKelvaroUser")) {
        add(workflow::ActionKind::KvUser);
    } else if (name == QStringLiteral("AddCustomer")) {
        add(workflow::ActionKind::Customer);
    } else if (name == QStringLiteral("BtnDeleteRecord")) {
        const QDomElement e = actionAt(selected());
        if (e.isNull())
            return;
        // The element leaves the document at once, but the stored text stays as it was until Save.
        m_cur.removeChild(e);
        fillRows();
        applyRules();
        refresh();
    } else if (name == QStringLiteral("BtnUp")) {
        move(-1);
    } else if (name == QStringLiteral("BtnDown")) {
        move(1);
    }
}

void TWorkflowScripts::store()
{
    // Without a root there is only unreadable stored text; writing the empty document would
    // replace it.
    if (m_document.documentElement().isNull())
        return;
    setSetting(kWorkflow, QStringLiteral("DEFAULT"), checked(QStringLiteral("cbDefaultWorkflow")) ? QStringLiteral("-1") : QStringLiteral("0"));
    // An indent of -1 writes the document without added white space.
    data().Settings().SetSettingGroupText(kXml, m_document.toString(-1));
    // Saved in this order: the actions, the switches, then the four scripts.
    saveGroups(QStringList{kXml, kWorkflow} + CompileAllScripts());
    // When a return point has been marked the user goes back there; otherwise the hub is shown.
    if (manager().HasReturnPoint())
        manager().ReturnToMark();
    else
        manager().ShowPage(pages::hub(), false);
}

QStringList TWorkflowScripts::CompileAllScripts()
{
    // The mapping as it stands now: a later change of mode needs another Save here.
    workflow::SalesMapping mapping;
    // The type and the field are read from the settings, not from a page, so values the mapping
    // page left there unsaved are already used in the scripts.
    mapping.type = data().Settings().GetSettingDef(kWorkflow, kMapType, QStringLiteral("0"));
    mapping.mapping = data().Settings().GetSetting(kWorkflow, kMapping);
    // The scripts are only put into the settings here. The group names go back to store(), which
    // saves them after the actions and the switches.
    QStringList groups;
    for (int i = 0; i < workflow::events().size(); ++i) {
        // An index missing from m_events gives a null element instead of failing, and the event's
        // script group is still written, so a script from an earlier Save is replaced.
        const auto &e = workflow::events().at(i);
        data().Settings().SetSettingGroupText(e.group, workflow::eventScript(m_events.value(i), e.procedure, mapping));
        groups << e.group;
    }
    return groups;
}

// ---------------------------------------------------------------- registration

void registerWorkflowPages(PageRegistry &registry)
{
    // Each class is registered under the same name its constructor gives to the base class;
    // ShowPage() is called with these names.
    registry.addClass<TWorkflowMenu>(pages::workflowMenu());
    registry.addClass<TSalespersonDetails>(pages::salespersonDetails());
    registry.addClass<TWorkflowScripts>(pages::workflowScripts());
}

} // namespace kv::config
