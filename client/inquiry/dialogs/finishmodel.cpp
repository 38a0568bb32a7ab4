/*
 * Carries the three values of the finish dialog between the in-memory inquiry and the edits.
 * SetInquiry() must come before accept(), which writes through the stored pointer without testing
 * it. accept() checks the status, then the reason, and touches the record only after both pass;
 * the notes have no list to satisfy. Nothing here saves the inquiry.
 */
#include "finishmodel.h"

#include <maindata/globaldata.h>
#include <rules/frameworkevents.h>
#include <tables/kelvarodminterfaces.h>

#include <picklist/picklistdata.h>
#include <prompter/prompter.h>

namespace kv::inquiry {

namespace {

const QString inquiryTable = QStringLiteral("INQUIRY");

void setTextOrNull(data::TPDField &field, const QString &text)
{
    if (text.isEmpty())
        field.SetValue(data::nullVariant());
    else
        field.SetAsString(text);
}

} // namespace

FinishModel::FinishModel(DialogServices services) : m_services(std::move(services))
{
    auto &settings = m_services.mainData->Settings();
    const QString group = QStringLiteral("PROMPTS");
    // A database without the PROMPTS group keeps the designed captions
    // instead of ending the program over three labels.
    try {
        // One failed read drops all three to the designed captions, even those already fetched, so
        // the labels are not a mix of both sources.
        m_statusCaption = settings.GetSetting(group, QStringLiteral("FinishStatusPrompt"));
        m_reasonCaption = settings.GetSetting(group, QStringLiteral("FinishReasonPrompt"));
        m_notesCaption = settings.GetSetting(group, QStringLiteral("FinishNote1Prompt"));
    } catch (const Exception &) {
        m_statusCaption = QStringLiteral("&Inquiry Status");
        m_reasonCaption = QStringLiteral("&Reason for call");
        m_notesCaption = QStringLiteral("&To prevent this call, we could:");
    }
    m_reason = m_services.rules->GetDefaultListValue(inquiryTable, QStringLiteral("PREVENT"));
}

void FinishModel::SetInquiry(std::shared_ptr<data::IINQUIRY> inquiry)
{
    m_inquiry = std::move(inquiry);
    m_status = m_inquiry->STATUS().AsString();
    // A status of blanks alone counts as empty here, while a reason of blanks is kept as it
    // stands.
    if (m_status.trimmed().isEmpty())
        m_status = m_services.rules->GetDefaultListValue(inquiryTable, QStringLiteral("STATUS"));
    m_reason = m_inquiry->PREVENT().AsString();
    if (m_reason.isEmpty())
        m_reason = m_services.rules->GetDefaultListValue(inquiryTable, QStringLiteral("PREVENT"));
    m_notes = m_inquiry->PREVNOTES().AsString();
}

bool FinishModel::checkList(const QString &field, const QString &text, const QString &caption)
{
    return CheckListText(m_services, inquiryTable, field, text, caption);
}

FinishModel::Field FinishModel::accept(const QString &status, const QString &reason, const QString &notes)
{
    // The first refusal returns at once, so the user gets one error box at a time and m_status,
    // m_reason and m_notes keep their old values.
    if (!checkList(QStringLiteral("STATUS"), status, QStringLiteral("Status")))
        return Field::Status;
    if (!checkList(QStringLiteral("PREVENT"), reason, QStringLiteral("Prevent")))
        return Field::Reason;
    setTextOrNull(m_inquiry->STATUS(), status);
    setTextOrNull(m_inquiry->PREVENT(), reason);
    setTextOrNull(m_inquiry->PREVNOTES(), notes);
    m_status = status;
    m_reason = reason;
    m_notes = notes;
    return Field::None;
}

} // namespace kv::inquiry
