// A tip shows the same text in the client's viewer and finder as on the page
// the knowledge-base publisher makes of it: both read the stored body through
// the one RTF reader.
#include <client/hottips/hottipviewer.h>

#include <tippublisher/kbpages.h>

#include <QTextDocument>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

TEST(HotTipText, TheViewerAndThePublishedPageShowTheSameText)
{
    const char *bodies[] = {
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Step by step: {\\b reprint} the invoice.\\par Then {\\i check} it.\\par}",
        "{\\rtf1\\ansi Caf\\'e9 \\u8364? prices\\par}",
        "plain text, not RTF\r\nsecond line",
    };
    for (const char *body : bodies) {
        SCOPED_TRACE(body);
        kv::hottips::ViewedTip tip;
        tip.tipId = QStringLiteral("TIP0000001");
        tip.memo = QString::fromLatin1(body);
        QTextDocument viewer;
        kv::hottips::showTipDocument(tip, viewer);
        QString shown = viewer.toPlainText();
        shown = shown.left(shown.lastIndexOf(QStringLiteral("\n\nKeywords:")));

        const auto page = kv::tippublisher::exportTipText(tip.tipId, tip.memo);
        QTextDocument published;
        published.setHtml(page.text);
        EXPECT_EQ(shown.trimmed(), published.toPlainText().trimmed());
        EXPECT_FALSE(shown.trimmed().isEmpty());
    }
}

} // namespace
} // namespace kvtest
