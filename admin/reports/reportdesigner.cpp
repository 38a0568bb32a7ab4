/*
 * Edits a report's design text beside a preview built from that same text. The constructor loads
 * the layout file, or an empty design when it cannot be read, and every edit updates m_text and
 * restarts a timer that leads to refreshPreview. m_saved holds the text as last loaded or written,
 * so comparing it with m_text tells whether there is anything to save. Both the Save button and
 * the closing of the dialog go through save.
 */
#include "reportdesigner.h"

#include <reportstore/reportsengine.h>

#include <prompter/prompter.h>
#include <report/reportengine.h>
#include <reportpreview/reportpreviewwindow.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace kv::reports {

TReportDesigner::TReportDesigner(const TFastReportsEngine &engines, const QDomElement &item, prompt::Prompter &prompter,
                                 QWidget *parent)
    : QDialog(parent), m_engines(engines), m_item(item), m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("Report Designer - %1").arg(item.attribute(QStringLiteral("filename"))));
    resize(1200, 800);
    QFile f(m_engines.layoutPath(item));
    // Kept apart from the text because a missing file starts with equal m_text and m_saved, and
    // save must still write it when asked.
    m_exists = f.exists();
    if (m_exists && f.open(QIODevice::ReadOnly))
        m_saved = f.readAll();
    else
        m_saved = report::emptyDesignXml();
    m_text = m_saved;

    auto *split = new QSplitter(this);
    m_editor = new QPlainTextEdit(split);
    m_editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Filled before textChanged is connected, so loading the text does not start the timer.
    m_editor->setPlainText(QString::fromUtf8(m_text));
    m_preview = new report::ReportPreviewWindow(prompter, split);
    m_preview->setWindowFlags(Qt::Widget);
    split->setSizes({500, 700});
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Close, this);
    connect(buttons->button(QDialogButtonBox::Save), &QPushButton::clicked, this, [this] {
        if (auto saved = save(); !saved)
            m_prompter.error(windowTitle(), saved.error());
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addWidget(m_status);
    layout->addWidget(buttons);

    m_timer = new QTimer(this);
    // Starting a running timer restarts it, so keystrokes at 0, 100 and 200 ms give one refresh at
    // about 600 ms.
    m_timer->setSingleShot(true);
    m_timer->setInterval(400);
    connect(m_timer, &QTimer::timeout, this, &TReportDesigner::refreshPreview);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        m_text = m_editor->toPlainText().toUtf8();
        m_timer->start();
    });
    refreshPreview();
}

TReportDesigner::~TReportDesigner() = default;

// The preview is replaced only after both parsing and preparing succeed; an error changes the
// status line alone.
void TReportDesigner::refreshPreview()
{
    auto design = report::parseDesign(m_text);
    if (!design) {
        m_status->setText(design.error());
        return;
    }
    // The text in the editor, not the file, is what the preview shows.
    auto runner = m_engines.newEngine(m_item);
    runner->setDesign(*design);
    auto model = runner->prepare();
    if (!model) {
        m_status->setText(model.error());
        return;
    }
    // The page count is read first because the next step moves the model away.
    m_status->setText(QStringLiteral("%1 page(s)").arg(model->pageCount()));
    m_preview->setReport(std::move(*model));
}

Result<void> TReportDesigner::save()
{
    if (!modified() && m_exists)
        return {};
    if (auto saved = m_engines.saveLayout(m_item, m_text); !saved)
        return saved;
    // Updated only after a successful write, so a failed save leaves modified() true.
    m_saved = m_text;
    m_exists = true;
    return {};
}

// QDialog ends accept, reject and closing by the window frame here, so one question covers each
// way out.
void TReportDesigner::done(int result)
{
    if (modified() && m_prompter.confirm(windowTitle(), QStringLiteral("Save the changes to the report design?"))) {
        if (auto saved = save(); !saved)
            m_prompter.error(windowTitle(), saved.error());
    }
    QDialog::done(result);
}

} // namespace kv::reports
