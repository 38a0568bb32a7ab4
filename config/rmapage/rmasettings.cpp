/*
 * Loads the RMA settings into members when the wizard manager is attached, edits those copies, and
 * writes them back in NextPageEvent. The component buttons end in append, which goes through
 * setMask, so typed and button-made changes take one path. That path runs refresh, which rebuilds
 * the example, updates the Save button and emits changed for the view. The switch and the prompts
 * are just stored, since the example does not depend on them.
 */
#include "rmasettings.h"

#include <config/core/kelvarodata.h>
#include <config/core/pagenames.h>

#include <rules/rmamask.h>

#include <foundation/booltext.h>
#include <prompter/prompter.h>
#include <settings/kelvarosettings.h>

namespace kv::config {

namespace {
const QString kGroup = QStringLiteral("RMA");
// The position in this list is the prompt index used by prompt() and setPrompt(). Loading and
// saving both walk it, so reordering it would attach stored prompts to other fields.
const char *const kPromptKeys[] = {"RMA_STRING1", "RMA_STRING2", "RMA_DATE1", "RMA_DATE2"};
} // namespace

TRMASettings::TRMASettings(const PageContext &context) : WizardPage(pages::rmaSettings(), context) {}

void TRMASettings::SetWizardManager(WizardManager &m)
{
    WizardPage::SetWizardManager(m);
    manager().SetNextButton(QStringLiteral("&Save"), images::Save);
    manager().SetBackButton(QStringLiteral("&Cancel"), images::Cancel);
    auto &settings = data().Settings();
    m_useRma = StrToBoolDef(settings.GetSettingDef(kGroup, QStringLiteral("UseRMA"), QString()), false);
    m_mask = settings.GetSettingDef(kGroup, QStringLiteral("RMA_Mask"), QString());
    for (int i = 0; i < 4; ++i)
        m_prompts[i] = settings.GetSettingDef(kGroup, QLatin1String(kPromptKeys[i]), QString());
    refresh();
}

void TRMASettings::refresh()
{
    const QDate today = m_today ? m_today() : QDate::currentDate();
    m_example = inquiry::BuildRmaNumber(QStringLiteral("Contact"), QStringLiteral("Company"), QStringLiteral("1-2344"),
                                        QStringLiteral("Product"), QStringLiteral("72739"), m_mask, today);
    // setMask can be called before a manager is attached, and there is no button to update then.
    // SetWizardManager ends with its own refresh, which catches up.
    if (hasManager())
        manager().EnableNext(saveEnabled());
    // Emitted last, so that listeners already read the new example and button state.
    Q_EMIT changed();
}

void TRMASettings::setMask(const QString &mask)
{
    m_mask = mask;
    refresh();
}

void TRMASettings::setPrompt(int i, const QString &text)
{
    if (i >= 0 && i < 4)
        m_prompts[i] = text;
}

void TRMASettings::append(const QString &text) { setMask(m_mask + text); }

// Builds a tag with a width from the user's answer: tag "YER" and answer "4" append "<YER4>". An
// answer that is not an integer is reported and leaves the mask unchanged.
void TRMASettings::askWidth(const QString &caption, const QString &prompt, const QString &tag)
{
    const std::optional<QString> answer = prompter().askText(caption, prompt);
    const QString text = answer.value_or(QString());
    bool isNumber = false;
    text.toInt(&isNumber);
    if (!isNumber) {
        prompter().error(QStringLiteral("Error"), QLatin1Char('"') + text + QStringLiteral("\" is not a number"));
        return;
    }
    append(QLatin1Char('<') + tag + text + QLatin1Char('>'));
}

void TRMASettings::AddDay() { append(QStringLiteral("<DAY2>")); }
void TRMASettings::AddMonth() { append(QStringLiteral("<MTH2>")); }
void TRMASettings::AddYear() { askWidth(QStringLiteral("Add Year"), QStringLiteral("No. of digits for the year"), QStringLiteral("YER")); }
void TRMASettings::AddInquiry() { append(QStringLiteral("<INQ6>")); }
void TRMASettings::AddContact() { askWidth(QStringLiteral("Add Contact"), QStringLiteral("No. of Contact Characters "), QStringLiteral("CON")); }
void TRMASettings::AddCompany() { askWidth(QStringLiteral("Add Company"), QStringLiteral("No. of Company Characters "), QStringLiteral("COM")); }
void TRMASettings::AddProduct()
{
    askWidth(QStringLiteral("Add Product"), QStringLiteral("No. of Product Code Characters "), QStringLiteral("PRD"));
}
void TRMASettings::AddRmaNumber() { append(QStringLiteral("<RID6>")); }

void TRMASettings::AddText()
{
    // The text enters the mask literally, without angle brackets. Cancelling leaves the mask
    // alone.
    if (const std::optional<QString> text = prompter().askText(QStringLiteral("Add Text"), QStringLiteral("Enter Text")))
        append(*text);
}

void TRMASettings::NextPageEvent()
{
    // Checks just the start of the tag, so any width passes, such as the "<RID6>" that
    // AddRmaNumber appends. The test comes before the first SetSetting, so a refused mask leaves
    // the settings untouched, and it applies even when the RMA system is switched off.
    if (!m_mask.contains(QLatin1String("<RID"))) {
        prompter().error(QStringLiteral("Error"), QStringLiteral("The RMA number must be included in the RMA mask"));
        return;
    }
    auto &settings = data().Settings();
    settings.SetSetting(kGroup, QStringLiteral("UseRMA"), m_useRma ? QStringLiteral("-1") : QStringLiteral("0"));
    settings.SetSetting(kGroup, QStringLiteral("RMA_Mask"), m_mask);
    for (int i = 0; i < 4; ++i)
        settings.SetSetting(kGroup, QLatin1String(kPromptKeys[i]), m_prompts[i]);
    // A failed save shows its message and keeps the page open, because the navigation below is
    // reached only after SaveSettings returns normally.
    try {
        settings.SaveSettings(kGroup);
    } catch (const std::exception &e) {
        prompter().error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
        return;
    }
    if (manager().HasReturnPoint())
        manager().ReturnToMark();
    else
        manager().BackToPage(pages::hub());
}

void registerRmaPages(PageRegistry &registry)
{
    registry.add(pages::rmaSettings(), [](const PageContext &c) { return std::make_unique<TRMASettings>(c); });
}

} // namespace kv::config
