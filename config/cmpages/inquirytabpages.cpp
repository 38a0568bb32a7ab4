/*
 * Lists the FieldMap slots of one view, edits a slot or a tab's settings on a detail page, and
 * clears slots in bulk. The list page writes the zero-based view index, and for a field also its
 * row id, into the session before showing a detail page; the detail page reads them in loaded(),
 * writes its changes in store() and goes back to the list. The list's own loaded() then restores
 * the view from the session and empties both keys. fieldValidators() supplies the type names for
 * the list's text column and the choices on the field page, so both depend on the current link
 * module.
 */
#include "inquirytabpages.h"

#include "cmpagenames.h"
#include <fieldpicker/fieldpicker.h>

#include <config/core/kelvarodata.h>
#include <db/connection.h>
#include <foundation/booltext.h>
#include <prompter/prompter.h>
#include <settings/kelvarosettings.h>

namespace kv::config {

// Builds the codes in display order from the module group, compared in upper case, and the use. An
// inquiry field gets the same six codes for every module: DATE, DATETIME, INTEGER, DECIMALS,
// STRING and YESNO. Other uses vary: List with CMLINK.SA gives DATE, DATETIME, INTEGER, STRING and
// YESNO, while List with CMLINK.GM gives INTEGER, DECIMALS, STRING and BOOLEAN.
QList<std::pair<QString, QString>> fieldValidators(ValidatorUse use, const QString &moduleGroup)
{
    const QString g = moduleGroup.toUpper();
    const bool gm = g == QLatin1String("CMLINK.GM");
    const bool sa = g == QLatin1String("CMLINK.SA");
    const bool adn = g == QLatin1String("CMLINK.ADN");
    const bool act = g == QLatin1String("CMLINK.ACT");
    const bool inquiry = use == ValidatorUse::InquiryField;
    const bool list = use == ValidatorUse::List;
    QList<std::pair<QString, QString>> all;
    if (inquiry || !gm) {
        all.append({QStringLiteral("DATE"), QStringLiteral("Date")});
        all.append({QStringLiteral("DATETIME"), QStringLiteral("Date & Time")});
    }
    all.append({QStringLiteral("INTEGER"), QStringLiteral("Number (Integers only)")});
    if (inquiry || !sa)
        all.append({QStringLiteral("DECIMALS"), list ? QStringLiteral("Number (Allow Decimals") : QStringLiteral("Number (Allow Decimals)")});
    // STRING is added without a condition because kindChanged() falls back to it when a stored
    // code is not on offer.
    all.append({QStringLiteral("STRING"), QStringLiteral("String (no validation)")});
    if (inquiry || sa || (!list && adn))
        all.append({QStringLiteral("YESNO"), QStringLiteral("YES or NO")});
    if (!inquiry && !sa && !(list ? adn : act))
        all.append({QStringLiteral("BOOLEAN"), QStringLiteral("TRUE or FALSE")});
    return all;
}

namespace {
const QString kView = QStringLiteral("cbViewSelect");

// Takes the one-based view number, as the setting names do. An empty caption falls back to "View
// 2" and the like, so the choice box has no blank entry.
QString viewCaption(TKelvaroData &data, int n)
{
    const QString caption = data.Settings().GetSetting(QStringLiteral("PROMPTS"), QStringLiteral("InquiryView%1Tab").arg(n));
    return caption.isEmpty() ? QStringLiteral("View %1").arg(n) : caption;
}

// Finds the text for a stored code, ignoring case. A cleared slot or a code outside the given set
// yields a single space.
QString textOf(const QList<std::pair<QString, QString>> &validators, const QString &code)
{
    for (const auto &[c, t] : validators)
        if (c.compare(code, Qt::CaseInsensitive) == 0)
            return t;
    return QStringLiteral(" ");
}
} // namespace

// TCMInquiryTabFields

TCMInquiryTabFields::TCMInquiryTabFields(const PageContext &context) : ListPage(pages::cmInquiryTabFields(), context)
{
    setTitle(QStringLiteral("  Inquiry Center View Tab Configuration"));
    const QString section = QStringLiteral("Select View to Edit");
    addField({kView, QString(), FieldType::Choice, {}, {}, {}, {}, section});
    addAction(QStringLiteral("RzButton1"), QStringLiteral("Change &Tab Properties"), section);
    setColumns({QStringLiteral("Field #"), QStringLiteral("Prompt"), QStringLiteral("Field Name"), QStringLiteral("Table Name"),
                QStringLiteral("Field Type"), QStringLiteral("Can Modify")});
    addAction(QStringLiteral("RzButton2"), QStringLiteral("&Edit Selected Field"));
    addAction(QStringLiteral("RzButton3"), QStringLiteral("&Clear Selected Field(s)"));
    needsSelection({QStringLiteral("RzButton2"), QStringLiteral("RzButton3")});
    setMultiSelect(true);
    setButtons(QStringLiteral("&Menu"), images::Main);
}

void TCMInquiryTabFields::applyRules()
{
    // The base rules go first so that the stricter condition below has the last word on the edit
    // button.
    ListPage::applyRules();
    // One slot is edited at a time; any number are cleared at once.
    setEnabled(QStringLiteral("RzButton2"), selectedRows().size() == 1);
}

void TCMInquiryTabFields::loaded()
{
    if (hasManager())
        manager().ShowBackButton(false);
    setItems(kView, {viewCaption(data(), 1), viewCaption(data(), 2), viewCaption(data(), 3)});
    int view = 0;
    const QString stored = data().GetSession(tabsession::viewIndex());
    // The index is present when a detail page was opened from here. Anything but 0, 1 or 2 selects
    // the first view, and the key is emptied so that the restored view is used once.
    if (!stored.isEmpty()) {
        bool ok = false;
        const int n = stored.toInt(&ok);
        view = ok && n >= 0 && n <= 2 ? n : 0;
        data().SetSession(tabsession::viewIndex(), QString());
    }
    // The view must be chosen before reload(), which reads the box to decide which slots to query.
    put(kView, view);
    data().SetSession(tabsession::selectedFieldId(), QString());
    reload();
}

// Fills the list from the database for the view now in the box. A failed query is reported and
// leaves the rows as they were.
void TCMInquiryTabFields::reload()
{
    const auto validators = fieldValidators(ValidatorUse::List, data().ModuleDataKey());
    // VIEWID counts from 1 and the box from 0, so the second entry queries VIEWID 2.
    auto rs = data().KelvaroDB().query(QStringLiteral("SELECT * FROM FieldMap WHERE VIEWID = :v ORDER BY MAP_POSITION"),
                                       {{QStringLiteral(":v"), index(kView) + 1}});
    if (!rs) {
        prompter().error(QStringLiteral("KvConfig"), rs.error());
        return;
    }
    QList<Row> rows;
    for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
        auto &r = **rs;
        const QString caption = r.value(QStringLiteral("CAPTION")).toString();
        Row row;
        // The cells follow the column order set in the constructor. A slot without a caption shows
        // nothing under "Can Modify", since "No" would suggest that a field is mapped there.
        row.cells = {r.value(QStringLiteral("MAP_POSITION")).toString(),
                     caption,
                     r.value(QStringLiteral("FIELDNAME")).toString(),
                     r.value(QStringLiteral("TABLENAME")).toString(),
                     textOf(validators, r.value(QStringLiteral("FIELDVALIDATOR")).toString()),
                     caption.isEmpty() ? QString()
                                       : (r.value(QStringLiteral("CANMODIFY")).toBool() ? QStringLiteral("Yes") : QStringLiteral("No"))};
        // The row carries its FieldMap key, which the edit and clear actions use to address the
        // record whatever its place in the list.
        row.id = r.value(QStringLiteral("FIELDMAP_ID")).toLongLong();
        row.marked = false;
        rows << row;
    }
    setRows(rows);
    applyRules();
    refresh();
}

void TCMInquiryTabFields::changedBy(const QString &name)
{
    if (name == kView)
        reload();
}

// Activating a row takes the same path as the edit button, including its check for exactly one
// selected row; the row passed in is not used.
void TCMInquiryTabFields::activated(int) { actionTriggered(QStringLiteral("RzButton2")); }

void TCMInquiryTabFields::actionTriggered(const QString &name)
{
    if (name == QLatin1String("RzButton1")) {
        // The details page learns which tab to edit from this key, and loaded() uses it again on
        // return, so it is set before the page is shown.
        data().SetSession(tabsession::viewIndex(), QString::number(index(kView)));
        manager().ShowPage(pages::cmInquiryTabDetails(), true);
        return;
    }
    if (name == QLatin1String("RzButton2")) {
        if (selectedRows().size() != 1)
            return;
        data().SetSession(tabsession::viewIndex(), QString::number(index(kView)));
        data().SetSession(tabsession::selectedFieldId(), QString::number(rows().at(selectedRows().first()).id));
        manager().ShowPage(pages::cmInquiryTabFieldDetails(), true);
    } else if (name == QLatin1String("RzButton3")) {
        const QList<int> chosen = selectedRows();
        // An empty selection ends here before the question is asked.
        if (chosen.isEmpty()
            || prompter().message(prompt::Kind::Confirmation, QStringLiteral("KvConfig"), QStringLiteral("Clear the selected field(s)?"),
                                  prompt::Buttons::YesNo)
                   != prompt::Answer::Yes)
            return;
        // All the slots are cleared, or none.
        db::Connection &c = data().KelvaroDB();
        db::Transaction transaction(c);
        Result<void> done = transaction.begin();
        // The first failure ends the loop and skips the commit. With rows 1, 2 and 3 chosen and
        // row 2 failing, row 3 is not tried.
        for (int row : chosen) {
            if (!done)
                break;
            // The row itself stays, with its view and position, so the slot remains in the list as
            // an empty one and can be mapped again.
            auto cleared = c.execute(QStringLiteral("UPDATE FieldMap SET TableName = NULL, FieldName = NULL, Caption = NULL, "
                                                    "CanModify = 0, FieldValidator = NULL WHERE FieldMap_ID = :id"),
                                     {{QStringLiteral(":id"), rows().at(row).id}});
            if (!cleared)
                done = cleared.failure();
        }
        if (done)
            done = transaction.commit();
        if (!done) {
            prompter().error(QStringLiteral("KvConfig"), done.error());
            return;
        }
        reload();
    }
}

// Nothing is left to save: clearing writes to the database at once and the detail pages store
// their own changes.
void TCMInquiryTabFields::store() { manager().BackToPage(pages::cmLinkMenu()); }

// TCMInquiryTabDetails

TCMInquiryTabDetails::TCMInquiryTabDetails(const PageContext &context) : SettingsFormPage(pages::cmInquiryTabDetails(), context)
{
    setTitle(QStringLiteral("  Inquiry Center View Tab Properties"));
    addField({QStringLiteral("edTabCaption"), QStringLiteral("Tab Caption:"), FieldType::Text});
    addField({QStringLiteral("ckTabVisible"), QStringLiteral("Tab is Visible:"), FieldType::Check});
    setButtons(QStringLiteral("&Save"), images::Save);
}

void TCMInquiryTabDetails::loaded()
{
    bool ok = false;
    const int index = data().GetSession(tabsession::viewIndex()).toInt(&ok);
    // Turns the session's index 0 to 2 into the view number 1 to 3 used in the setting names;
    // index 2 leads to InquiryView3Tab and DisplayView3. A missing or unusable index means view 1.
    m_view = ok && index >= 0 && index <= 2 ? index + 1 : 1;
    // The stored caption is shown as it is, without the "View 1" fallback, so a blank box means
    // that the list uses the fallback.
    put(QStringLiteral("edTabCaption"), setting(QStringLiteral("PROMPTS"), QStringLiteral("InquiryView%1Tab").arg(m_view)));
    const QString visible = setting(QStringLiteral("Options"), QStringLiteral("DisplayView%1").arg(m_view)).trimmed();
    // A tab counts as visible unless the setting says otherwise: empty or unreadable text ticks
    // the box. The values are those of Qt::CheckState, 2 for checked and 0 for unchecked.
    put(QStringLiteral("ckTabVisible"), visible.isEmpty() || StrToBoolDef(visible, true) ? 2 : 0);
}

void TCMInquiryTabDetails::store()
{
    setSetting(QStringLiteral("PROMPTS"), QStringLiteral("InquiryView%1Tab").arg(m_view), text(QStringLiteral("edTabCaption")));
    setSetting(QStringLiteral("Options"), QStringLiteral("DisplayView%1").arg(m_view), BoolToSettingText(checked(QStringLiteral("ckTabVisible"))));
    // Both groups are named because the caption lies in one and the visibility in the other.
    saveGroups({QStringLiteral("PROMPTS"), QStringLiteral("Options")});
    manager().BackToPage(pages::cmInquiryTabFields());
}

// TCMInquiryTabFieldDetails

namespace {
const QString kKind = QStringLiteral("rgFieldKind");
const QString kMapping = QStringLiteral("edCmFieldMapping");
const QString kPrompt = QStringLiteral("edCmFieldPrompt");
const QString kEditing = QStringLiteral("cbAllowEditing");
const QString kValidator = QStringLiteral("edFieldValidator");
} // namespace

TCMInquiryTabFieldDetails::TCMInquiryTabFieldDetails(const PageContext &context)
    : SettingsFormPage(pages::cmInquiryTabFieldDetails(), context)
{
    setTitle(QStringLiteral("  Inquiry Center View Tab Field Properties"));
    addField({kKind, QString(), FieldType::Radio, {}, {}, {},
              {QStringLiteral("Use Contact Manager Field"), QStringLiteral("Use Additional Inquiry Field")}});
    addField({kMapping, QStringLiteral("Field Mapping:"), FieldType::Text});
    addAction(QStringLiteral("edCmFieldMappingButton"), QStringLiteral("Pick..."));
    addField({kPrompt, QStringLiteral("Prompt:"), FieldType::Text, {}, {}, {}, {}, {}, 30});
    addField({kEditing, QStringLiteral("Allow Editing:"), FieldType::Check});
    addField({kValidator, QStringLiteral("Validate Field As:"), FieldType::Choice});
    setButtons(QStringLiteral("&Save"), images::Save);
}

void TCMInquiryTabFieldDetails::loaded()
{
    // The mapping is not typed in; it comes from the stored record or from the picker, which keeps
    // it in the form that store() takes apart.
    setEnabled(kMapping, false);
    m_id = data().GetSession(tabsession::selectedFieldId()).toLongLong();
    auto rs = data().KelvaroDB().query(QStringLiteral("SELECT * FROM FieldMap WHERE FieldMap_ID = :id"), {{QStringLiteral(":id"), m_id}});
    // The comma expression moves to the first row and then tests for the end, so a failed query
    // and an empty result share this branch; the message tells them apart.
    if (!rs || ((*rs)->first(), (*rs)->eof())) {
        prompter().error(QStringLiteral("KvConfig"),
                         rs ? QStringLiteral("Unable to locate FieldMap record \"%1\"").arg(m_id) : rs.error());
        // An id of 0 makes store() return without writing, besides the disabled button.
        m_id = 0;
        enableNext(false);
        return;
    }
    auto &r = **rs;
    const QString table = r.value(QStringLiteral("TABLENAME")).toString();
    const QString field = r.value(QStringLiteral("FIELDNAME")).toString();
    const bool inquiry = table.compare(QLatin1String("inquiry"), Qt::CaseInsensitive) == 0;
    put(kKind, inquiry ? 1 : 0);
    // An inquiry field shows its name alone, a contact manager field "table.field". If either part
    // is missing the box stays empty rather than showing a lone dot.
    put(kMapping, inquiry ? field : (!table.isEmpty() && !field.isEmpty() ? table + QLatin1Char('.') + field : QString()));
    put(kPrompt, r.value(QStringLiteral("CAPTION")).toString());
    // Both members must be set before kindChanged(), which fills the editing and validator boxes
    // from them.
    m_canModify = r.value(QStringLiteral("CANMODIFY")).toBool();
    m_validator = r.value(QStringLiteral("FIELDVALIDATOR")).toString();
    kindChanged();
}

// Refits the validator list and the editing box to the chosen field kind. Runs after loading and
// at each change of the kind.
void TCMInquiryTabFieldDetails::kindChanged()
{
    const auto validators = fieldValidators(inquiryField() ? ValidatorUse::InquiryField : ValidatorUse::ContactManagerField,
                                            data().ModuleDataKey());
    QStringList texts;
    // m_codes runs parallel to the box's texts, so an index in the box is also an index here. Both
    // are rebuilt together.
    m_codes.clear();
    for (const auto &[code, text] : validators) {
        m_codes << code;
        texts << text;
    }
    setItems(kValidator, texts);
    setEnabled(kEditing, !inquiryField());
    // An inquiry field is always editable, so its box is ticked and locked. A contact manager
    // field shows the remembered m_canModify.
    put(kEditing, inquiryField() || m_canModify ? 2 : 0);
    int at = -1;
    for (int i = 0; i < m_codes.size(); ++i)
        if (m_codes.at(i).compare(m_validator, Qt::CaseInsensitive) == 0)
            at = i;
    put(kValidator, at >= 0 ? at : int(m_codes.indexOf(QStringLiteral("STRING"))));
}

void TCMInquiryTabFieldDetails::changedBy(const QString &name)
{
    if (name == kKind)
        kindChanged();
    // The forced tick of an inquiry field is not remembered, so switching back to a contact
    // manager field brings back the earlier choice.
    if (name == kEditing && !inquiryField())
        m_canModify = checked(kEditing);
    if (name == kValidator)
        m_validator = m_codes.value(index(kValidator));
}

void TCMInquiryTabFieldDetails::actionTriggered(const QString &name)
{
    if (name != QLatin1String("edCmFieldMappingButton"))
        return;
    FieldPickerModel model(data().KelvaroDB());
    const TFieldSource source = inquiryField() ? TFieldSource::fsUserDefinedInquiry : TFieldSource::fsContactManager;
    Result<void> ready;
    // Only contact manager fields need the link; inquiry fields can be picked without loading it.
    if (!inquiryField()) {
        auto link = data().LoadCurrentCMLink(true);
        if (!link) {
            prompter().error(QStringLiteral("KvConfig"), link.error());
            return;
        }
        ready = model.setLink(link.value());
    }
    if (ready)
        ready = model.fill(source);
    if (!ready) {
        prompter().error(QStringLiteral("KvConfig"), ready.error());
        return;
    }
    const FieldPickerDialog &dialog = fieldPickerDialog();
    // With no dialog installed, or when it returns false, the form keeps its mapping and prompt.
    if (!dialog || !dialog(model, source))
        return;
    // An accepted but empty pick unmaps the slot, so the prompt is emptied too. Nothing reaches
    // the database until store().
    if (model.TableName().isEmpty() && model.FieldName().isEmpty()) {
        put(kMapping, QString());
        setText(kPrompt, QString());
        return;
    }
    put(kMapping, inquiryField() ? model.FieldName() : model.TableName() + QLatin1Char('.') + model.FieldName());
    setText(kPrompt, model.Caption());
}

void TCMInquiryTabFieldDetails::store()
{
    if (m_id <= 0)
        return;
    QString table;
    QString field;
    const QString mapping = text(kMapping);
    if (inquiryField()) {
        // This table name is what loaded() recognises, ignoring case, to select the inquiry kind
        // again.
        table = QStringLiteral("INQUIRY");
        field = mapping;
    } else {
        // The table name may itself contain a dot: "a.b.c" gives table "a.b" and field "c", while
        // "b.c" gives table "b" and field "c". This reverses the joining done in loaded() and
        // after a pick.
        const QStringList pieces = mapping.split(QLatin1Char('.'));
        table = pieces.size() == 3 ? pieces.at(0) + QLatin1Char('.') + pieces.at(1) : pieces.value(0);
        field = pieces.size() > 1 ? pieces.last() : (mapping.isEmpty() ? QString() : pieces.last());
    }
    auto saved = data().KelvaroDB().execute(
        QStringLiteral("UPDATE FieldMap SET TableName = :t, FieldName = :f, Caption = :c, CanModify = :m, FieldValidator = :v "
                       "WHERE FieldMap_ID = :id"),
        {{QStringLiteral(":t"), table},
         {QStringLiteral(":f"), field},
         {QStringLiteral(":c"), text(kPrompt)},
         {QStringLiteral(":m"), checked(kEditing)},
         {QStringLiteral(":v"), m_codes.value(index(kValidator))},
         {QStringLiteral(":id"), m_id}});
    // On failure the page stays open with the entries intact, so the save can be tried again.
    if (!saved) {
        prompter().error(QStringLiteral("KvConfig"), saved.error());
        return;
    }
    manager().BackToPage(pages::cmInquiryTabFields());
}

} // namespace kv::config
