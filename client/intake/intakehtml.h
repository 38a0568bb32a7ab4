#pragma once

// An intake form as an HTML form fragment, and the storing of what that form
// posts back. The fragment's lines are fixed (the fill-in window and outside
// pages rely on the names of its hidden fields and inputs); every text that a
// user typed (question texts, header captions, pick-list lines, answers, the
// values handed in) is HTML-escaped, so an answer holding markup or quotes
// shows as text and is stored as typed.

#include "intakeservices.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kv::intake {

// Answer kinds of INTAKEQUESTIONS.ANSWERTYPE.
enum AnswerType { atString = 0, atCheckbox = 1, atPickList = 2, atNotepad = 3 };

// Kinds of formatting rows (INTAKEFORMQUESTIONS.INTAKEFORMFORMAT_ID below 1)
// and the header format type.
constexpr int kBlankLineFormat = -1;
constexpr int kLineFormat = -2;
constexpr int kHeaderFormatType = 2;

// The texts a check box answer is stored as.
QString yesText();
QString noText();

// The fragment of one form (lines joined with CR LF). `action` goes into the
// form's action attribute; `contactIdField` into the hidden contactid field;
// `contactId` is the plain id for contact-manager defaults (empty: none);
// `inquiryIntakeFormId` the filled-in form shown (0: a new form with
// defaults); `inquiryId` goes into the hidden inquiry_id field; `showButtons`
// adds the page's own Ok and Cancel buttons.
QString BuildIntakeFormHtml(const IntakeServices &services, const QString &action, const QString &contactIdField,
                            const QString &contactId, int intakeFormId, int inquiryIntakeFormId, int inquiryId,
                            bool showButtons);

// Stores one submission: `values` are "name=value" texts as the page posted
// them (contactid already decoded). Every question row of the form gets its
// answer; a new filled-in form is made at the first submission. The whole
// post is checked before anything is written. Returns the filled-in form's key.
int SaveIntakeFormPost(const IntakeServices &services, const QStringList &values);

// The name=value texts of a posted query ("a=1&b=x+y%20z"): '+' is a blank,
// %XX a byte; bytes are read as UTF-8 (a broken sequence becomes U+FFFD, the
// rest of the text is kept).
QStringList ParseIntakeQuery(const QByteArray &query);

// Hex form of a contact id for the hidden field: every byte of the id's
// text (UTF-8) as two upper-case hexadecimal digits. Decoding stops at
// the first character that is not a hexadecimal digit.
QString HexEncodeText(const QString &text);
QString HexDecodeText(const QString &hex);

// The value of `name` in "name=value" texts (first match, name compared
// without regard to case); empty when absent.
QString postValue(const QStringList &values, const QString &name);
bool hasPostName(const QStringList &values, const QString &name);
void setPostValue(QStringList &values, const QString &name, const QString &value);

// A stored Windows colour (0x00BBGGRR, or a system colour 0x800000nn) as
// "#RRGGBB"; a null colour is black.
QString htmlColor(const QVariant &windowsColor);
// The same colour as 0xRRGGBB (for painting).
unsigned rgbOfWindowsColor(const QVariant &windowsColor);

// The fill-in page: the page template with its body tag (the INTAKEFORMS
// setting DefColor, "#E4E4E4" when empty) and table tag (`table`).
QString IntakePageHtml(const QString &bodyColor, const QString &table);

// Escapes & < > " ' for HTML text and attribute values.
QString htmlEscape(const QString &text);

} // namespace kv::intake
