/*
 * Builds a one-record report of a message and lets the report engine lay it out into pages. The
 * design has a title band, a master band with the address lines and a child band with the body.
 * The bands read one in-memory record whose field names must match the placeholders used in the
 * design.
 */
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
    const report::Dataset message = report::userDataset(QStringLiteral("Email"));
    design.datasets << message;

    Band title = report::band(BandKind::Title, QStringLiteral("Title"), QString(), 16);
    title.objects << report::textObject(0, 0, 190, 8, report::literalText(OutboundMessageTitle), true, 14);
    ReportObject printed = report::textObject(0, 9, 190, 5, QStringLiteral("[Date] [Time]"));
    printed.align = Qt::AlignRight | Qt::AlignTop;
    title.objects << printed;
    design.bands << title;

    // Bound to the message dataset, which holds one row, so the address lines print once.
    Band header = report::band(BandKind::Master, QStringLiteral("Header"), message.name, 34);
    const std::pair<const char *, const char *> lines[] = {
        {"From:", "EmailFrom"}, {"To:", "EmailTo"}, {"cc:", "EmailCC"}, {"bcc:", "EmailBcc"}, {"Subject:", "EmailSubject"}};
    // Rows are 5 high and 6 apart: they start at 0, 6, 12, 18 and 24, leaving y at 30. The rule
    // then falls at 31, inside the band's height of 34.
    double y = 0;
    for (const auto &[label, field] : lines) {
        header.objects << report::textObject(0, y, 22, 5, QString::fromLatin1(label), true)
                       << report::textObject(24, y, 166, 5, report::fieldPlaceholder(QString::fromLatin1(field)));
        y += 6;
    }
    header.objects << report::horizontalRule(0, y + 1, 190);
    design.bands << header;

    Band text = report::band(BandKind::Child, QStringLiteral("Body"), QString(), 8);
    // The parent is found by name, so this must match the header band's name.
    text.parent = header.name;
    // Lets a body longer than the rest of the page run on to the next one.
    text.split = true;
    text.objects << report::richTextObject(0, 0, 190, 8, QStringLiteral("EmailBody"));
    design.bands << text;

    auto rows = std::make_shared<QList<QHash<QString, QVariant>>>();
    // The keys repeat the names in the table of lines above and the body object's field; a change
    // to one side needs the same change here.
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
