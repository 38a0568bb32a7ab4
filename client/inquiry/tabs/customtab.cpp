/*
 * Builds a tab from an XML layout, fills its controls and writes the edits back. ParseCustomTab
 * turns the elements into plain descriptions; SetLayout makes a control of each and loads its text
 * from the inquiry data, the UserInqFields row or the contact manager, depending on the prefix of
 * the field name. The data sources must therefore be set before SetLayout. Edits come in through
 * SetText, Validate checks them and Save writes those that differ from the loaded text; Save does
 * not call Validate itself.
 */
#include "customtab.h"

#include "userinqfields.h"

#include <rules/frameworkevents.h>
#include <linkclient/cmlinks.h>
#include <maindata/globaldata.h>
#include <tables/kelvarodminterfaces.h>

#include <core/exception.h>
#include <foundation/booltext.h>
#include <foundation/dateconvert.h>
#include <foundation/notestamp.h>
#include <framework/fieldassign.h>
#include <framework/framework.h>
#include <picklist/listeditcontroller.h>
#include <picklist/picklistdata.h>
#include <prompter/prompter.h>

namespace kv::inquiry {

namespace {

const QString kError = QStringLiteral("Error");

QString attr(const QDomElement &e, const char *name) { return e.attribute(QLatin1String(name)); }

} // namespace

// Controls come out in document order. Comments, text nodes and unknown tags are skipped and take
// no index. Tag names match in any case, attribute names only in lower case.
std::vector<CustomControl> ParseCustomTab(const QDomElement &element)
{
    std::vector<CustomControl> controls;
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement e = node.toElement();
        if (e.isNull())
            continue;
        const QString tag = e.tagName().toLower();
        CustomControl c;
        if (tag == QLatin1String("label"))
            c.kind = CustomKind::Label;
        else if (tag == QLatin1String("edit"))
            c.kind = CustomKind::Edit;
        else if (tag == QLatin1String("memo"))
            c.kind = CustomKind::Memo;
        else if (tag == QLatin1String("picklist"))
            c.kind = CustomKind::PickList;
        else if (tag == QLatin1String("button"))
            c.kind = CustomKind::Button;
        else
            continue;
        // Position: top, left, height, width in that order; a value that is
        // no whole number keeps its default, a missing one stops the placing.
        int top = 10, left = 10, height = 21, width = 100;
        int *targets[] = {&top, &left, &height, &width};
        const char *names[] = {"top", "left", "height", "width"};
        for (int i = 0; i < 4; ++i) {
            // The first missing attribute ends the loop, so later ones are not read even if
            // present. Without left, only top is taken from the layout, and left, height and width
            // stay at 10, 21 and 100.
            if (!e.hasAttribute(QLatin1String(names[i]))) {
                c.positionError = true;
                break;
            }
            bool ok = false;
            const int v = attr(e, names[i]).trimmed().toInt(&ok);
            if (ok)
                *targets[i] = v;
        }
        // The rectangle takes left before top, the reverse of the reading order above. Negative
        // sizes become 0.
        c.geometry = QRect(left, top, qMax(0, width), qMax(0, height));
        c.caption = attr(e, "caption");
        c.fieldName = attr(e, "fieldname");
        const qsizetype dot = c.fieldName.indexOf(QLatin1Char('.'));
        const QString source = dot < 0 ? QString() : c.fieldName.left(dot).trimmed().toLower();
        // Only these two prefixes are split off: Inquiry.Status gives the source inquiry and the
        // field Status. Any other name, with or without a dot, keeps an empty source, which
        // loadValue and saveValue take to mean the contact manager.
        if (source == QLatin1String("inquiry") || source == QLatin1String("userinqfields")) {
            c.source = source;
            c.field = c.fieldName.mid(dot + 1).trimmed();
        } else {
            c.field = c.fieldName;
        }
        c.listName = attr(e, "listname");
        c.validator = attr(e, "validator").trimmed().toLower();
        // Only the text -1 makes a field editable; 1, true or a missing attribute leaves it
        // read-only.
        c.canEdit = attr(e, "canedit").trimmed() == QLatin1String("-1");
        c.buttonType = attr(e, "type").trimmed().toLower();
        c.notepad = attr(e, "notepad");
        c.fileName = attr(e, "filename");
        c.params = attr(e, "params");
        controls.push_back(c);
    }
    return controls;
}

// Returns an empty text for valid input, and also for a validator it does not know. An empty entry
// passes the date, time and yes/no checks, but it is no valid floating point value.
QString CustomValidationMessage(const QString &validator, const QString &text, const FormatSettings &fs, const QDateTime &now)
{
    const QString t = text.trimmed();
    const QDate zero = DateSystemDayZero();
    if (validator == QLatin1String("date")) {
        if (t.isEmpty())
            return {};
        const auto d = TryLocaleStrToDate(t, fs, now);
        // Day zero counts as no date, so a text that parses to 30 December 1899 is refused like
        // one that does not parse.
        return d && *d != zero ? QString() : QStringLiteral("Invalid Date");
    }
    if (validator == QLatin1String("datetime")) {
        if (t.isEmpty())
            return {};
        const auto d = TryLocaleStrToDateTime(t, fs, now);
        return d && *d != zero.startOfDay() ? QString() : QStringLiteral("Invalid Date/Time");
    }
    if (validator == QLatin1String("time")) {
        if (t.isEmpty())
            return {};
        const auto d = TryLocaleStrToDateTime(t, fs, now);
        // A time without a date falls on day zero, so the day test refuses texts that carry a
        // date. 14:30 passes, 00:00 does not.
        return d && d->date() == zero && d->time() != QTime(0, 0) ? QString() : QStringLiteral("Invalid Time");
    }
    if (validator == QLatin1String("integer")) {
        // The parser gets the text untrimmed and reports failure by throwing, which is turned into
        // a message here.
        try {
            (void)StrToIntStrict(text);
            return {};
        } catch (const std::exception &) {
            return QStringLiteral("Invalid Integer Value");
        }
    }
    if (validator == QLatin1String("float")) {
        bool ok = false;
        QString n = t;
        if (!fs.decimalSeparator.isNull() && fs.decimalSeparator != QLatin1Char('.'))
            n.replace(fs.decimalSeparator, QLatin1Char('.'));
        (void)n.toDouble(&ok);
        return ok ? QString() : QStringLiteral("Invalid Floating Point Value");
    }
    if (validator == QLatin1String("yesno")) {
        if (t.isEmpty() || t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0
            || t.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
            return {};
        return QStringLiteral("Invalid Yes/No Field");
    }
    if (validator == QLatin1String("boolean"))
        return TryStrToBool(t) ? QString() : QStringLiteral("Invalid True/False Field");
    return {};
}

// Brings stored values into one spelling per validator. What is not recognised as yes or true, an
// empty text included, is shown as No or False.
QString CustomDisplayText(const QString &validator, const QString &text)
{
    if (validator == QLatin1String("yesno")) {
        const QString t = text.trimmed();
        const bool yes = TryStrToBool(t).value_or(false) || t.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0
                         || t.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
        return yes ? QStringLiteral("Yes") : QStringLiteral("No");
    }
    if (validator == QLatin1String("boolean"))
        return StrToBoolDef(text.trimmed(), false) ? QStringLiteral("True") : QStringLiteral("False");
    return text;
}

TInqTab_CustomModel::TInqTab_CustomModel(TabServices services) : m_services(std::move(services))
{
    // These two services are used later without further tests, so they are required here. The
    // launcher and askNote are optional and are tested where they are used.
    if (!m_services.dialog || !m_services.links)
        throw EFrameworkAssertion(QStringLiteral("The custom tab needs the dialog services and the link client."));
    m_dialog = m_services.dialog();
    m_pickLists = std::make_unique<picklist::PickListStore>(m_dialog.mainData->Connection());
}

TInqTab_CustomModel::~TInqTab_CustomModel() = default;

prompt::Prompter &TInqTab_CustomModel::prompter() const { return *m_dialog.prompter; }

void TInqTab_CustomModel::SetInquiry(const data::IInterfacePtr &inquiry) { m_inquiry = inquiry; }

void TInqTab_CustomModel::SetLayout(const QDomElement &element)
{
    // Tested before anything is cleared, so a null element leaves the present controls in place.
    if (element.isNull())
        throw Exception(QStringLiteral("Value passed as an XML interface was not an XML interface."));
    m_controls.clear();
    m_buildErrors.clear();
    auto user = m_dialog.mainData->CurrentUser();
    const bool supervisor = user && user->SUPERVISOR().AsBoolean();
    for (const CustomControl &layout : ParseCustomTab(element)) {
        Control c;
        c.layout = layout;
        // A position error is reported and recorded, but the control is still created with the
        // values read so far.
        if (layout.positionError) {
            m_buildErrors << QStringLiteral("Error setting control position.");
            prompter().error(kError, QStringLiteral("Error setting control position."));
        }
        switch (layout.kind) {
        case CustomKind::Edit:
        case CustomKind::Memo:
            // Has to be set before loadValue, which makes the control read-only when its value
            // cannot be read; the other order would undo that.
            c.readOnly = !(layout.canEdit && !m_readOnly);
            c.text = loadValue(c);
            break;
        case CustomKind::PickList: {
            // The canedit attribute has no effect on pick lists; only the tab's own read-only
            // state counts here.
            c.readOnly = m_readOnly;
            c.list = std::make_unique<picklist::ListEditController>(*m_pickLists, prompter());
            const qsizetype dot = layout.listName.indexOf(QLatin1Char('.'));
            // A list name of BUGS.STATUS gives table BUGS and field STATUS. Without a dot the
            // whole name is the table and the field is empty.
            c.list->setListTable(dot < 0 ? layout.listName : layout.listName.left(dot));
            c.list->setListField(dot < 0 ? QString() : layout.listName.mid(dot + 1));
            int permissions = 0;
            // A supervisor gets every right listed here, including the options. For others, one
            // user right covers both editing and deleting and another covers adding; without a
            // current user no right is given.
            if (supervisor)
                permissions = picklist::PermAdd | picklist::PermEdit | picklist::PermDelete | picklist::PermOptions;
            else {
                if (user && user->SEC_EDIT_LIST().AsBoolean())
                    permissions |= picklist::PermEdit | picklist::PermDelete;
                if (user && user->SEC_ADD_LISTITEM().AsBoolean())
                    permissions |= picklist::PermAdd;
            }
            c.list->setPermissions(permissions);
            c.text = loadValue(c);
            break;
        }
        default:
            break;
        }
        // Taken after the text has been brought into display form, so a stored True shown as Yes
        // does not look like an edit to Save.
        c.loaded = c.text;
        m_controls.push_back(std::move(c));
    }
}

// Every failure inside, whether a missing record, an unknown field or a failed query, ends in the
// one handler below, so one bad field does not stop SetLayout from building the rest.
QString TInqTab_CustomModel::loadValue(Control &control)
{
    const CustomControl &l = control.layout;
    QString text;
    try {
        if (l.source == QLatin1String("inquiry")) {
            auto record = data::Supports<data::IMetaData>(m_inqData);
            if (!record)
                throw Exception(QStringLiteral("INQDATA does not support the required IMetaData interface."));
            const int index = record->IndexOfField(l.field);
            if (index < 0)
                throw Exception(QStringLiteral("Unable to locate the %1 field in the InqData table").arg(l.field));
            text = record->FieldByIndex(index).AsString();
        } else if (l.source == QLatin1String("userinqfields")) {
            auto inquiry = data::Supports<data::IINQUIRY>(m_inquiry);
            auto row = ReadUserInqFields(*m_dialog.mainData->Connection(), inquiry ? inquiry->INQUIRY_ID().AsInteger() : 0);
            if (!row)
                throw Exception(row.error());
            // An empty column name means the table has no such field. This is tested before the
            // row, so a wrong name is reported even for an inquiry without a row.
            if (row->column(l.field).isEmpty())
                throw Exception(QStringLiteral("Unable to locate the %1 field in the UserInqFields table").arg(l.field));
            // No row yet is no error: the control stays editable. Returning here passes by
            // CustomDisplayText, so a yes/no field starts empty and not as No.
            if (!row->key)
                return QString();
            const QVariant v = row->value(l.field);
            text = v.typeId() == QMetaType::Bool ? (v.toBool() ? QStringLiteral("True") : QStringLiteral("False")) : v.toString();
        } else {
            text = m_services.links->GetMappedField(m_contactId, m_altContactId, l.fieldName);
        }
    } catch (const std::exception &e) {
        // A field the source cannot serve stays empty and is never written.
        control.readOnly = true;
        // The mark matches none of the known sources. Without it, saveValue would have only the
        // read-only flag in Save to keep it from this field.
        control.layout.source = QStringLiteral("-");
        prompter().error(kError, QStringLiteral("Error: %1\r\n%2").arg(l.fieldName, QString::fromUtf8(e.what())));
        return QString();
    }
    return CustomDisplayText(l.validator, text);
}

// A wrong index or a read-only control is ignored without a message.
void TInqTab_CustomModel::SetText(int index, const QString &text)
{
    if (index >= 0 && index < int(m_controls.size()) && !m_controls[index].readOnly)
        m_controls[index].text = text;
}

QString TInqTab_CustomModel::Text(int index) const
{
    return index >= 0 && index < int(m_controls.size()) ? m_controls[index].text : QString();
}

// Stops at the first invalid control in layout order and keeps its message and index. Both are
// reset at the start, so after a success the index is -1.
bool TInqTab_CustomModel::Validate()
{
    m_validationMessage.clear();
    m_validationControl = -1;
    for (int i = 0; i < int(m_controls.size()); ++i) {
        const Control &c = m_controls[i];
        QString message;
        if (c.layout.kind == CustomKind::PickList && c.list) {
            auto valid = c.list->isValid(c.text);
            // A list that does not exist (yet) restricts nothing.
            if (valid.ok() && !*valid)
                message = QStringLiteral("Invalid field entry");
        } else if (c.layout.kind == CustomKind::Edit || c.layout.kind == CustomKind::Memo) {
            message = CustomValidationMessage(c.layout.validator, c.text, m_dialog.formatSettings, m_dialog.now());
        }
        if (!message.isEmpty()) {
            m_validationMessage = message;
            m_validationControl = i;
            return false;
        }
    }
    return true;
}

void TInqTab_CustomModel::Save()
{
    if (m_readOnly)
        return;
    for (const Control &c : m_controls) {
        if (c.readOnly || !(c.layout.kind == CustomKind::Edit || c.layout.kind == CustomKind::Memo || c.layout.kind == CustomKind::PickList))
            continue;
        // What the user left as it was is not written: another workstation's
        // change to that field stays.
        if (c.text == c.loaded)
            continue;
        saveValue(c);
    }
}

void TInqTab_CustomModel::saveValue(const Control &control)
{
    const CustomControl &l = control.layout;
    const QString trimmed = control.text.trimmed();
    if (l.source == QLatin1String("-"))
        return;
    if (l.source == QLatin1String("inquiry")) {
        auto record = data::Supports<data::IMetaData>(m_inqData);
        if (!record)
            throw Exception(QStringLiteral("INQDATA does not support the required IMetaData interface."));
        const int index = record->IndexOfField(l.field);
        // Returns quietly, since loadValue has already reported an unknown field and closed its
        // control.
        if (index < 0)
            return;
        auto &field = record->FieldByIndex(index);
        // A text of blanks only counts as empty. Otherwise the text is compared and stored
        // untrimmed, so blanks around a real entry are kept.
        if (field.AsString() == (trimmed.isEmpty() ? QString() : control.text))
            return; // unchanged: the record stays as loaded
        data::AssignFieldText(trimmed.isEmpty() ? QString() : control.text, field);
        return;
    }
    if (l.source == QLatin1String("userinqfields")) {
        auto inquiry = data::Supports<data::IINQUIRY>(m_inquiry);
        const int id = inquiry ? inquiry->INQUIRY_ID().AsInteger() : 0;
        // The row is read again to learn what type the field holds. An emptied control leaves the
        // value as an invalid QVariant.
        auto row = ReadUserInqFields(*m_dialog.mainData->Connection(), id);
        if (!row)
            throw Exception(row.error());
        QVariant value;
        if (!trimmed.isEmpty()) {
            value = control.text;
            // Only an existing row can show that the field is boolean; then the text must convert
            // or the save fails. Without a row the text is passed on as entered.
            if (row->key && row->value(l.field).typeId() == QMetaType::Bool) {
                const auto b = TryStrToBool(trimmed);
                if (!b)
                    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(trimmed));
                value = *b;
            }
        }
        if (auto written = WriteUserInqFields(*m_dialog.mainData->Connection(), id, {{l.field, value}}); !written)
            throw Exception(written.error());
        return;
    }
    // The contact manager keeps its value when the field was emptied.
    if (!trimmed.isEmpty())
        m_services.links->PutContactField(m_contactId, m_altContactId, l.fieldName, control.text);
}

// True means the action was carried out. A wrong index, a control that is no button, a cancelled
// note and a failed start all give false. Any type other than addnote starts a program.
bool TInqTab_CustomModel::Click(int index)
{
    if (index < 0 || index >= int(m_controls.size()) || m_controls[index].layout.kind != CustomKind::Button)
        return false;
    const Control &button = m_controls[index];
    return button.layout.buttonType == QLatin1String("addnote") ? addNote(button) : launch(button);
}

bool TInqTab_CustomModel::addNote(const Control &button)
{
    Control *memo = nullptr;
    // The button names its memo by the full field name, in any letter case. If several memos show
    // that field, the first in the layout gets the note.
    for (Control &c : m_controls)
        if (c.layout.kind == CustomKind::Memo && c.layout.fieldName.compare(button.layout.notepad, Qt::CaseInsensitive) == 0) {
            memo = &c;
            break;
        }
    if (!memo) {
        prompter().error(kError, QStringLiteral("Unable to add text to notepad.  \r\nSpecified memo control was not found."));
        return false;
    }
    if (!m_services.askNote || m_readOnly)
        return false;
    NoteRequest request;
    request.caption = QStringLiteral("Edit Notes");
    // The new stamp goes above the existing notes, and the whole text is offered for editing.
    request.text = GetNoteStamp(m_dialog.mainData->User().operId(), m_dialog.now(), m_dialog.formatSettings) + QStringLiteral("\r\n")
                   + memo->text;
    const auto result = m_services.askNote(request);
    if (!result)
        return false;
    // The returned text replaces the memo's text in the model only; it reaches the data source
    // with the next Save.
    memo->text = result->text;
    return true;
}

bool TInqTab_CustomModel::launch(const Control &button)
{
    // Runs before any launch value is read, so that the values are fetched after the save. A
    // read-only tab has nothing to save.
    if (m_quickSave && !m_readOnly)
        m_quickSave->QuickSave();
    auto inquiry = data::Supports<data::IMetaData>(m_inquiry);
    auto conInquiry = data::Supports<data::IINQUIRY>(m_inquiry);
    LaunchValues values;
    // The function holds its own reference to the record. An unknown column, or having no inquiry
    // at all, raises an error instead of yielding an empty value.
    values.inquiryColumn = [inquiry](const QString &column) {
        if (!inquiry || inquiry->IndexOfField(column) < 0)
            throw Exception(QStringLiteral("Unsupported field %1").arg(column));
        return inquiry->FieldByName(column).AsString();
    };
    // The contact ids of the inquiry take precedence; the tab's own ids serve only when there is
    // no inquiry.
    values.contactField = [this, conInquiry](const QString &field) {
        return m_services.links->GetContactField(conInquiry ? conInquiry->ConID().AsString() : m_contactId,
                                                 conInquiry ? conInquiry->CONALTID().AsString() : m_altContactId, field);
    };
    if (!m_services.launcher) {
        prompter().error(kError, launchStartErrorText(QStringLiteral("No program can be started here.")));
        return false;
    }
    // A failed start comes back as an error text in the result, which is shown to the user before
    // false is returned.
    auto started = StartLaunchItem(*m_services.launcher, button.layout.fileName, button.layout.params, values);
    if (!started) {
        prompter().error(kError, started.error());
        return false;
    }
    return true;
}

} // namespace kv::inquiry
