#include "composeprint.h"

#include <report/reportengine.h>
#include <richtext/rtfwriter.h>

#include <QTextDocument>

namespace kv::mail {

using report::Band;
using report::BandKind;
using report::ReportObject;

Result<report::PageModel> outboundMessageReport(const OutboundMessageFields &fields, const QTextDocument &body,
                                                const QDateTime &now)
{
    report::ReportDesign design;
    design.name = QStringLiteral("rptOutboundEmail");
    report::Dataset message;
    message.name = QStringLiteral("Email");
    message.kind = report::DatasetKind::User;
    design.datasets << message;

    Band title;
    title.kind = BandKind::Title;
    title.name = QStringLiteral("Title");
    title.height = 16;
    title.objects << report::textObject(0, 0, 190, 8, report::literalText(OutboundMessageTitle), true, 14);
    ReportObject printed = report::textObject(0, 9, 190, 5, QStringLiteral("[Date] [Time]"));
    printed.align = Qt::AlignRight | Qt::AlignTop;
    title.objects << printed;
    design.bands << title;

    Band header;
    header.kind = BandKind::Master;
    header.name = QStringLiteral("Header");
    header.dataset = message.name;
    header.height = 34;
    const std::pair<const char *, const char *> lines[] = {
        {"From:", "EmailFrom"}, {"To:", "EmailTo"}, {"cc:", "EmailCC"}, {"bcc:", "EmailBcc"}, {"Subject:", "EmailSubject"}};
    double y = 0;
    for (const auto &[label, field] : lines) {
        header.objects << report::textObject(0, y, 22, 5, QString::fromLatin1(label), true)
                       << report::textObject(24, y, 166, 5, report::fieldPlaceholder(QString::fromLatin1(field)));
        y += 6;
    }
    ReportObject rule;
    rule.kind = report::ObjectKind::Line;
    rule.top = y + 1;
    rule.width = 190;
    header.objects << rule;
    design.bands << header;

    Band text;
    text.kind = BandKind::Child;
    text.name = QStringLiteral("Body");
    text.parent = header.name;
    text.height = 8;
    text.split = true;
    ReportObject rich;
    rich.kind = report::ObjectKind::RichText;
    rich.width = 190;
    rich.height = 8;
    rich.field = QStringLiteral("EmailBody");
    rich.stretch = true;
    text.objects << rich;
    design.bands << text;

    auto rows = std::make_shared<QList<QHash<QString, QVariant>>>();
    rows->append({{QStringLiteral("EmailFrom"), fields.from},
                  {QStringLiteral("EmailTo"), fields.to},
                  {QStringLiteral("EmailCC"), fields.cc},
                  {QStringLiteral("EmailBcc"), fields.bcc},
                  {QStringLiteral("EmailSubject"), fields.subject},
                  // The editor's own text, with its formatting, as rich text.
                  {QStringLiteral("EmailBody"), richtext::writeRtf(body)}});
    report::ReportEngine engine;
    engine.setDesign(design);
    engine.setTitle(OutboundMessageTitle);
    engine.setNow(now);
    engine.setUserDataset(message.name, report::memoryDataset(rows));
    return engine.prepare();
}

} // namespace kv::mail
