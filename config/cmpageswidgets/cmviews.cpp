/*
 * Gives the main window a view for each contact-manager page, looked up by page name. The form
 * pages share one generic view, while the verification page gets a text browser that redraws the
 * log whenever the page reports a change. Each factory casts the page to the class it needs and
 * returns null when the page is of another class. Registering the views also installs the field
 * picker dialog.
 */
#include "cmviews.h"

#include <pickfieldwidgets/fieldpickerdialog.h>

#include <cmpages/cmpagenames.h>
#include <cmpages/linkverify.h>
#include <settingspages/settingsform.h>
#include <settingspageswidgets/settingsviews.h>
#include <config/widgets/mainform.h>
#include <config/widgets/pageviews.h>

#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace kv::config {

namespace {
QString colourOf(TCMLinkVerify::Style style)
{
    switch (style) {
    case TCMLinkVerify::Style::Error: return QStringLiteral("red");
    case TCMLinkVerify::Style::Success: return QStringLiteral("green");
    case TCMLinkVerify::Style::Normal: break;
    }
    // Empty means no colour, and logHtml then puts no span around the piece.
    return {};
}

QString logHtml(const TCMLinkVerify &page)
{
    QString html = QStringLiteral("<div style=\"font-family: Arial, sans-serif;\">");
    for (const TCMLinkVerify::Piece &p : page.log()) {
        // Escaping has to come first, or the ampersand of each space entity would itself be
        // escaped. The entity keeps runs of spaces, which HTML would otherwise fold into one.
        QString text = p.text.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
        const QString colour = colourOf(p.style);
        // Errors are bold as well as red; success gets colour alone. The three values go into one
        // arg call, which fills the places in a single pass, so a "%1" inside the log text is left
        // as it is.
        if (!colour.isEmpty())
            text = QStringLiteral("<span style=\"color:%1;%2\">%3</span>")
                       .arg(colour, p.style == TCMLinkVerify::Style::Error ? QStringLiteral("font-weight:bold;") : QString(), text);
        html += text;
        // A piece without a line end runs on into the next, which lets one log line mix styles.
        if (p.lineEnd)
            html += QStringLiteral("<br/>");
    }
    return html + QStringLiteral("</div>");
}
} // namespace

QWidget *createLinkVerifyView(TCMLinkVerify &page, QWidget *parent)
{
    auto *root = new QWidget(parent);
    auto *outer = new QVBoxLayout(root);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(createPageHeader(page.title(), root));
    auto *layout = new QVBoxLayout;
    outer->addLayout(layout);
    auto *log = new QTextBrowser(root);
    log->setObjectName(QStringLiteral("RichView1"));
    log->setReadOnly(true);
    layout->addWidget(log);
    // Rebuilds the whole document and scrolls to its end, so that the newest line is in view. The
    // page is held by reference and has to outlive the connection.
    auto refresh = [log, &page] {
        log->setHtml(logHtml(page));
        log->verticalScrollBar()->setValue(log->verticalScrollBar()->maximum());
    };
    refresh();
    // With the browser as context object the connection ends when the browser is destroyed, so
    // refresh cannot reach a deleted widget.
    QObject::connect(&page, &WizardPage::changed, log, refresh);
    return root;
}

void registerCMPageViews(TfrmMainForm &window)
{
    // A new form page gets the shared view by having its name added here.
    const QStringList forms = {pages::cmLinkSelect(),   pages::cmLinkMenu(),         pages::cmActConfig(),
                               pages::cmActDNConfig(),  pages::cmOutlookFolders(),   pages::cmActAdvanced(),
                               pages::cmGoldmineAdvanced(), pages::cmSAAdvanced(), pages::cmOutlookAdvanced(),
                               pages::cmMapGeneralFields(), pages::cmMapAdditionalFields(), pages::cmMapUserFields(),
                               pages::cmCustomFieldsMenu(), pages::cmCustomFieldProperties(),
                               pages::cmGoldmineDbase(), pages::cmGoldmineSql(), pages::cmGoldmineCorp(), pages::cmGoldmineLogin(),
                               pages::cmGoldmineDBSelect(), pages::cmBCMConfig(),
                               pages::cmInquiryTabFields(), pages::cmInquiryTabDetails(), pages::cmInquiryTabFieldDetails()};
    for (const QString &name : forms)
        window.registerPageView(name, [](WizardPage &page, QWidget *parent) -> QWidget * {
            auto *form = qobject_cast<SettingsFormPage *>(&page);
            return form ? createSettingsFormView(*form, parent) : nullptr;
        });
    cmlinks::installFieldPickerDialog();
    window.registerPageView(pages::cmLinkVerify(), [](WizardPage &page, QWidget *parent) -> QWidget * {
        auto *verify = qobject_cast<TCMLinkVerify *>(&page);
        return verify ? createLinkVerifyView(*verify, parent) : nullptr;
    });
}

} // namespace kv::config
