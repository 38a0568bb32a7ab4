/*
 * Builds, fills, checks and saves a form of advanced link settings whose fields depend on the link
 * family given to the constructor. The constructor lays out the controls, loaded() reads the
 * contact manager code and puts the stored values into them, applyRules() keeps dependent controls
 * and the next button in step with the input, and store() writes the values, saves the touched
 * groups and goes back to the link menu. Apart from the relinking box the controls are unbound, so
 * loaded() and store() have to agree on keys and formats. The code in m_code is set by loaded(),
 * and companyGroup() depends on it.
 */
#include "advancedpages.h"

#include "cmpagenames.h"

#include <config/core/cmcodes.h>
#include <config/core/kelvarodata.h>
#include <foundation/booltext.h>
#include <prompter/prompter.h>

#include <QTime>

namespace kv::config {

namespace {
// The k names are settings groups; the s names are form sections, passed to addField() and later
// to setVisible().
const QString kOptions = QStringLiteral("Options");
const QString kGm = QStringLiteral("CMLINK.GM");
const QString sActivities = QStringLiteral("Contact Activities");
const QString sLookup = QStringLiteral("Inquiry Auto Lookup");
const QString sCompany = QStringLiteral("Company Level Mapping");
const QString sRelink = QStringLiteral("Inquiry Contact Relinking");

// The activity detail boxes, in pnlActivityOptions.
const QStringList &detailBoxes()
{
    // These names must match rows of kActivityKeys, because applyRules() enables the boxes by
    // name.
    static const QStringList boxes = {QStringLiteral("cbExtendedHeader"), QStringLiteral("cbOriginalNotes"),
                                      QStringLiteral("cbResolutionNotes"), QStringLiteral("cbUserDefNotes")};
    return boxes;
}

// The six activity and lookup keys with their controls.
struct Bound {
    // Control name, used to add the box, to fill it in loaded() and to read it in store().
    const char *name;
    const char *caption;
    // Key inside the Options group; all six rows are read from and written to that group.
    const char *key;
    // Must repeat the text of sActivities or sLookup exactly, since loaded() shows and hides the
    // boxes by those section names.
    const char *section;
};
// Row order is the order on the form. The constructor also puts an explaining note ahead of
// cbExtendedHeader and cbAutoLookup, so moving a row moves its note.
const Bound kActivityKeys[] = {
    {"cbUseActivity", "Create a contact activity for each new inquiry ", "NewInqContAction", "Contact Activities"},
    {"cbExtendedHeader", "&Extended Header", "ACT_EXT_HEADER", "Contact Activities"},
    {"cbOriginalNotes", "&Original Problem Notes", "ACT_ORIG_PROB", "Contact Activities"},
    {"cbResolutionNotes", "&Resolution Notes", "ACT_RES_NOTE", "Contact Activities"},
    {"cbUserDefNotes", "&User Defined Fields (Notes)", "ACT_USERDEF_NOTE", "Contact Activities"},
    {"cbAutoLookup", "Perform New Inquiry Auto Lookup", "USE_DDE", "Inquiry Auto Lookup"},
};

// "-1"/"0" as written; a non-zero whole number or "True" reads true.
bool readBool(const QString &text)
{
    // Examples: "-1" and " 1 " give true, "0" gives false, "true" gives true. Empty text, "yes" or
    // a number too large for long long fails the conversion, does not match "True" and so gives
    // false.
    const QString t = text.trimmed();
    bool ok = false;
    const long long n = t.toLongLong(&ok);
    if (ok)
        return n != 0;
    return t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}
} // namespace

TCMAdvancedPage::TCMAdvancedPage(const QString &className, Family family, const PageContext &context)
    : SettingsFormPage(className, context), m_family(family)
{
    // The stored code is not read yet, so the title follows the family alone; loaded() replaces it
    // for two codes of the Act family.
    switch (family) {
    case Family::Act:
        setTitle(QStringLiteral("  ACT! Link: Advanced Configuration Options"));
        break;
    case Family::GoldMine:
        setTitle(QStringLiteral("  GoldMine Link: Advanced Configuration Options"));
        break;
    case Family::StandAlone:
        setTitle(QStringLiteral("  Standalone Link: Advanced Configuration Options"));
        break;
    case Family::Outlook:
        setTitle(QStringLiteral("  Outlook/Exchange Link: Advanced Configuration Options"));
        break;
    }
    // The same pair of families is tested again in loaded(), applyRules() and store(). A family
    // added here has to be added there too, or its boxes would be shown without being filled or
    // saved.
    const bool activities = family == Family::Act || family == Family::GoldMine;
    if (activities) {
        addField({QStringLiteral("lblActivities"),
                  QStringLiteral("When creating a new inquiry, you may optionally have an activity or note created in the contact "
                                 "manager with information about the inquiry that was created.  This information will be updated "
                                 "every time you work on the inquiry."),
                  FieldType::Note, {}, {}, {}, {}, sActivities});
        for (const Bound &b : kActivityKeys) {
            if (QLatin1String(b.name) == QLatin1String("cbExtendedHeader"))
                addField({QStringLiteral("lblActivityOptions"),
                          QStringLiteral("In addition to the basic information, you can add the following information to be "
                                         "included in the activity."),
                          FieldType::Note, {}, {}, {}, {}, sActivities});
            // GoldMine gets the lookup box without this note.
            if (QLatin1String(b.name) == QLatin1String("cbAutoLookup") && family == Family::Act)
                addField({QStringLiteral("lblAutoLookup"),
                          QStringLiteral("When your contact manager is opened, you can have Quenlix Kelvaro automatically "
                                         "pre-select the contact that is currently selected in the contact manager. "),
                          FieldType::Note, {}, {}, {}, {}, sLookup});
            // Unbound: a hidden group's values are written back as they were read.
            addField({QString::fromLatin1(b.name), QString::fromLatin1(b.caption), FieldType::Check, {}, {}, {}, {},
                      QString::fromLatin1(b.section)});
        }
    }
    // The position of each choice carries meaning: index 0 or 1 of rzrgpActivityID is stored as
    // the number itself, and index 1 of rgActivityTime means that edSpecificTime applies.
    if (family == Family::GoldMine) {
        addField({QStringLiteral("rzrgpActivityID"), QStringLiteral("Specify user name on Contact Activity as:"), FieldType::Radio, {},
                  {}, {}, {QStringLiteral("Goldmine User ID"), QStringLiteral("Kelvaro User ID")}, sActivities});
        addField({QStringLiteral("rgActivityTime"), QStringLiteral("Set activity time as:"), FieldType::Radio, {}, {}, {},
                  {QStringLiteral("Actual Time"), QStringLiteral("Specific Time:")}, sActivities});
        addField({QStringLiteral("edSpecificTime"), QStringLiteral("Time (hh:mm):"), FieldType::Text, {}, {}, {}, {}, sActivities, 5});
    }
    if (family == Family::Act) {
        addField({QStringLiteral("cbCompanyLevel"), QStringLiteral("Allow mapping to company level fields"), FieldType::Check, {}, {},
                  {}, {}, sCompany});
        addField({QStringLiteral("cbRequireCompanyLink"), QStringLiteral("Require a company record link for each inquiry."),
                  FieldType::Check, {}, {}, {}, {}, sCompany});
    }
    // This field is given its group and key, so it needs no put() in loaded() and no setSetting()
    // in store().
    addField({QStringLiteral("cbRelinking"), QStringLiteral("Enable Inquiry Relinking Option"), FieldType::Check, kOptions,
              QStringLiteral("AllowRelinking"), {}, {}, sRelink});
    setButtons(QStringLiteral("&Save"), images::Save);
}

QString TCMAdvancedPage::companyGroup() const
{
    // Empty for the other families, for Act codes without company records such as ACT or TMW, and
    // before loaded() has set m_code. Callers take empty as "no company section" and neither read
    // nor write its keys.
    if (m_family != Family::Act)
        return {};
    if (m_code == QLatin1String("ACTDN") || m_code == QLatin1String("ACTD2"))
        return QStringLiteral("CMLINK.ADN");
    if (m_code == QLatin1String("BCM"))
        return QStringLiteral("CMLINK.BCM");
    return {};
}

void TCMAdvancedPage::loaded()
{
    // Must come first, as the titles, the visible sections and companyGroup() follow from it.
    // Trimming and upper case let " bcm " match "BCM".
    m_code = setting(contactManagerGroup(), contactManagerSetting()).trimmed().toUpper();
    if (m_family == Family::Act) {
        if (m_code == QLatin1String("TMW"))
            setTitle(QStringLiteral("  TeleMagic Link: Advanced Configuration Options"));
        else if (m_code == QLatin1String("BCM"))
            setTitle(QStringLiteral("  BCM Link: Advanced Configuration Options"));
        // For example, ACT shows activities and lookup but no company section, while ACTD2 shows
        // only the company section besides relinking.
        setVisible(sActivities, m_code != QLatin1String("ACTD2"));
        setVisible(sLookup, m_code == QLatin1String("ACT"));
        setVisible(sCompany, !companyGroup().isEmpty());
        if (!companyGroup().isEmpty()) {
            // 2 and 0 are the checked and unchecked values of Qt::CheckState.
            put(QStringLiteral("cbCompanyLevel"), readBool(setting(companyGroup(), QStringLiteral("UseAltCMLevel"))) ? 2 : 0);
            put(QStringLiteral("cbRequireCompanyLink"), readBool(setting(companyGroup(), QStringLiteral("RequireAltLink"))) ? 2 : 0);
        }
    }
    // Hidden boxes are filled as well, because store() writes all six keys whatever is visible.
    // Without this, saving an ACTD2 page would turn its activity settings off.
    if (m_family == Family::Act || m_family == Family::GoldMine)
        for (const Bound &b : kActivityKeys)
            put(QString::fromLatin1(b.name), readBool(setting(kOptions, QString::fromLatin1(b.key))) ? 2 : 0);
    if (m_family == Family::GoldMine) {
        bool ok = false;
        const int user = setting(kOptions, QStringLiteral("GMNoteUserName")).trimmed().toInt(&ok);
        // Empty, non-numeric or out-of-range text falls back to the first choice: "1" selects
        // index 1, "7" selects index 0.
        put(QStringLiteral("rzrgpActivityID"), ok && (user == 0 || user == 1) ? user : 0);
        const QString time = setting(kGm, QStringLiteral("ACT_TIME")).trimmed();
        // Actual time is stored as the word ACTUAL, and a missing value counts as the same.
        // Anything else has to be a time: "9:05" selects the specific time and is shown as
        // "09:05", while "25:00" is reported and falls back to actual time.
        if (time.isEmpty() || time.compare(QLatin1String("ACTUAL"), Qt::CaseInsensitive) == 0) {
            put(QStringLiteral("rgActivityTime"), 0);
        } else {
            const QTime t = QTime::fromString(time, QStringLiteral("H:mm"));
            if (!t.isValid()) {
                prompter().error(QStringLiteral("KvConfig"), QStringLiteral("'%1' is not a valid time").arg(time));
                put(QStringLiteral("rgActivityTime"), 0);
            } else {
                put(QStringLiteral("rgActivityTime"), 1);
                put(QStringLiteral("edSpecificTime"), t.toString(QStringLiteral("hh:mm")));
            }
        }
    }
}

void TCMAdvancedPage::applyRules()
{
    if (m_family == Family::Act || m_family == Family::GoldMine) {
        const bool on = checked(QStringLiteral("cbUseActivity"));
        // Boxes are only disabled, not cleared, so their ticks survive switching cbUseActivity off
        // and on.
        for (const QString &box : detailBoxes())
            setEnabled(box, on);
        if (m_family == Family::GoldMine) {
            for (const char *name : {"rzrgpActivityID", "rgActivityTime", "edSpecificTime"})
                setEnabled(QString::fromLatin1(name), on);
            // Has to follow the loop above, which enables the time field whenever activities are
            // on; in the other order the field would stay open for actual time.
            if (index(QStringLiteral("rgActivityTime")) != 1)
                setEnabled(QStringLiteral("edSpecificTime"), false);
        }
    }
    if (m_family == Family::Act)
        setEnabled(QStringLiteral("cbRequireCompanyLink"), checked(QStringLiteral("cbCompanyLevel")));
    // Only a specific GoldMine time can hold up the page. It is checked even with activities
    // switched off, because store() writes the time in that case too.
    bool ok = true;
    if (m_family == Family::GoldMine && index(QStringLiteral("rgActivityTime")) == 1)
        ok = QTime::fromString(text(QStringLiteral("edSpecificTime")).trimmed(), QStringLiteral("H:mm")).isValid();
    setFlagged(QStringLiteral("edSpecificTime"), !ok);
    enableNext(ok);
}

void TCMAdvancedPage::store()
{
    // Collects the groups this page has changed: Options and CMLINK.BCM for a BCM link, Options
    // and CMLINK.GM for GoldMine, Options alone for the Outlook page.
    QStringList groups;
    if (m_family == Family::Act || m_family == Family::GoldMine)
        for (const Bound &b : kActivityKeys)
            setSetting(kOptions, QString::fromLatin1(b.key), BoolToSettingText(checked(QString::fromLatin1(b.name))));
    if (m_family == Family::Act && !companyGroup().isEmpty()) {
        setSetting(companyGroup(), QStringLiteral("UseAltCMLevel"), BoolToSettingText(checked(QStringLiteral("cbCompanyLevel"))));
        setSetting(companyGroup(), QStringLiteral("RequireAltLink"),
                   BoolToSettingText(checked(QStringLiteral("cbRequireCompanyLink"))));
        groups << companyGroup();
    }
    if (m_family == Family::GoldMine) {
        // A negative index is stored as 0, the first choice.
        setSetting(kOptions, QStringLiteral("GMNoteUserName"), QString::number(qMax(0, index(QStringLiteral("rzrgpActivityID")))));
        // The time is not checked again here: applyRules() withholds the next button until it
        // parses, and an invalid QTime would turn into empty text. "9:05" is stored as "09:05".
        const QString time = index(QStringLiteral("rgActivityTime")) == 1
                                 ? QTime::fromString(text(QStringLiteral("edSpecificTime")).trimmed(), QStringLiteral("H:mm"))
                                       .toString(QStringLiteral("hh:mm"))
                                 : QStringLiteral("ACTUAL");
        setSetting(kGm, QStringLiteral("ACT_TIME"), time);
    }
    // Comes before saveGroups() so that the relinking value is among the settings when Options is
    // saved.
    storeBound();
    groups.prepend(kOptions);
    if (m_family == Family::GoldMine)
        groups << kGm;
    saveGroups(groups);
    manager().BackToPage(pages::cmLinkMenu());
}

// The four page classes differ only in page name and family; the family tests in the base class do
// the rest.
TCMActAdvanced::TCMActAdvanced(const PageContext &c) : TCMAdvancedPage(pages::cmActAdvanced(), Family::Act, c) {}
TCMGoldmineAdvanced::TCMGoldmineAdvanced(const PageContext &c) : TCMAdvancedPage(pages::cmGoldmineAdvanced(), Family::GoldMine, c) {}
TCMSAAdvanced::TCMSAAdvanced(const PageContext &c) : TCMAdvancedPage(pages::cmSAAdvanced(), Family::StandAlone, c) {}
TCMOutlookAdvanced::TCMOutlookAdvanced(const PageContext &c) : TCMAdvancedPage(pages::cmOutlookAdvanced(), Family::Outlook, c) {}

} // namespace kv::config
