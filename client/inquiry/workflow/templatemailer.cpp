/*
 * Reads a template from EmailTemplates, fills its field markers from an inquiry and hands the
 * message to the mail back end. SendTemplate() does these steps in that order and raises an
 * Exception when one fails; MergeTemplate() needs neither database nor mail.
 */
#include "templatemailer.h"

#include <backend/emailsystem.h>
#include <db/connection.h>
#include <tables/kelvarodminterfaces.h>

#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace kv::inquiry {

TemplateMailer::TemplateMailer(db::Connection &connection, mail::IEmailSystem *mail) : m_connection(connection), m_mail(mail) {}

QString TemplateMailer::MergeTemplate(const QString &templateData, const std::shared_ptr<data::IINQUIRY> &inquiry)
{
    // The text first, then the values: a value is never read as markup.
    const QString text = Qt::mightBeRichText(templateData) ? QTextDocumentFragment::fromHtml(templateData).toPlainText() : templateData;
    // A null inquiry also ends here, and the text keeps its markers.
    auto meta = std::dynamic_pointer_cast<data::IMetaData>(inquiry);
    if (!meta)
        return text;
    static const QRegularExpression piece(QStringLiteral("\\[([A-Za-z_][A-Za-z0-9_]*)\\]"));
    QString out;
    qsizetype last = 0;
    for (auto it = piece.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // In "Dear [NAME]!" the match spans 5 to 11: "Dear " is copied, then the value, and the
        // "!" after the loop. The search runs over the original text, so brackets inside a value
        // are not expanded.
        out += text.mid(last, m.capturedStart() - last);
        const QString field = m.captured(1);
        out += meta->IndexOfField(field) >= 0 ? meta->FieldByName(field).AsString() : m.captured(0);
        last = m.capturedEnd();
    }
    return out + text.mid(last);
}

void TemplateMailer::SendTemplate(const std::shared_ptr<data::IINQUIRY> &inquiry, int templateId, const QString &address,
                                  const QString &subject)
{
    auto rs = m_connection.query(QStringLiteral("SELECT TemplateData FROM EmailTemplates WHERE ID = :id"), {{QStringLiteral(":id"), templateId}});
    if (!rs)
        throw Exception(rs.error());
    // Tested before the mail back end, so an unknown template passes quietly even where no mail is
    // set up.
    if ((*rs)->isEmpty())
        return;
    const QString body = MergeTemplate((*rs)->value(0).toString(), inquiry);
    if (!m_mail)
        throw Exception(noMailText());
    std::unique_ptr<mail::IEmailMessage> message = m_mail->CreateMessage();
    if (!message)
        throw Exception(noMailText());
    message->SetTo(address);
    message->SetSubject(subject);
    message->SetBody(body);
    auto sent = message->Send();
    if (!sent)
        throw Exception(sent.error());
}

} // namespace kv::inquiry
