/*
 * Builds an intake form as HTML and stores what the page sends back. BuildIntakeFormHtml walks the
 * form's question rows in QuestionOrder and lets the helpers turn each into a question with its
 * answer control or into a formatting row. The controls are named after the row key, and
 * SaveIntakeFormPost finds the posted values again by those same names. In between,
 * ParseIntakeQuery turns the query into "name=value" texts, which postValue, hasPostName and
 * setPostValue read and change. No state is kept between calls: records come from the data layer,
 * while user, time and contact fields come from IntakeServices.
 */
#include "intakehtml.h"

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <core/exception.h>

#include <QUrl>

namespace kv::intake {

using data::As;
using data::Supports;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString num(int value)
{
    return QString::number(value);
}

// Lines of a pick list: CR LF (or a lone LF or CR) between them; a text
// ending with a line break has no empty last line, blank lines in between
// stay as empty items.
QStringList pickLines(const QString &text)
{
    if (text.isEmpty())
        return {};
    QString t = text;
    // CR LF has to be folded before the lone CR. The other way round, each CR LF would turn into
    // two line feeds and put an empty item after every line. "Red\r\nBlue\r\n" becomes
    // "Red\nBlue\n", is split into "Red", "Blue" and "", and loses the last one below.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    // At most one trailing empty line is dropped, so "A\n\n" keeps "A" and one blank item. The
    // size check leaves a list of one entry alone.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The classic defaults of the Windows system colours (COLOR_*), as RGB.
unsigned systemColor(int index)
{
    static const unsigned table[] = {
        0xC8C8C8, // scrollbar
        0x000000, // background
        0x99B4D1, // active caption
        0xBFCDDB, // inactive caption
        0xF0F0F0, // menu
        0xFFFFFF, // window
        0x646464, // window frame
        0x000000, // menu text
        0x000000, // window text
        0x000000, // caption text
        0xB4B4B4, // active border
        0xF4F7FC, // inactive border
        0xABABAB, // app workspace
        0x0078D7, // highlight
        0xFFFFFF, // highlight text
        0xF0F0F0, // button face
        0xA0A0A0, // button shadow
        0x6D6D6D, // grey text
        0x000000, // button text
        0x000000, // inactive caption text
        0xFFFFFF, // button highlight
        0x696969, // 3D dark shadow
        0xE3E3E3, // 3D light
        0x000000, // info text
        0xFFFFE1, // info background
        0xB5B5B5, // (unused)
        0x0066CC, // hot light
        0xB9D1EA, // gradient active caption
        0xD7E4F2, // gradient inactive caption
        0x3399FF, // menu highlight
        0xF0F0F0, // menu bar
    };
    // The index comes from the low byte of a stored colour and can be as high as 255, well past
    // the table's end. Such an index gives black.
    if (index < 0 || index >= int(sizeof(table) / sizeof(table[0])))
        return 0;
    return table[index];
}

// Returns the whole style attribute, closing quote included, ready to stand inside a tag. A bold
// 12 point row in black gives style="font-size:12pt; color:#000000; font-weight:bold;". The
// underline part has no semicolon, so a further property would have to be added before it or bring
// its own separator.
QString styleOf(const std::shared_ptr<data::IINTAKEFORMQUESTIONS> &row)
{
    QString s = QStringLiteral("style=\"font-size:") + num(row->FONTSIZE().AsInteger()) + QStringLiteral("pt; color:") +
                htmlColor(row->FONTCOLOR().Value()) + QStringLiteral(";");
    if (row->FONTSTYLEBOLD().AsBoolean())
        s += QStringLiteral(" font-weight:bold;");
    if (row->FONTSTYLEITALIC().AsBoolean())
        s += QStringLiteral(" font-style:italic;");
    if (row->FONTSTYLEUNDERLINE().AsBoolean())
        s += QStringLiteral(" text-decoration:underline");
    return s + QStringLiteral("\"");
}

// Turns a row without a question into table cells: a positive format id is the key of a stored
// header whose caption is shown, and the two negative constants are a rule and a small gap. The
// cells span four columns in total, matching the layout of questionText. Zero means no format and
// fails the assertion at the end, so the caller filters it out first.
QString formattingText(const std::shared_ptr<data::IINTAKEFORMQUESTIONS> &row)
{
    const int format = row->INTAKEFORMFORMAT_ID().AsInteger();
    if (format > 0) {
        auto header = Supports<data::IINTAKEFORMFORMAT>(data::LoadObject(QStringLiteral("IntakeFormFormat"), format));
        intakeAssert(header != nullptr, QStringLiteral("Format does not support IIntakeFormFormat"));
        return QStringLiteral("<td colspan=2 ") + styleOf(row) + QStringLiteral(">") + htmlEscape(header->CAPTION().AsString()) +
               QStringLiteral("</td>") + kCrLf + QStringLiteral("<td colspan=2>&nbsp</td>") + kCrLf;
    }
    if (format == kLineFormat)
        return QStringLiteral("<td colspan=4><hr></td>\r\n");
    if (format == kBlankLineFormat)
        return QStringLiteral("<td colspan=4><span style=\"font: Arial; font-size: 4pt;\">&nbsp</td>\r\n");
    intakeAssert(false, QStringLiteral("Bad value for IntakeQuestion.INTAKEFORMFORMAT_ID.AsInteger"));
    return {};
}

// present tells a missing answer from an empty one: a stored answer with an empty text has present
// set and an empty value.
struct Answer {
    bool present = false;
    QString value;
};

// Finds the text that a question's control starts with. Once there is a filled-in form, only its
// stored answer counts, and a question without one stays empty instead of falling back to a
// default. For a new form, text and notepad questions take a contact field or the fixed default,
// while check boxes and pick lists start with no answer.
Answer answerOf(const IntakeServices &services, const std::shared_ptr<data::IINQUIRYINTAKEFORMS> &filled,
                const std::shared_ptr<data::IINTAKEFORMQUESTIONS> &row, const std::shared_ptr<data::IINTAKEQUESTIONS> &question,
                const QString &contactId)
{
    Answer a;
    const int type = question->ANSWERTYPE().AsInteger();
    if (filled) {
        // This is the same filter and order as in SaveIntakeFormPost, so the answer shown is the
        // record that the next submission overwrites. Keep the two in step.
        const auto found = data::SelectObjects(
            QStringLiteral("IntakeAnswers"),
            QStringLiteral("InquiryIntakeForms_ID = ") + num(filled->INQUIRYINTAKEFORMS_ID().AsInteger()) +
                QStringLiteral(" AND IntakeFormQuestions_ID = ") + num(row->INTAKEFORMQUESTIONS_ID().AsInteger()),
            QStringLiteral("IntakeAnswer_ID"), 1);
        if (!found.empty()) {
            a.present = true;
            a.value = As<data::IINTAKEANSWERS>(found.front())->ANSWERVALUE().AsString();
        }
        return a;
    }
    if (type != atString && type != atNotepad)
        return a;
    a.present = true;
    const QString field = question->CMFIELDDEFAULT().AsString();
    // The contact field is used only when both a contact and a field name are known. It then wins
    // even if it comes back empty: DEFAULTVALUE is not a second choice for a blank contact field.
    if (!contactId.isEmpty() && !field.isEmpty())
        a.value = services.contactField ? services.contactField(contactId, QString(), field) : QString();
    else
        a.value = question->DEFAULTVALUE().AsString();
    return a;
}

// Builds the cells of one question in a four-column layout: two columns for the text, one for the
// required mark and one for the control. The control's name joins "intakequestion" and the key of
// the form's row, not of the question, so the same question can stand twice on a form and still
// get separate answers. Row key 37 gives "intakequestion37".
QString questionText(const IntakeServices &services, const std::shared_ptr<data::IINQUIRYINTAKEFORMS> &filled,
                     const std::shared_ptr<data::IINTAKEFORMQUESTIONS> &row, const std::shared_ptr<data::IINTAKEQUESTIONS> &question,
                     const QString &contactId)
{
    QStringList lines;
    lines << QStringLiteral("<tr valign=top>");
    const QString text = htmlEscape(question->QUESTION().AsString());
    // A question without a parent spans both text columns (65%). A child question gets an empty 5%
    // cell and a 60% cell instead, which indents it while the later columns stay aligned.
    if (row->PARENTQUESTION().AsInteger() < 1) {
        lines << QStringLiteral("<td width=65% colspan=2 ") + styleOf(row) + QStringLiteral(">") + text + QStringLiteral("</td>");
    } else {
        lines << QStringLiteral("<td width=5%>&nbsp;</td>");
        lines << QStringLiteral("<td width=60% ") + styleOf(row) + QStringLiteral(">") + text + QStringLiteral("</td>");
    }
    lines << (row->REQUIRED().AsBoolean() ? QStringLiteral("<td width=18>*</td>") : QStringLiteral("<td width=18>&nbsp;</td>"));
    lines << QStringLiteral("<td width=30%>");
    const QString name = QStringLiteral("intakequestion") + num(row->INTAKEFORMQUESTIONS_ID().AsInteger());
    const QString style = QStringLiteral("style=\"width:100%; Font: 9pt Arial;\"");
    const Answer answer = answerOf(services, filled, row, question, contactId);
    switch (question->ANSWERTYPE().AsInteger()) {
    case atString:
        lines << QStringLiteral("<input type=\"text\" name=\"") + name + QStringLiteral("\" ") + style + QStringLiteral(" value=\"") +
                     htmlEscape(answer.value) + QStringLiteral("\">");
        break;
    // The box has no value attribute, so a browser posts "on" when it is ticked and leaves the
    // name out when it is not. SaveIntakeFormPost relies on exactly these two cases. Adding a
    // value here would make its check box assertion fail.
    case atCheckbox:
        lines << QStringLiteral("<input type=\"checkbox\" name=\"") + name + QStringLiteral("\" ") + style + QStringLiteral(" ") +
                     (answer.present && answer.value == yesText() ? QStringLiteral("CHECKED") : QString()) + QStringLiteral(">");
        break;
    case atPickList: {
        QString select = QStringLiteral("<select name=\"") + name + QStringLiteral("\" ") + style + QStringLiteral(">");
        for (const QString &item : pickLines(question->ANSWERVALUES().AsString())) {
            // The comparison is exact, case and blanks included. If the stored answer is no longer
            // among the pick list's lines, no option is marked as selected, and a browser then
            // normally shows the first one.
            const bool selected = answer.present && filled && item == answer.value;
            select += kCrLf + QStringLiteral("<option ") + (selected ? QStringLiteral("selected") : QString()) +
                      QStringLiteral(" value=\"") + htmlEscape(item) + QStringLiteral("\">") + htmlEscape(item) +
                      QStringLiteral("</option>");
        }
        lines << select;
        lines << QStringLiteral("</select>");
        break;
    }
    case atNotepad:
        lines << QStringLiteral("<textarea rows=\"4\" name=\"") + name + QStringLiteral("\" ") + style + QStringLiteral(">") +
                     htmlEscape(answer.value) + QStringLiteral("</textarea>");
        break;
    default:
        break;
    }
    lines << QStringLiteral("</td>");
    return lines.join(kCrLf);
}

// Strict reading for ids that must be there: blanks around the number are accepted, but an empty
// text, other characters or a number outside the int range throw. The message quotes at most 40
// characters of the input, so a long value can't flood it.
int toInteger(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw kv::Exception(QStringLiteral("'%1' is not a valid integer value").arg(text.left(40)));
    return value;
}

} // namespace

QString yesText()
{
    return QStringLiteral("Yes");
}

QString noText()
{
    return QStringLiteral("No");
}

// Works character by character in a single pass, so the ampersands it writes are not escaped
// again. The text a<b & c becomes a&lt;b &amp; c. Escaping a text twice would show the entities to
// the user, so callers pass raw text and do it once.
QString htmlEscape(const QString &text)
{
    QString out;
    // Leaves room for an eighth more than the input. This is only an estimate that saves
    // reallocations; the string still grows when many characters need escaping.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

unsigned rgbOfWindowsColor(const QVariant &windowsColor)
{
    if (data::isNullOrUnassigned(windowsColor))
        return 0;
    // System colours have the top bit set and may be stored as negative numbers. Narrowing to 32
    // unsigned bits brings both forms together: -2147483633 becomes 0x8000000F, which is index 15,
    // button face, 0xF0F0F0.
    const quint32 value = quint32(windowsColor.toLongLong());
    if ((value & 0xFF000000u) == 0x80000000u)
        return systemColor(int(value & 0xFFu));
    // Windows keeps red in the lowest byte and HTML wants it in the highest, so the outer bytes
    // change places: 0x00D1B499 becomes 0x99B4D1. A top byte other than 0x80 is ignored.
    const unsigned r = value & 0xFF, g = (value >> 8) & 0xFF, b = (value >> 16) & 0xFF;
    return (r << 16) | (g << 8) | b;
}

QString htmlColor(const QVariant &windowsColor)
{
    // Padding to six digits matters for dark colours: 255 (0x0000FF) must come out as "#0000FF"
    // and not as "#FF".
    return QStringLiteral("#%1").arg(rgbOfWindowsColor(windowsColor), 6, 16, QLatin1Char('0')).toUpper();
}

// Puts the fragment together in order: hidden fields, one table row per form row, then the
// optional buttons. The hidden names are the ones SaveIntakeFormPost looks up, so a rename has to
// be made in both places. An empty action or a form id below 1 fails before any record is read.
QString BuildIntakeFormHtml(const IntakeServices &services, const QString &action, const QString &contactIdField,
                            const QString &contactId, int intakeFormId, int inquiryIntakeFormId, int inquiryId, bool showButtons)
{
    intakeAssert(!action.isEmpty(), QStringLiteral("Action is empty"));
    intakeAssert(intakeFormId > 0, QStringLiteral("IntakeForm_ID is not greater than zero"));
    QStringList lines;
    // With the get method the browser sends the fields as a query string, which is the form
    // ParseIntakeQuery takes apart.
    lines << QStringLiteral("<form action=\"") + htmlEscape(action) + QStringLiteral("\" method=\"get\">");
    lines << QStringLiteral("<input type=\"hidden\" id=\"contactid\" name=\"contactid\" value=\"") + htmlEscape(contactIdField) +
                 QStringLiteral("\">");
    lines << QStringLiteral("<input type=\"hidden\" name=\"intakeform_id\" value=\"") + num(intakeFormId) + QStringLiteral("\">");
    lines << QStringLiteral("<input type=\"hidden\" name=\"inquiryintakeform_id\" value= \"") + num(inquiryIntakeFormId) +
                 QStringLiteral("\">");
    lines << QStringLiteral("<input type=\"hidden\" name=\"inquiry_id\" value= \"") + num(inquiryId) + QStringLiteral("\">");
    lines << QStringLiteral("<table CellPadding=\"0\" CellSpacing=\"0\" width=100%>");

    // Stays null for a new form. answerOf takes that as the sign to use defaults instead of stored
    // answers.
    std::shared_ptr<data::IINQUIRYINTAKEFORMS> filled;
    if (inquiryIntakeFormId > 0)
        filled = Supports<data::IINQUIRYINTAKEFORMS>(data::LoadObject(QStringLiteral("InquiryIntakeForms"), inquiryIntakeFormId));

    const auto rows = data::SelectObjects(QStringLiteral("IntakeFormQuestions"), QStringLiteral("IntakeForm_ID =") + num(intakeFormId),
                                          QStringLiteral("QuestionOrder"), 0);
    for (const auto &r : rows) {
        const auto row = As<data::IINTAKEFORMQUESTIONS>(r);
        lines << QStringLiteral("<tr>");
        const int questionId = row->INTAKEQUESTION_ID().AsInteger();
        // A row holds either a question or a format. With a question id below 1 the format
        // decides, and a row with neither adds an empty table row.
        if (questionId < 1) {
            if (row->INTAKEFORMFORMAT_ID().AsInteger() != 0)
                lines << formattingText(row);
        } else {
            auto question = Supports<data::IINTAKEQUESTIONS>(data::LoadObject(QStringLiteral("IntakeQuestions"), questionId));
            intakeAssert(question != nullptr, QStringLiteral("Question does not support IIntakeQuestions"));
            lines << questionText(services, filled, row, question, contactId);
        }
        lines << QStringLiteral("</tr>");
    }
    if (showButtons) {
        lines << QStringLiteral("<tr><td colspan=4></td></tr>") << QStringLiteral("<tr>") << QStringLiteral("<td colspan=3></td>")
              << QStringLiteral("<td align=\"right\">")
              << QStringLiteral("<input name=\"ok\" type=\"submit\" value=\"Ok\" accesskey=\"0\">&nbsp;&nbsp;<input name=\"cancel\" "
                                "type=\"submit\" value=\"Cancel\" accesskey=\"C\">")
              << QStringLiteral("</td>") << QStringLiteral("</tr>");
    }
    lines << QStringLiteral("</table>") << QStringLiteral("</form>");
    return lines.join(kCrLf);
}

// Cuts at the first '=' only, so "note=a=b" gives "a=b" for the name "note". Texts without '=' are
// passed over. An absent name and an empty value both come back empty; hasPostName tells them
// apart.
QString postValue(const QStringList &values, const QString &name)
{
    for (const QString &line : values) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

bool hasPostName(const QStringList &values, const QString &name)
{
    for (const QString &line : values) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Replaces the first match, the same one postValue reads, and appends when there is none. A
// replaced entry takes over the spelling of the name given here. Later duplicates stay in the list
// but are not seen by postValue.
void setPostValue(QStringList &values, const QString &name, const QString &value)
{
    for (QString &line : values) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            line = name + QLatin1Char('=') + value;
            return;
        }
    }
    values << name + QLatin1Char('=') + value;
}

// Runs in two passes: the first collects and checks all answers, the second writes them. The form
// record must be saved ahead of the answers because each answer carries its key.
int SaveIntakeFormPost(const IntakeServices &services, const QStringList &values)
{
    intakeAssert(hasPostName(values, QStringLiteral("intakeform_id")), QStringLiteral("cIntakeFormID is not in PostData"));
    intakeAssert(hasPostName(values, QStringLiteral("contactid")), QStringLiteral("cContactID is not in PostData"));
    intakeAssert(hasPostName(values, QStringLiteral("inquiry_id")), QStringLiteral("cInquiryID is not in PostData"));
    bool ok = false;
    // Unlike the other ids, this one may be missing or unreadable. Either case counts as 0, which
    // starts a new filled-in form.
    int inquiryIntakeFormId = postValue(values, QStringLiteral("inquiryintakeform_id")).trimmed().toInt(&ok);
    if (!ok)
        inquiryIntakeFormId = 0;
    const int intakeFormId = toInteger(postValue(values, QStringLiteral("intakeform_id")));
    const int inquiryId = toInteger(postValue(values, QStringLiteral("inquiry_id")));
    const QString contactId = postValue(values, QStringLiteral("contactid"));

    std::shared_ptr<data::IINQUIRYINTAKEFORMS> filled;
    if (inquiryIntakeFormId > 0)
        filled = Supports<data::IINQUIRYINTAKEFORMS>(data::LoadObject(QStringLiteral("InquiryIntakeForms"), inquiryIntakeFormId));
    else
        filled = Supports<data::IINQUIRYINTAKEFORMS>(data::NewObject(QStringLiteral("InquiryIntakeForms")));
    intakeAssert(filled != nullptr, QStringLiteral("InquiryIntakeForm is not assigned"));
    // A record that already exists decides which form's questions are read, whatever intakeform_id
    // was posted. The posted id is used only for a new record, whose own form field is not set
    // until further down.
    const int formKey = filled->INQUIRYINTAKEFORMS_ID().AsInteger() > 0 ? filled->INTAKEFORM_ID().AsInteger() : intakeFormId;

    // The form's question rows with their questions and posted values, all
    // checked before the first record is written.
    struct Item {
        std::shared_ptr<data::IINTAKEFORMQUESTIONS> row;
        QString answer;
    };
    std::vector<Item> items;
    const auto rows = data::SelectObjects(QStringLiteral("IntakeFormQuestions"), QStringLiteral("IntakeForm_ID = ") + num(formKey),
                                          QStringLiteral("QuestionOrder"), 0);
    for (const auto &r : rows) {
        auto row = As<data::IINTAKEFORMQUESTIONS>(r);
        const int questionId = row->INTAKEQUESTION_ID().AsInteger();
        // Formatting rows have no control and so no posted value; they get no answer record.
        if (questionId <= 0)
            continue;
        const QString posted = postValue(values, QStringLiteral("intakequestion") + num(row->INTAKEFORMQUESTIONS_ID().AsInteger()));
        auto question = Supports<data::IINTAKEQUESTIONS>(data::LoadObject(QStringLiteral("IntakeQuestions"), questionId));
        intakeAssert(question != nullptr, QStringLiteral("Question does not support IIntakeQuestions"));
        QString answer = posted;
        if (question->ANSWERTYPE().AsInteger() == atCheckbox) {
            // An unticked box is absent from the post, so postValue gives an empty text and "No"
            // is stored. Any other text than "on" stops the save here, while nothing has been
            // written yet.
            intakeAssert(posted == QLatin1String("on") || posted.isEmpty(), QStringLiteral("\"Value\" has a bad checkbox value"));
            answer = posted == QLatin1String("on") ? yesText() : noText();
        }
        items.push_back({row, answer});
    }

    // A key below 1 marks a record that was never saved. Only then are creator, form, inquiry,
    // contact and creation date set, so a later submission leaves them as they were.
    if (filled->INQUIRYINTAKEFORMS_ID().AsInteger() < 1) {
        filled->ADDED_USER().SetAsString(services.operId());
        filled->INTAKEFORM_ID().SetAsInteger(intakeFormId);
        filled->INQUIRY_ID().SetAsInteger(inquiryId);
        filled->CONID().SetAsString(contactId);
        filled->ADDED_DATE().SetAsDateTime(data::toTDateTime(services.now()));
        data::SaveObject(QStringLiteral("InquiryIntakeForms"), filled);
        // Loads the record again under the key it got from the save, so the later changes and the
        // second save work on the stored record.
        filled = As<data::IINQUIRYINTAKEFORMS>(
            data::LoadObject(QStringLiteral("InquiryIntakeForms"), filled->INQUIRYINTAKEFORMS_ID().AsInteger()));
    }
    const int filledKey = filled->INQUIRYINTAKEFORMS_ID().AsInteger();
    for (const Item &item : items) {
        const int rowKey = item.row->INTAKEFORMQUESTIONS_ID().AsInteger();
        const auto found = data::SelectObjects(QStringLiteral("IntakeAnswers"),
                                               QStringLiteral("InquiryIntakeForms_ID = ") + num(filledKey) +
                                                   QStringLiteral(" AND IntakeFormQuestions_ID = ") + num(rowKey),
                                               QStringLiteral("IntakeAnswer_ID"), 1);
        // An earlier answer to the same row is reused, so submitting a form again overwrites its
        // answers instead of adding more. The links to the filled-in form and the row are set only
        // on a new answer.
        auto answer = found.empty() ? As<data::IINTAKEANSWERS>(data::NewObject(QStringLiteral("IntakeAnswers")))
                                    : As<data::IINTAKEANSWERS>(found.front());
        if (answer->INTAKEANSWER_ID().AsInteger() < 1) {
            answer->INQUIRYINTAKEFORMS_ID().SetAsInteger(filledKey);
            answer->INTAKEFORMQUESTIONS_ID().SetAsInteger(rowKey);
        }
        answer->ANSWERVALUE().SetAsString(item.answer);
        data::SaveObject(QStringLiteral("IntakeAnswers"), answer);
    }
    // The modified stamp is written last and on every submission, the first included, so a new
    // record is saved twice.
    filled->MODIFIED_USER().SetAsString(services.operId());
    filled->MODIFIED_DATE().SetAsDateTime(data::toTDateTime(services.now()));
    data::SaveObject(QStringLiteral("InquiryIntakeForms"), filled);
    return filledKey;
}

QStringList ParseIntakeQuery(const QByteArray &query)
{
    QStringList values;
    if (query.isEmpty())
        return values;
    // Splitting comes before decoding, so an encoded %26 inside a value stays part of that value.
    // Empty pairs, as in "a=1&&b=2", are dropped.
    for (const QByteArray &pair : query.split('&')) {
        if (pair.isEmpty())
            continue;
        QByteArray p = pair;
        // Must happen before the percent decoding, or a real plus sent as %2B would turn into a
        // blank as well. "1%2B2+3" gives "1+2 3".
        p.replace('+', ' ');
        const qsizetype eq = p.indexOf('=');
        const QByteArray name = eq < 0 ? p : p.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : p.mid(eq + 1);
        // A name without '=' still gets one, so "x" becomes "x=". That lets hasPostName find it,
        // since texts without '=' are skipped there.
        values << QString::fromUtf8(QByteArray::fromPercentEncoding(name)) + QLatin1Char('=') +
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value));
    }
    return values;
}

QString HexEncodeText(const QString &text)
{
    // Non-ASCII characters take more than two digits, because the UTF-8 bytes are encoded: "Aé"
    // gives "41C3A9".
    return QString::fromLatin1(text.toUtf8().toHex().toUpper());
}

QString HexDecodeText(const QString &hex)
{
    QByteArray bytes;
    auto digit = [](QChar c) -> int {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        return -1;
    };
    // Works on whole pairs, so a single digit left at the end is ignored: "414" decodes to "A". A
    // pair with one bad digit adds nothing, and the bytes before it are kept.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = digit(hex.at(i)), lo = digit(hex.at(i + 1));
        if (hi < 0 || lo < 0)
            break;
        bytes.append(char(hi * 16 + lo));
    }
    // The bytes are turned into text only after the loop, because one character can be spread over
    // several pairs.
    return QString::fromUtf8(bytes);
}

// Wraps the fragment in a full page. The table argument is finished markup and goes in unchanged;
// escaping it would show its tags as text. Only the colour is a plain value and is escaped for its
// attribute.
QString IntakePageHtml(const QString &bodyColor, const QString &table)
{
    const QString color = bodyColor.isEmpty() ? QStringLiteral("#E4E4E4") : bodyColor;
    QStringList lines;
    lines << QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">") << QStringLiteral("<html>")
          << QStringLiteral("  <head>") << QStringLiteral("  </head>")
          << QStringLiteral("  <Body bgcolor=\"") + htmlEscape(color) + QStringLiteral("\" style=\"font-family:verdana;\">")
          << QStringLiteral("    ") + table << QStringLiteral("  </body>") << QStringLiteral("</html>");
    return lines.join(kCrLf);
}

} // namespace kv::intake
