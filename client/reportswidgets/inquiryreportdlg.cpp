/*
 * Lists the inquiry reports of a model and prints the current row. The constructor builds the
 * widgets and sends both the Print button and a double click to btnPrintClick. That method asks
 * the model for the pages of the row and passes them to m_output, with failures of either step
 * going to m_prompter.
 */
#include "inquiryreportdlg.h"

#include <prompter/prompter.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::client::reports {

TfrmInquiryReport::TfrmInquiryReport(InquiryReportModel &model, prompt::Prompter &prompter, ReportOutput output, QWidget *parent)
    : QDialog(parent), m_model(model), m_prompter(prompter), m_output(std::move(output))
{
    setObjectName(QStringLiteral("TfrmInquiryReport"));
    setWindowTitle(QStringLiteral("Print Inquiry"));
    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("vstReports"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    m_list->setModel(&m_model);
    // Must follow setModel: the header has no sections to resize until a model is set.
    m_list->header()->resizeSection(0, 200);
    m_print = new QPushButton(QStringLiteral("&Print"), this);
    m_print->setDefault(true);
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_print);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    connect(m_print, &QPushButton::clicked, this, &TfrmInquiryReport::btnPrintClick);
    connect(m_list, &QTreeView::doubleClicked, this, &TfrmInquiryReport::btnPrintClick);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Selecting the first row lets Print work at once; with an empty model there is no current row
    // and btnPrintClick returns.
    if (m_model.rowCount() > 0)
        m_list->setCurrentIndex(m_model.index(0, 0));
    resize(480, 300);
}

void TfrmInquiryReport::btnPrintClick()
{
    // The double click's own index is not used; both signals rely on the view's current row.
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid())
        return;
    auto pages = m_model.print(current.row());
    if (!pages) {
        m_prompter.error(windowTitle(), pages.error());
        return;
    }
    // The title is taken from the same row that was printed, so the preview matches the report.
    report::PdfInfo info;
    info.title = m_model.reports().at(current.row()).title;
    if (auto shown = m_output(std::move(*pages), info, true); !shown)
        m_prompter.error(windowTitle(), shown.error());
}

} // namespace kv::client::reports
