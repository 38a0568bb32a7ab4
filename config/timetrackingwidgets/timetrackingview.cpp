/*
 * Builds the widgets of the two time-tracking pages and registers the view builders of these and
 * of the billing-rate pages with the main window. The page objects hold the settings: a view takes
 * its starting values from them, and its signals write the user's edits straight back. The main
 * time-tracking view also listens to changed and brings its radio buttons, group visibility and
 * script up to date, while the advanced view reads its page once. Registration ties each page key
 * to a lambda that casts the page to its class and calls the builder; for the rates list it also
 * opens the report preview.
 */
#include "timetrackingview.h"

#include <settingspages/settingsnames.h>
#include <settingspageswidgets/settingsviews.h>
#include <timetracking/billingrates.h>
#include <config/widgets/mainform.h>
#include <config/widgets/pageviews.h>

#include <reportpreview/reportpreviewwindow.h>

#include <config/designerswidgets/scripteditdialog.h>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kv::config {

namespace {

// The state is set before any caller connects to toggled, so a box's starting value is not sent to
// the page as an edit.
QCheckBox *checkBox(const QString &caption, const QString &name, bool on, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setChecked(on);
    return box;
}

// The page's body inside a scroll box filling the rest of the view.
QWidget *scrolledBody(QWidget *view, QVBoxLayout *layout)
{
    // The body follows the size of the scroll area because the widget is resizable, and the area
    // takes ownership of it. Callers put their layout on the returned body, since view already has
    // one.
    auto *scroll = new QScrollArea(view);
    scroll->setObjectName(QStringLiteral("ScrollBox"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *body = new QWidget(scroll);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
    return body;
}

} // namespace

QWidget *createTimeTrackingView(TTimeTracking &page, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(page.className());
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(createPageHeader(page.title(), view));
    QWidget *body = scrolledBody(view, layout);
    auto *bodyLayout = new QVBoxLayout(body);

    auto *type = new QGroupBox(QStringLiteral("Time Record Type"), body);
    type->setObjectName(QStringLiteral("rgFullBillingMode"));
    auto *typeLayout = new QHBoxLayout(type);
    // These two have the same parent and no button group, so Qt's auto-exclusion lets only one of
    // them be checked; show below relies on it.
    auto *full = new QRadioButton(QStringLiteral("Full Time Record Keeping"), type);
    full->setObjectName(QStringLiteral("rbFull"));
    auto *prompt = new QRadioButton(QStringLiteral("Just the Action Prompt"), type);
    prompt->setObjectName(QStringLiteral("rbPrompt"));
    typeLayout->addWidget(full);
    typeLayout->addWidget(prompt);
    // Read once, when the view is built; a later change of timeActionEnabled does not reach this
    // group.
    type->setEnabled(page.timeActionEnabled());
    bodyLayout->addWidget(type);

    auto *logging = new QGroupBox(QStringLiteral("Billing Time Logging"), body);
    logging->setObjectName(QStringLiteral("gbBillingTime"));
    auto *loggingForm = new QFormLayout(logging);
    // The line edits take their text here and are not rewritten by show, so the cursor stays put
    // while the user types.
    auto *minimum = new QLineEdit(page.minimumText(), logging);
    minimum->setObjectName(QStringLiteral("edMinimumBillTime"));
    auto *increment = new QLineEdit(page.incrementText(), logging);
    increment->setObjectName(QStringLiteral("edBillIncrement"));
    loggingForm->addRow(QStringLiteral("Minimum Billable Time (mins)"), minimum);
    loggingForm->addRow(QStringLiteral("Billed Time Increments (mins)"), increment);
    bodyLayout->addWidget(logging);

    auto *action = new QGroupBox(QStringLiteral("Default Action Prompt"), body);
    auto *actionLayout = new QVBoxLayout(action);
    auto *actionEdit = new QLineEdit(page.defaultActionPrompt(), action);
    actionEdit->setObjectName(QStringLiteral("edDefaultAction"));
    actionLayout->addWidget(actionEdit);
    bodyLayout->addWidget(action);

    auto *status = new QGroupBox(QStringLiteral("Billable Status"), body);
    status->setObjectName(QStringLiteral("gbBillableStatus"));
    auto *statusLayout = new QVBoxLayout(status);
    auto *billNew = checkBox(QStringLiteral("Change default billable status to 'YES'"), QStringLiteral("cbBillNewInq"),
                             page.billNewInquiries(), status);
    auto *useFunction = checkBox(QStringLiteral("Use a function to determine billable status (advanced feature)"),
                                 QStringLiteral("cbUseFunction"), page.useFunction(), status);
    auto *code = new QPlainTextEdit(page.scriptCode(), status);
    code->setObjectName(QStringLiteral("memScript"));
    code->setReadOnly(true);
    code->setMaximumHeight(80);
    auto *editButton = new QPushButton(QStringLiteral("Edit Script"), status);
    editButton->setObjectName(QStringLiteral("btnEditScript"));
    statusLayout->addWidget(billNew);
    statusLayout->addWidget(useFunction);
    statusLayout->addWidget(code);
    auto *editRow = new QHBoxLayout;
    editRow->addStretch(1);
    editRow->addWidget(editButton);
    statusLayout->addLayout(editRow);
    bodyLayout->addWidget(status);

    auto *advanced = new QPushButton(QStringLiteral("Advanced Settings"), body);
    advanced->setObjectName(QStringLiteral("RzBitBtn1"));
    auto *advancedRow = new QHBoxLayout;
    advancedRow->addStretch(1);
    advancedRow->addWidget(advanced);
    bodyLayout->addLayout(advancedRow);
    bodyLayout->addStretch(1);

    auto show = [&page, full, prompt, logging, status, editButton, code] {
        // Action 0 is full record keeping and 1 the prompt alone. Going from 0 to 1, the first
        // call cannot uncheck full, since a checked auto-exclusive button stays checked, but
        // checking prompt then unchecks it. Any other value would leave the last choice standing.
        full->setChecked(page.timeAction() == 0);
        prompt->setChecked(page.timeAction() == 1);
        logging->setVisible(page.billingGroupsVisible());
        status->setVisible(page.billingGroupsVisible());
        editButton->setEnabled(page.editScriptEnabled());
        // Equal text is not set again, as setPlainText would send the cursor and the scroll
        // position back to the start.
        if (code->toPlainText() != page.scriptCode())
            code->setPlainText(page.scriptCode());
    };
    show();
    QObject::connect(&page, &WizardPage::changed, view, show);
    // clicked is used because setChecked in show does not emit it; toggled would send the page's
    // own refresh back as a new choice.
    QObject::connect(full, &QRadioButton::clicked, &page, [&page] { page.setTimeAction(0); });
    QObject::connect(prompt, &QRadioButton::clicked, &page, [&page] { page.setTimeAction(1); });
    QObject::connect(minimum, &QLineEdit::textEdited, &page, [&page](const QString &t) { page.setMinimumText(t); });
    QObject::connect(increment, &QLineEdit::textEdited, &page, [&page](const QString &t) { page.setIncrementText(t); });
    QObject::connect(actionEdit, &QLineEdit::textEdited, &page, [&page](const QString &t) { page.setDefaultActionPrompt(t); });
    // toggled also follows a setChecked from code, so if show were ever to set these boxes, their
    // signals would have to be blocked.
    QObject::connect(billNew, &QCheckBox::toggled, &page, [&page](bool on) { page.setBillNewInquiries(on); });
    QObject::connect(useFunction, &QCheckBox::toggled, &page, [&page](bool on) { page.setUseFunction(on); });
    // When editScript gives back nothing, the page's script stays as it is. The new text is not
    // put in the box here; show does that when the page signals a change.
    QObject::connect(editButton, &QPushButton::clicked, &page, [&page, view] {
        if (const auto code = editScript(view, page.scriptCode(), QStringLiteral("billnewinquiry")))
            page.SetScriptCode(*code);
    });
    QObject::connect(advanced, &QPushButton::clicked, &page, [&page] { page.AdvancedSettings(); });
    return view;
}

// Nothing here listens to changed: each control gets its value while the view is built and from
// then on only writes to the page.
QWidget *createTimeTrackingAdvancedView(TTimeTrackingAdvanced &page, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(page.className());
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(createPageHeader(page.title(), view));
    QWidget *body = scrolledBody(view, layout);
    auto *bodyLayout = new QVBoxLayout(body);

    auto *prompts = new QGroupBox(QStringLiteral("Inquiry Billing Prompts (Displayed in the finish inquiry window)"), body);
    auto *form = new QFormLayout(prompts);
    // Both arrays and page.prompt share one index: 1 is "&Reason:", edReasonPrompt and prompt(1).
    // The ampersand makes R the label's shortcut, and addRow ties the label to its edit, so Alt+R
    // puts the focus there.
    const char *captions[] = {"S&tatus:", "&Reason:", "&Note Line:"};
    const char *names[] = {"edStatusPrompt", "edReasonPrompt", "edNotePrompt"};
    for (int i = 0; i < 3; ++i) {
        auto *edit = new QLineEdit(page.prompt(i), prompts);
        edit->setObjectName(QLatin1String(names[i]));
        // i is captured by value, since the lambda runs after the loop has ended.
        QObject::connect(edit, &QLineEdit::textEdited, &page, [&page, i](const QString &text) { page.setPrompt(i, text); });
        form->addRow(QLatin1String(captions[i]), edit);
    }
    bodyLayout->addWidget(prompts);

    auto *rules = new QGroupBox(QStringLiteral("When changing inquiry time log entries:"), body);
    auto *rulesLayout = new QVBoxLayout(rules);
    auto *force = checkBox(QStringLiteral("Enforce time increments when manually adjusting time."), QStringLiteral("cbForceIncrements"),
                           page.forceIncrements(), rules);
    auto *matchBilling = checkBox(QStringLiteral("When manually adjusting logged time, force billing time to match by increment."),
                                  QStringLiteral("cbMatchBilling"), page.matchBillingByIncrement(), rules);
    auto *matchLogged = checkBox(QStringLiteral("When manually adjusting billing time, also change logged time to match."),
                                 QStringLiteral("cbMatchLogged"), page.matchLoggedToBilling(), rules);
    rulesLayout->addWidget(force);
    rulesLayout->addWidget(matchBilling);
    rulesLayout->addWidget(matchLogged);
    bodyLayout->addWidget(rules);
    bodyLayout->addStretch(1);
    QObject::connect(force, &QCheckBox::toggled, &page, [&page](bool on) { page.setForceIncrements(on); });
    QObject::connect(matchBilling, &QCheckBox::toggled, &page, [&page](bool on) { page.setMatchBillingByIncrement(on); });
    QObject::connect(matchLogged, &QCheckBox::toggled, &page, [&page](bool on) { page.setMatchLoggedToBilling(on); });
    return view;
}

void registerTimeTrackingViews(TfrmMainForm &window)
{
    // static_cast checks nothing at run time, so the page passed under this key must be a
    // TTimeTracking.
    window.registerPageView(pages::timeTracking(), [](WizardPage &page, QWidget *parent) -> QWidget * {
        return createTimeTrackingView(static_cast<TTimeTracking &>(page), parent);
    });
    window.registerPageView(pages::timeTrackingAdvanced(), [](WizardPage &page, QWidget *parent) -> QWidget * {
        return createTimeTrackingAdvancedView(static_cast<TTimeTrackingAdvanced &>(page), parent);
    });
    window.registerPageView(pages::billingRateDetails(), [](WizardPage &page, QWidget *parent) -> QWidget * {
        // qobject_cast gives null for a page of another class, and no view is returned then.
        auto *details = qobject_cast<TBillingRateDetails *>(&page);
        return details ? createBillingRateDetailsView(*details, parent) : nullptr;
    });
    window.registerPageView(pages::billingRates(), [](WizardPage &page, QWidget *parent) -> QWidget * {
        auto *list = qobject_cast<TBillingRatesList *>(&page);
        if (!list)
            return nullptr;
        QWidget *view = createSettingsFormView(*list, parent);
        // "Print Rates": the report in the preview window.
        QObject::connect(list, &TBillingRatesList::previewReady, view, [list, view] {
            // Without a report the signal is ignored, since the report is dereferenced below.
            if (!list->report())
                return;
            // Each signal makes a new window. It deletes itself when closed and, as a child of
            // view, does not outlive it.
            auto *preview = new report::ReportPreviewWindow(list->reportPrompter(), view);
            preview->setObjectName(QStringLiteral("RatesPreview"));
            preview->setAttribute(Qt::WA_DeleteOnClose);
            preview->setWindowModality(Qt::ApplicationModal);
            preview->setWindowTitle(QStringLiteral("Rates Report"));
            preview->setReport(*list->report(), {QStringLiteral("Rates Report"), QStringLiteral("Kelvaro"), {}});
            // show returns at once, even for an application-modal window, so this handler does not
            // wait for the preview to close.
            preview->show();
        });
        return view;
    });
}

} // namespace kv::config
