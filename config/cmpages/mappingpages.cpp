/*
 * Carries the contact field mappings between the link's settings group and three form pages.
 * Loading copies the stored mappings into disabled edits, so afterwards their text changes through
 * the picker or, on the user-defined page, a clear button. Storing copies the edits back to the
 * settings and then moves on: the general page leads to the additional one, that one to the
 * user-defined one, which saves and returns to the link menu. The group name is read at load and
 * used again at store, so loaded must run before store.
 */
#include "mappingpages.h"

#include "cmpagenames.h"
#include <fieldpicker/fieldpicker.h>

#include <config/core/kelvarodata.h>
#include <prompter/prompter.h>

namespace kv::config {

namespace {
// The names edCompany and edContact are also spelled out in applyRules of the general page, so a
// rename here has to be made there too.
QList<FieldMapping> generalMappings()
{
    return {{QStringLiteral("edCompany"), QStringLiteral("Company Name:"), QStringLiteral("MAP_ConCompany")},
            {QStringLiteral("edContact"), QStringLiteral("Contact Name:"), QStringLiteral("MAP_ConName")},
            {QStringLiteral("edAddressLine1"), QStringLiteral("Address Line 1:"), QStringLiteral("MAP_conAddr1")},
            {QStringLiteral("edAddressLine2"), QStringLiteral("Address Line 2:"), QStringLiteral("MAP_conAddr2")},
            {QStringLiteral("edCity"), QStringLiteral("City:"), QStringLiteral("MAP_conCity")},
            {QStringLiteral("edState"), QStringLiteral("State/Providence:"), QStringLiteral("MAP_conState")},
            {QStringLiteral("edZipCode"), QStringLiteral("Zip/Postal Code:"), QStringLiteral("MAP_conZip")},
            {QStringLiteral("edCountry"), QStringLiteral("Country:"), QStringLiteral("MAP_conCountry")}};
}

// The page's constructor tests for the name edNotepad and gives that row its own panel and note;
// the other rows are handled alike.
QList<FieldMapping> additionalMappings()
{
    return {{QStringLiteral("edPhone"), QStringLiteral("Telephone Number:"), QStringLiteral("MAP_conPhone")},
            {QStringLiteral("edExtension"), QStringLiteral("Phone Extension:"), QStringLiteral("MAP_ConExt")},
            {QStringLiteral("edFax"), QStringLiteral("Fax Number:"), QStringLiteral("MAP_conFax")},
            {QStringLiteral("edEMail"), QStringLiteral("E-mail Address:"), QStringLiteral("MAP_conEmail")},
            {QStringLiteral("edNotepad"), QStringLiteral("Contact Notepad:"), QStringLiteral("MAP_conNotepad")}};
}

// Builds the rows by number: n = 3 gives edUserDef3, "Field 3:" and MAP_conUsrFld3. Row n
// therefore sits at index n - 1, which the clear buttons rely on.
QList<FieldMapping> userMappings()
{
    QList<FieldMapping> all;
    for (int n = 1; n <= 7; ++n)
        all.append({QStringLiteral("edUserDef%1").arg(n), QStringLiteral("Field %1:").arg(n), QStringLiteral("MAP_conUsrFld%1").arg(n)});
    return all;
}

// Numbers count from 1 as in userMappings: for field 2 the caption edit is edUserDefPrompt2 and
// its setting is User2Prompt in group PROMPTS.
QString promptEdit(int n) { return QStringLiteral("edUserDefPrompt%1").arg(n); }
QString promptKey(int n) { return QStringLiteral("User%1Prompt").arg(n); }
// Section shared by the notepad's note, edit and button, so that one setVisible call covers all
// three.
const QString kNotepadPanel = QStringLiteral("pnlNotepad");
} // namespace

TCMMapPage::TCMMapPage(const QString &className, QList<FieldMapping> mappings, const PageContext &context)
    : SettingsFormPage(className, context), m_mappings(std::move(mappings))
{
}

void TCMMapPage::loaded()
{
    // The group has to be known before the loop, and it is kept because storeMappings writes back
    // to the same one.
    m_group = data().ModuleDataKey();
    for (const FieldMapping &m : m_mappings) {
        put(m.edit, setting(m_group, m.key));
        // Read-only: a mapping comes from the picker.
        setEnabled(m.edit, false);
    }
}

void TCMMapPage::actionTriggered(const QString &name)
{
    // Finds the edit by rebuilding each button's name: edCityButton leads to edCity. A name that
    // fits no mapping does nothing.
    for (const FieldMapping &m : m_mappings)
        if (name == pickAction(m.edit))
            pick(m.edit);
}

void TCMMapPage::pick(const QString &edit)
{
    // The answer has two layers: a failure is shown as an error, a good result with nothing inside
    // leaves the edit as it was, and a field name inside it replaces the text.
    auto picked = pickContactField(data());
    if (!picked)
        prompter().error(QStringLiteral("KvConfig"), picked.error());
    else if (*picked)
        setText(edit, **picked);
}

void TCMMapPage::storeMappings()
{
    // Blank edits are written as well, so that a cleared mapping overwrites the value stored
    // before.
    for (const FieldMapping &m : m_mappings)
        setSetting(m_group, m.key, text(m.edit));
}

// TCMMapGeneralFields

TCMMapGeneralFields::TCMMapGeneralFields(const PageContext &context)
    : TCMMapPage(pages::cmMapGeneralFields(), generalMappings(), context)
{
    setTitle(QStringLiteral("  Contact Manager General Field Mappings"));
    addField({QStringLiteral("lblGeneral"),
              QStringLiteral("Please specify the appropriate contact field for each of the fields below.  You must assign at least the "
                             "Contact Name and Company Name before you can continue."),
              FieldType::Note});
    // The caption is passed as the section of both the edit and its button, which keeps the two
    // together; the field's own caption stays empty.
    for (const FieldMapping &m : mappings()) {
        addField({m.edit, QString(), FieldType::Text, {}, {}, {}, {}, m.caption});
        addAction(pickAction(m.edit), QStringLiteral("Pick..."), m.caption);
    }
    setButtons(QString(), images::Next, QStringLiteral("&Cancel"), images::Cancel);
}

void TCMMapGeneralFields::applyRules()
{
    // Both edits must hold text: with the company mapped and the contact blank, Next stays off.
    enableNext(!text(QStringLiteral("edCompany")).isEmpty() && !text(QStringLiteral("edContact")).isEmpty());
}

void TCMMapGeneralFields::store()
{
    storeMappings();
    manager().ShowPage(pages::cmMapAdditionalFields(), true);
}

// TCMMapAdditionalFields

TCMMapAdditionalFields::TCMMapAdditionalFields(const PageContext &context)
    : TCMMapPage(pages::cmMapAdditionalFields(), additionalMappings(), context)
{
    setTitle(QStringLiteral("  Contact Manager Additional Field Mappings"));
    addField({QStringLiteral("lblAdditional"),
              QStringLiteral("The telephone, fax and e-mail fields are all optional field mappings which can be assigned."),
              FieldType::Note});
    for (const FieldMapping &m : mappings()) {
        // The notepad's section is the panel name that loaded shows or hides, not its caption. The
        // caption therefore goes to the field itself, where the other rows pass an empty one.
        const QString section = m.edit == QLatin1String("edNotepad") ? kNotepadPanel : m.caption;
        if (m.edit == QLatin1String("edNotepad"))
            addField({QStringLiteral("lblNotepad"),
                      QStringLiteral("The contact notepad, if mapped will allow the user to display any contact notes from within an "
                                     "open inquiry.  For this field to operate properly, only a memo field should be mapped."),
                      FieldType::Note, {}, {}, {}, {}, section});
        addField({m.edit, m.edit == QLatin1String("edNotepad") ? m.caption : QString(), FieldType::Text, {}, {}, {}, {}, section});
        addAction(pickAction(m.edit), QStringLiteral("Pick..."), section);
    }
}

void TCMMapAdditionalFields::loaded()
{
    // The base call comes first because it reads the group tested below.
    TCMMapPage::loaded();
    const QString g = group().toUpper();
    // The group was upper-cased, so case does not matter here. For CMLINK.ADN, for example, the
    // panel is hidden, yet its row stays in the mappings and is still loaded and stored with the
    // others.
    setVisible(kNotepadPanel, g == QLatin1String("CMLINK.GM") || g == QLatin1String("CMLINK.SA") || g == QLatin1String("CMLINK.TM"));
}

void TCMMapAdditionalFields::store()
{
    storeMappings();
    manager().ShowPage(pages::cmMapUserFields(), true);
}

// TCMMapUserFields

TCMMapUserFields::TCMMapUserFields(const PageContext &context) : TCMMapPage(pages::cmMapUserFields(), userMappings(), context)
{
    setTitle(QStringLiteral("  Contact Manager User Defined Field Mappings"));
    addField({QStringLiteral("lblUser"),
              QStringLiteral("Quenlix Kelvaro allows you to specify up to seven user defined fields that will be copied to a new "
                             "inquiry and displayable on the main inquiry queue screen.  For increased performance, we strongly "
                             "recommend you index these mapped fields.  Please consult your contact managers documentation for "
                             "futher information on how to create an indexed field."),
              FieldType::Note});
    // Follows the rows from 1, so that the caption edit and clear button of a row carry the same
    // number as its mapping edit.
    int n = 0;
    for (const FieldMapping &m : mappings()) {
        ++n;
        addField({m.edit, QStringLiteral("Field Mapping"), FieldType::Text, {}, {}, {}, {}, m.caption});
        addField({promptEdit(n), QStringLiteral("Field Caption"), FieldType::Text, {}, {}, {}, {}, m.caption, 30});
        addAction(pickAction(m.edit), QStringLiteral("Pick..."), m.caption);
        addAction(clearAction(n), QStringLiteral("Clear"), m.caption);
    }
    setButtons(QStringLiteral("&Save"), images::Save);
}

void TCMMapUserFields::loaded()
{
    TCMMapPage::loaded();
    for (int n = 1; n <= 7; ++n) {
        // An empty caption is shown as "User 4" for field 4. As store writes what the edits hold,
        // a default left in place becomes the stored caption.
        const QString caption = setting(QStringLiteral("PROMPTS"), promptKey(n));
        put(promptEdit(n), caption.isEmpty() ? QStringLiteral("User %1").arg(n) : caption);
    }
}

void TCMMapUserFields::actionTriggered(const QString &name)
{
    // Clear buttons are handled before the base class sees the name, and the method returns
    // whether the answer is yes or no. Button 3 clears the mapping at index 2, edUserDef3; the
    // caption of that field is left alone.
    for (int n = 1; n <= 7; ++n)
        if (name == clearAction(n)) {
            if (prompter().message(prompt::Kind::Confirmation, QStringLiteral("KvConfig"),
                                   QStringLiteral("Are you sure you wish to clear this mapping?"), prompt::Buttons::YesNo)
                == prompt::Answer::Yes)
                setText(mappings().at(n - 1).edit, QString());
            return;
        }
    TCMMapPage::actionTriggered(name);
}

void TCMMapUserFields::store()
{
    storeMappings();
    for (int n = 1; n <= 7; ++n)
        setSetting(QStringLiteral("PROMPTS"), promptKey(n), text(promptEdit(n)));
    // Saving comes after both kinds of values are set, or this page's edits would be missing from
    // it. The link's group also holds what the two earlier pages set, and the captions lie in
    // PROMPTS.
    saveGroups({group(), QStringLiteral("PROMPTS")});
    manager().BackToPage(pages::cmLinkMenu());
}

} // namespace kv::config
