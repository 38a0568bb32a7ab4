/*
 * Shows up to fourteen configured fields of a view and writes typed changes back, and does the
 * same for seven user fields of the inquiry. SetViewId builds the slots, so it has to run before
 * SetInqData and SetContactId, which only fill slots already visible. Edit sends an inquiry field
 * into the InqData record, stored later by Save, but passes a contact field to the contact link at
 * once. Validate checks the slot texts and remembers the first that fails. UserFieldsModel works
 * apart from this: it loads from the inquiry object and Apply assigns the changed texts back to
 * it.
 */
#include "systemview.h"

#include <rules/frameworkevents.h>
#include <linkclient/cmlinks.h>
#include <maindata/globaldata.h>
#include <tables/kelvarodminterfaces.h>

#include <core/exception.h>
#include <foundation/dateconvert.h>
#include <framework/fieldassign.h>
#include <framework/framework.h>
#include <prompter/prompter.h>
#include <settings/kelvarosettings.h>

namespace kv::inquiry {

namespace {

const QString kError = QStringLiteral("Error");

// An empty text passes, since there is no character to refuse; blank number fields therefore count
// as valid.
bool onlyChars(const QString &text, const QString &allowed)
{
    for (QChar c : text)
        if (!allowed.contains(c))
            return false;
    return true;
}

// The INQDATA columns a view may show.
bool servedColumn(const QString &name)
{
    // Numbers are padded to two digits and case is ignored: "userfld_text03" matches,
    // "USERFLD_TEXT3" does not. Texts run from 01 to 10, dates and numbers from 01 to 05.
    const QString n = name.toUpper();
    for (int i = 1; i <= 10; ++i)
        if (n == QStringLiteral("USERFLD_TEXT%1").arg(i, 2, 10, QLatin1Char('0')))
            return true;
    for (int i = 1; i <= 5; ++i)
        if (n == QStringLiteral("USERFLD_DATE%1").arg(i, 2, 10, QLatin1Char('0'))
            || n == QStringLiteral("USERFLD_NUM%1").arg(i, 2, 10, QLatin1Char('0')))
            return true;
    return false;
}

data::TPDField &inqDataField(data::IMetaData &record, const QString &name)
{
    // A name outside the served list is treated like a column the record lacks, so a view cannot
    // reach other columns of the record, such as its key.
    const int index = servedColumn(name) ? record.IndexOfField(name) : -1;
    if (index < 0)
        throw Exception(QStringLiteral("Unable to locate the %1 field in the InqData table").arg(name));
    return record.FieldByIndex(index);
}

} // namespace

QString SystemViewValidationMessage(const QString &validator, const QString &caption, const QString &text, const FormatSettings &fs,
                                    const QDateTime &now)
{
    // The validator name is matched without regard to case or outer blanks, and an unknown name
    // lets every text pass. For example " integer " with caption "Seats" and text "12a" gives: The
    // field "Seats" is not a valid integer.
    const QString v = validator.trimmed().toUpper();
    QString reason;
    if (v == QLatin1String("DATE")) {
        if (!text.trimmed().isEmpty() && !TryLocaleStrToDate(text.trimmed(), fs, now))
            reason = QStringLiteral("is not a valid date.");
    } else if (v == QLatin1String("DATETIME")) {
        if (!text.trimmed().isEmpty() && !TryLocaleStrToDateTime(text.trimmed(), fs, now))
            reason = QStringLiteral("is not a valid date and time.");
    } else if (v == QLatin1String("INTEGER")) {
        if (!onlyChars(text, QStringLiteral("-0123456789")))
            reason = QStringLiteral("is not a valid integer.");
    } else if (v == QLatin1String("DECIMALS")) {
        if (!onlyChars(text, QStringLiteral("-.0123456789")))
            reason = QStringLiteral("is not a valid decimal number.");
    } else if (v == QLatin1String("YESNO")) {
        if (!text.isEmpty() && text.compare(QLatin1String("Yes"), Qt::CaseInsensitive) != 0
            && text.compare(QLatin1String("No"), Qt::CaseInsensitive) != 0)
            reason = QStringLiteral("does not contain \"Yes\" or \"No\" and is not blank.");
    } else if (v == QLatin1String("BOOLEAN")) {
        if (!text.isEmpty() && text.compare(QLatin1String("True"), Qt::CaseInsensitive) != 0
            && text.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0)
            reason = QStringLiteral("does not contain \"True\" or \"False\" and is not blank.");
    }
    if (reason.isEmpty())
        return {};
    return QStringLiteral("The field \"%1\" %2").arg(caption, reason);
}

TInqTab_SystemViewModel::TInqTab_SystemViewModel(TabServices services) : m_services(std::move(services)) {}

void TInqTab_SystemViewModel::SetViewId(const QString &viewId)
{
    bool ok = false;
    // An id that is no number becomes -1, because toInt alone would leave 0.
    m_viewId = viewId.trimmed().toInt(&ok);
    if (!ok)
        m_viewId = -1;
    // All slots are emptied first, so positions the new view does not use stay hidden.
    m_slots = {};
    auto rows = data::GetObjectType(QStringLiteral("FieldMap"))
                    ->SelectWithParams(QStringLiteral("VIEWID = :v and not (TABLENAME = '' or TABLENAME IS NULL)"),
                                       {{QStringLiteral(":v"), m_viewId}}, QStringLiteral("MAP_POSITION"));
    for (auto &obj : rows) {
        auto row = data::As<data::IFIELDMAP>(obj);
        const int position = row->MAP_POSITION().AsInteger();
        // Positions count from 1 and slots from 0: position 3 fills m_slots[2], while 0 and 15 are
        // skipped. If two rows share a position, the later one replaces the values of the earlier.
        if (position < 1 || position > 14)
            continue; // no pair stands there
        Slot &s = m_slots[position - 1];
        s.visible = true;
        s.caption = row->CAPTION().AsString();
        s.tableName = row->TableName().AsString();
        s.fieldName = row->FieldName().AsString();
        s.validator = row->FIELDVALIDATOR().AsString().trimmed();
        s.inquiryField = s.tableName.trimmed().compare(QLatin1String("Inquiry"), Qt::CaseInsensitive) == 0;
        // A field without a validator is shown but cannot be edited, even when CANMODIFY is set.
        // The read-only state counts as it stands at this moment.
        s.editable = row->CANMODIFY().AsBoolean() && !s.validator.isEmpty() && !m_readOnly;
    }
}

void TInqTab_SystemViewModel::SetInqData(const data::IInterfacePtr &inqData)
{
    // A null record is ignored, so one already held stays in use.
    if (!inqData)
        return;
    m_inqData = inqData;
    fillInquiryFields();
}

void TInqTab_SystemViewModel::fillInquiryFields()
{
    auto record = data::Supports<data::IMetaData>(m_inqData);
    if (!record)
        return;
    for (Slot &s : m_slots) {
        if (!s.visible || !s.inquiryField)
            continue;
        // Each slot has its own try, so one bad column is reported and locked while the rest still
        // load. The lock also keeps Edit from reaching the column later.
        try {
            s.text = inqDataField(*record, s.fieldName).AsString();
        } catch (const std::exception &e) {
            s.editable = false;
            m_services.dialog().prompter->error(kError, QStringLiteral("Error: %1\r\n%2").arg(s.fieldName, QString::fromUtf8(e.what())));
        }
    }
}

void TInqTab_SystemViewModel::SetContactId(const QString &id)
{
    m_contactId = id;
    if (id.isEmpty())
        return;
    const DialogServices d = m_services.dialog();
    for (Slot &s : m_slots) {
        if (!s.visible)
            continue;
        try {
            // Only contact fields are read here, with the alternate id as it is now, so that must
            // be set beforehand. Inquiry fields keep the text from fillInquiryFields and just get
            // the display conversion below, which is why their record should arrive first.
            if (!s.inquiryField)
                s.text = m_services.links->GetContactField(m_contactId, m_altContactId, s.tableName + QLatin1Char('.') + s.fieldName);
            const QString v = s.validator.toUpper();
            // Stored forms are turned into the words the validator accepts: "-1" becomes "Yes",
            // "0" and any other unlisted word become "No", and an empty text stays empty.
            if (v == QLatin1String("YESNO") && !s.text.isEmpty()) {
                const QString t = s.text.trimmed();
                bool yes = false;
                for (const char *word : {"True", "Yes", "-1", "1"})
                    yes = yes || t.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
                s.text = yes ? QStringLiteral("Yes") : QStringLiteral("No");
            } else if (v == QLatin1String("DATE") && !s.text.isEmpty()) {
                // The locale's format is tried first, then ISO. Either way a time part is dropped;
                // a text that neither can read stays as it is, for Validate to report.
                if (auto when = TryLocaleStrToDateTime(s.text.trimmed(), d.formatSettings, d.now()))
                    s.text = d.formatSettings.formatDateTime(d.formatSettings.shortDateFormat, *when);
                else if (auto iso = QDateTime::fromString(s.text.trimmed(), Qt::ISODate); iso.isValid())
                    s.text = d.formatSettings.formatDateTime(d.formatSettings.shortDateFormat, iso);
            }
        } catch (const std::exception &e) {
            d.prompter->error(kError, QStringLiteral("Error: %1\r\n%2").arg(s.fieldName, QString::fromUtf8(e.what())));
        }
    }
}

data::IInterfacePtr TInqTab_SystemViewModel::inqData()
{
    // The record is made only when first needed, so a page without a record and without edits
    // leaves Save nothing to store. With no inquiry at hand it starts with inquiry id 0, which
    // Save corrects.
    if (!m_inqData) {
        m_inqData = data::NewObject(QStringLiteral("InqData"));
        auto inquiry = data::Supports<data::IINQUIRY>(m_inquiry);
        data::As<data::IINQDATA>(m_inqData)->INQUIRY_ID().SetAsInteger(inquiry ? inquiry->INQUIRY_ID().AsInteger() : 0);
    }
    return m_inqData;
}

void TInqTab_SystemViewModel::Edit(int position, const QString &text)
{
    if (position < 1 || position > 14)
        return;
    Slot &s = m_slots[position - 1];
    if (!s.visible || !s.editable)
        return;
    // The text is kept before anything is written, so Validate sees what was typed even when no
    // contact is set. No check is made here.
    s.text = text;
    if (s.inquiryField) {
        auto record = data::As<data::IMetaData>(inqData());
        data::AssignFieldText(text, inqDataField(*record, s.fieldName));
        return;
    }
    if (m_contactId.isEmpty())
        return;
    QString value = text;
    const QString module = m_services.links->CMLinkName();
    // These two link modules are given "True" or "False" in place of the words shown. "Yes" is
    // sent as "True" and any other text, blank included, as "False"; the slot itself keeps the
    // typed text.
    if (s.validator.compare(QLatin1String("YESNO"), Qt::CaseInsensitive) == 0
        && (module.compare(QLatin1String("KvActNetLink"), Qt::CaseInsensitive) == 0
            || module.compare(QLatin1String("KvActV2Link"), Qt::CaseInsensitive) == 0))
        value = text.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0 ? QStringLiteral("True") : QStringLiteral("False");
    m_services.links->PutContactField(m_contactId, m_altContactId, s.tableName + QLatin1Char('.') + s.fieldName, value);
}

void TInqTab_SystemViewModel::Save()
{
    if (!m_inqData)
        return;
    auto inquiry = data::Supports<data::IINQUIRY>(m_inquiry);
    auto record = data::As<data::IINQDATA>(m_inqData);
    // The record may have been made before the inquiry had its present id, so the ids are matched
    // before storing; otherwise the record would belong to another id.
    if (inquiry && record->INQUIRY_ID().AsInteger() != inquiry->INQUIRY_ID().AsInteger())
        record->INQUIRY_ID().SetAsInteger(inquiry->INQUIRY_ID().AsInteger());
    data::SaveObject(QStringLiteral("InqData"), m_inqData);
}

bool TInqTab_SystemViewModel::Validate()
{
    m_validationMessage.clear();
    m_validationPosition = 0;
    const DialogServices d = m_services.dialog();
    // Stops at the first failure in position order and stores the position counted from 1, so 0
    // means none. Visible fields with a validator are checked even if they are not editable.
    for (int i = 0; i < 14; ++i) {
        const Slot &s = m_slots[i];
        if (!s.visible || s.validator.isEmpty())
            continue;
        const QString message = SystemViewValidationMessage(s.validator, s.caption, s.text, d.formatSettings, d.now());
        if (!message.isEmpty()) {
            m_validationMessage = message;
            m_validationPosition = i + 1;
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- user fields

UserFieldsModel::UserFieldsModel(TabServices services) : m_services(std::move(services)) {}

void UserFieldsModel::SetInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry)
{
    m_inquiry = inquiry;
    auto &settings = m_services.dialog().mainData->Settings();
    // The inquiry is dereferenced here without a test, so callers must pass one. The order of this
    // list must match the one in Apply, since both are indexed by field number.
    data::TPDField *columns[] = {&inquiry->CONUSRFLD1(), &inquiry->CONUSRFLD2(), &inquiry->CONUSRFLD3(), &inquiry->CONUSRFLD4(),
                                 &inquiry->CONUSRFLD5(), &inquiry->CONUSRFLD6(), &inquiry->CONUSRFLD7()};
    for (int i = 0; i < 7; ++i) {
        Field &f = fields[i];
        // Index 0 reads User1Prompt and falls back to "User Field 1". Whether the field is visible
        // depends on the contact link instead: its MAP_conUsrFld1 setting must not be empty.
        f.label = settings.GetSettingDef(QStringLiteral("PROMPTS"), QStringLiteral("User%1Prompt").arg(i + 1),
                                         QStringLiteral("User Field %1").arg(i + 1));
        f.text = columns[i]->AsString();
        m_loaded[i] = f.text;
        f.visible = !m_services.links->GetSettingDef(QStringLiteral("MAP_conUsrFld%1").arg(i + 1), QString()).isEmpty();
    }
}

// Assigns only the texts that differ from the loaded ones and returns whether there were any.
// Nothing is stored in the database here; that is left to the caller.
bool UserFieldsModel::Apply()
{
    if (m_readOnly || !m_inquiry)
        return false;
    data::TPDField *columns[] = {&m_inquiry->CONUSRFLD1(), &m_inquiry->CONUSRFLD2(), &m_inquiry->CONUSRFLD3(), &m_inquiry->CONUSRFLD4(),
                                 &m_inquiry->CONUSRFLD5(), &m_inquiry->CONUSRFLD6(), &m_inquiry->CONUSRFLD7()};
    bool changed = false;
    for (int i = 0; i < 7; ++i) {
        if (fields[i].text == m_loaded[i])
            continue;
        data::AssignFieldText(fields[i].text, *columns[i]);
        // Updated after the assignment, so a second Apply without new typing returns false, and a
        // field whose assignment throws still counts as changed.
        m_loaded[i] = fields[i].text;
        changed = true;
    }
    return changed;
}

} // namespace kv::inquiry
