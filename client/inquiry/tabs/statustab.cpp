/*
 * Loads seven user-defined texts of an inquiry, lets a stamped note be added to the first, and
 * writes back the changed ones. SetInquiry fills both the fields and a copy of them as read; Save
 * compares the two, so it relies on SetInquiry having run first.
 */
#include "statustab.h"

#include "userinqfields.h"

#include <maindata/globaldata.h>
#include <tables/kelvarodminterfaces.h>

#include <core/exception.h>
#include <foundation/notestamp.h>
#include <settings/kelvarosettings.h>

namespace kv::inquiry {

namespace {

// Index 0 gives UserMemo and index 3 gives UserChar3; loading and saving both use this mapping.
QString columnOf(int index) { return index == 0 ? QStringLiteral("UserMemo") : QStringLiteral("UserChar%1").arg(index); }

int inquiryId(const data::IInterfacePtr &inquiry)
{
    auto q = data::Supports<data::IINQUIRY>(inquiry);
    return q ? q->INQUIRY_ID().AsInteger() : 0;
}

} // namespace

TInqTab_InqStatusModel::TInqTab_InqStatusModel(TabServices services) : m_services(std::move(services)) {}

void TInqTab_InqStatusModel::SetInquiry(const data::IInterfacePtr &inquiry)
{
    m_inquiry = inquiry;
    const DialogServices d = m_services.dialog();
    auto &settings = d.mainData->Settings();
    fields[0].prompt = settings.GetSettingDef(QStringLiteral("PROMPTS"), QStringLiteral("InquiryUserMemo"), QString());
    for (int i = 1; i <= 6; ++i)
        fields[i].prompt = settings.GetSettingDef(QStringLiteral("PROMPTS"), QStringLiteral("InquiryUserString%1").arg(i), QString());
    // Cleared first so that an inquiry without a row does not show the previous inquiry's texts.
    for (auto &f : fields)
        f.text.clear();
    auto row = ReadUserInqFields(*d.mainData->Connection(), inquiryId(m_inquiry));
    if (!row)
        throw Exception(row.error());
    if (row->key)
        for (int i = 0; i < 7; ++i)
            fields[i].text = row->value(columnOf(i)).toString();
    for (int i = 0; i < 7; ++i)
        m_loaded[i] = fields[i].text;
}

void TInqTab_InqStatusModel::Save()
{
    const DialogServices d = m_services.dialog();
    QMap<QString, QVariant> values;
    // Only the fields changed on this page are written, so another
    // workstation's change to the others stays; the row is made when missing.
    for (int i = 0; i < 7; ++i)
        if (fields[i].text != m_loaded[i])
            values.insert(columnOf(i), fields[i].text.isEmpty() ? QVariant() : QVariant(fields[i].text));
    auto written = WriteUserInqFields(*d.mainData->Connection(), inquiryId(m_inquiry), values, {{QStringLiteral("ConId"), m_contactId}});
    if (!written)
        throw Exception(written.error());
}

bool TInqTab_InqStatusModel::AddNote()
{
    if (!m_services.askNote)
        return false;
    const DialogServices d = m_services.dialog();
    NoteRequest request;
    request.caption = QStringLiteral("Edit User Defined Inquiry Notes");
    // The stamp goes on its own line above the old memo, and the user edits the whole text.
    request.text = GetNoteStamp(d.mainData->User().operId(), d.now(), d.formatSettings) + QStringLiteral("\r\n") + fields[0].text;
    const auto result = m_services.askNote(request);
    if (!result)
        return false;
    // Only the field changes here; Save finds it because it now differs from the loaded copy.
    fields[0].text = result->text;
    return true;
}

} // namespace kv::inquiry
