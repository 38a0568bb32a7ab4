/*
 * Holds the state of one fill-in window and turns it into a page and a stored submission. Each
 * opening sets the mode, keys, contact id and dates, then ends in open(), which fetches the form's
 * name. pageHtml() builds the page from that state, and Submit() puts the same keys into the
 * posted values before saving. An opening has to come first, since until then the keys are 0.
 */
#include "intakefill.h"

#include "intakehtml.h"

#include <framework/framework.h>
#include <maindata/globaldata.h>
#include <tables/kelvarodminterfaces.h>

#include <core/exception.h>

namespace kv::intake {

IntakeFormEditorModel::IntakeFormEditorModel(IntakeServices services) : m_services(std::move(services)) {}

// A form that can't be loaded raises nothing here: the name stays empty and the panel reads Intake
// Form: "".
void IntakeFormEditorModel::open(int intakeFormId)
{
    m_intakeFormId = intakeFormId;
    auto form = data::Supports<data::IINTAKEFORMS>(data::LoadObject(QStringLiteral("IntakeForms"), intakeFormId));
    m_formName = form ? form->FORMNAME().AsString() : QString();
    m_namePanel = QStringLiteral("Intake Form: \"%1\"").arg(m_formName);
}

void IntakeFormEditorModel::OpenNewForm(int inquiryId, int intakeFormId, const QString &contactId)
{
    m_preview = false;
    m_inquiryId = inquiryId;
    // 0 stands for a filled-in form with no stored record yet; Submit() replaces it with the key
    // the save returns.
    m_inquiryIntakeFormId = 0;
    m_contactId = contactId;
    m_contactIdField = HexEncodeText(contactId);
    m_created = m_modified = m_services.shortDate(m_services.now());
    open(intakeFormId);
}

void IntakeFormEditorModel::OpenFilledForm(int inquiryId, int intakeFormId, int inquiryIntakeFormId, const QString &contactId)
{
    m_preview = false;
    auto filled = data::Supports<data::IINQUIRYINTAKEFORMS>(data::LoadObject(QStringLiteral("InquiryIntakeForms"), inquiryIntakeFormId));
    // Raised before the keys, contact and dates are assigned, so they keep their earlier values;
    // only m_preview has changed by then.
    if (!filled)
        throw kv::Exception(QStringLiteral("Unable to load an intake form with a primary key of \"%1\"").arg(inquiryIntakeFormId));
    intakeAssert(!data::isNullOrUnassigned(filled->ADDED_DATE().Value()),
                 QStringLiteral("InquiryIntakeForm.ADDED_DATE.Value does not have a valid date/time"));
    intakeAssert(!data::isNullOrUnassigned(filled->MODIFIED_DATE().Value()),
                 QStringLiteral("InquiryIntakeForm.MODIFIED_DATE.Value does not have a valid date/time"));
    m_inquiryId = inquiryId;
    m_inquiryIntakeFormId = inquiryIntakeFormId;
    m_contactId = contactId;
    m_contactIdField = HexEncodeText(contactId);
    m_created = m_services.shortDate(data::fromTDateTime(filled->ADDED_DATE().AsDateTime()));
    m_modified = m_services.shortDate(data::fromTDateTime(filled->MODIFIED_DATE().AsDateTime()));
    open(intakeFormId);
}

void IntakeFormEditorModel::OpenPreview(int intakeFormId)
{
    // Everything tied to an inquiry is reset, so a model used before for a real form carries none
    // of it into the preview.
    m_preview = true;
    m_inquiryIntakeFormId = 0;
    m_inquiryId = 0;
    m_contactId.clear();
    m_contactIdField.clear();
    m_created.clear();
    m_modified.clear();
    open(intakeFormId);
}

QString IntakeFormEditorModel::pageHtml() const
{
    auto &settings = m_services.mainData->Settings();
    settings.LoadSettings(QStringLiteral("INTAKEFORMS"));
    const QString color = settings.GetSetting(QStringLiteral("INTAKEFORMS"), QStringLiteral("DefColor"));
    QString table;
    {
        // The inner block ends the hourglass once the table is built, before the page is wrapped
        // around it.
        IntakeHourglass hourglass(m_services);
        table = BuildIntakeFormHtml(m_services, action(), m_contactIdField, m_contactId, m_intakeFormId, m_inquiryIntakeFormId,
                                    m_inquiryId, false);
    }
    return IntakePageHtml(color, table);
}

IntakeFormEditorModel::SubmitResult IntakeFormEditorModel::Submit(QStringList values)
{
    if (m_preview)
        return SubmitResult::Preview;
    IntakeHourglass hourglass(m_services);
    // The page carries the contact id hex encoded, so it is decoded before saving; a post without
    // the field skips this.
    if (hasPostName(values, QStringLiteral("contactid")))
        setPostValue(values, QStringLiteral("contactid"), HexDecodeText(postValue(values, QStringLiteral("contactid"))));
    setPostValue(values, QStringLiteral("intakeform_id"), QString::number(m_intakeFormId));
    setPostValue(values, QStringLiteral("inquiryintakeform_id"), QString::number(m_inquiryIntakeFormId));
    setPostValue(values, QStringLiteral("inquiry_id"), QString::number(m_inquiryId));
    // Keeping the returned key matters for a new form: the first submission sends 0, the next
    // sends the stored key. If the save throws, the old key stays and a retry sends it again.
    m_inquiryIntakeFormId = SaveIntakeFormPost(m_services, values);
    return SubmitResult::Stored;
}

} // namespace kv::intake
