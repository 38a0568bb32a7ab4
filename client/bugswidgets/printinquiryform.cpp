/*
 * Collects the criteria for an inquiry printout and sends it to preview or printer. Both buttons
 * go through run(), which turns the controls into a PrintInquiryChoice, has SQL and parameters
 * built from it and passes them to the report module. updateState() keeps the controls consistent,
 * with an inquiry number overriding the other filters. ShowPrintInquiry() wraps all this in one
 * modal call.
 */
#include "printinquiryform.h"

#include <bugs/bugcontext.h>
#include <client/reportswidgets/reportoutput.h>

#include <db/recordset.h>
#include <prompter/prompter.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv::bugs {

// The connection is queried right here for the priorities, so it must not be null. The prompter is
// kept by reference and has to outlive the dialog.
TfrmPrintInquiry::TfrmPrintInquiry(std::shared_ptr<db::Connection> connection, prompt::Prompter &prompter, FormatSettings formats,
                                   QWidget *parent)
    : QDialog(parent), m_connection(std::move(connection)), m_prompter(prompter), m_formats(std::move(formats))
{
    setObjectName(QStringLiteral("TfrmPrintInquiry"));
    setWindowTitle(QStringLiteral("Print Inquiry"));
    edInquiryNo = new QLineEdit;
    edInquiryNo->setObjectName(QStringLiteral("edInquiryNo"));
    cbPriority = new QComboBox;
    cbPriority->setObjectName(QStringLiteral("cbPriority"));
    // The item data, not the text, is what choice() reads. "Any Priority" carries 0 and stays
    // first, ahead of the rows from the table.
    cbPriority->addItem(QStringLiteral("Any Priority"), 0);
    auto priorities = m_connection->query(QStringLiteral("SELECT PRIORITY_ID, ESCDESC FROM PRIORITY ORDER BY IMPORTANCE"));
    // A failed query is reported but does not stop the dialog: it stays usable with "Any Priority"
    // as the only entry.
    if (priorities)
        for (db::RecordSet &r = **priorities; !r.eof(); r.next())
            cbPriority->addItem(r.value(1).toString(), r.value(0).toLongLong());
    else
        m_prompter.error(messageCaption(), priorities.failure().message);
    cbPriority->setCurrentIndex(0);
    lblPriority = new QLabel(QStringLiteral("P&riority"));
    lblPriority->setBuddy(cbPriority);

    grpFilters = new QGroupBox(QStringLiteral("User / Department Filters"));
    grpFilters->setObjectName(QStringLiteral("grpFilters"));
    rbAssignment = new QRadioButton(QStringLiteral("Filter by &Assignment"));
    rbAssignment->setObjectName(QStringLiteral("rbAssignment"));
    rbAssignment->setToolTip(QStringLiteral("Print inquiries that have been assigned to a particular user or department"));
    rbDepartment = new QRadioButton(QStringLiteral("Filter by &Department"));
    rbDepartment->setObjectName(QStringLiteral("rbDepartment"));
    rbDepartment->setToolTip(QStringLiteral("Print inquiries belonging to a particular department"));
    edAssignment = new QLineEdit;
    edAssignment->setObjectName(QStringLiteral("edAssignment"));
    edDepartment = new QLineEdit;
    edDepartment->setObjectName(QStringLiteral("edDepartment"));
    auto *filters = new QFormLayout(grpFilters);
    // Adding both radio buttons to this group's layout gives them the same parent, which makes
    // them mutually exclusive.
    filters->addRow(rbAssignment, edAssignment);
    filters->addRow(rbDepartment, edDepartment);
    rbAssignment->setChecked(true);

    cbTimeLogs = new QCheckBox(QStringLiteral("Include &Time Logs"));
    cbTimeLogs->setObjectName(QStringLiteral("cbTimeLogs"));
    cbTimeLogs->setChecked(true);
    cbLinks = new QCheckBox(QStringLiteral("Include &Links"));
    cbLinks->setObjectName(QStringLiteral("cbLinks"));
    edTitle = new QLineEdit(QStringLiteral("Inquiries"));
    edTitle->setObjectName(QStringLiteral("edTitle"));

    auto *form = new QFormLayout;
    auto *number = new QLabel(QStringLiteral("&Inquiry #"));
    number->setBuddy(edInquiryNo);
    form->addRow(number, edInquiryNo);
    form->addRow(lblPriority, cbPriority);
    auto *title = new QLabel(QStringLiteral("Titl&e"));
    title->setBuddy(edTitle);

    btnPreview = new QPushButton(QStringLiteral("Pre&view"));
    btnPreview->setObjectName(QStringLiteral("btnPreview"));
    // Buttons in a QDialog are auto-default and would take Enter when focused. Turning that off
    // for Preview and Close leaves Enter to Print.
    btnPreview->setAutoDefault(false);
    btnPrint = new QPushButton(QStringLiteral("&Print"));
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("Close"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnPreview);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnClose);
    auto *options = new QHBoxLayout;
    options->addWidget(cbTimeLogs);
    options->addWidget(cbLinks);
    options->addStretch();
    auto *titleRow = new QFormLayout;
    titleRow->addRow(title, edTitle);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(grpFilters);
    layout->addLayout(options);
    layout->addLayout(titleRow);
    layout->addLayout(buttons);

    // One radio button is enough to watch: the two exclude each other, so choosing either one
    // toggles rbAssignment.
    connect(rbAssignment, &QRadioButton::toggled, this, &TfrmPrintInquiry::updateState);
    connect(edInquiryNo, &QLineEdit::textChanged, this, &TfrmPrintInquiry::updateState);
    connect(btnPreview, &QPushButton::clicked, this, [this] { run(true); });
    // Printing closes the dialog only when run() succeeded; after an error the criteria remain for
    // another try. Preview never closes it.
    connect(btnPrint, &QPushButton::clicked, this, [this] {
        if (run(false))
            accept();
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // rbAssignment was checked before its signal was connected, so the initial enabled states have
    // to be set by this call.
    updateState();
    // At least 380 pixels wide, with the height left to the layout: a hint of 300 x 400 becomes
    // 380 x 400.
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));
}

// Any text in the number field, even a single blank, switches off the priority and the
// user/department group. The two edit fields still get their own state while the group is
// disabled; Qt remembers it, so clearing the number brings back just the field of the chosen radio
// button.
void TfrmPrintInquiry::updateState()
{
    const bool byNumber = !edInquiryNo->text().isEmpty();
    grpFilters->setEnabled(!byNumber);
    lblPriority->setEnabled(!byNumber);
    cbPriority->setEnabled(!byNumber);
    edAssignment->setEnabled(rbAssignment->isChecked());
    edDepartment->setEnabled(!rbAssignment->isChecked());
}

// Takes the controls as they stand, without trimming and without regard to what is disabled. A
// department typed earlier is therefore still passed along when filtering by assignment;
// byAssignment tells which of the two is meant.
PrintInquiryChoice TfrmPrintInquiry::choice() const
{
    PrintInquiryChoice c;
    c.inqNo = edInquiryNo->text();
    c.priorityId = cbPriority->currentData().toLongLong();
    c.byAssignment = rbAssignment->isChecked();
    c.assignment = edAssignment->text();
    c.department = edDepartment->text();
    c.includeTimeLogs = cbTimeLogs->isChecked();
    c.includeLinks = cbLinks->isChecked();
    return c;
}

// Returns true only when the query was built and the report call succeeded. Both kinds of failure
// are shown here, so callers need only decide whether to close.
bool TfrmPrintInquiry::run(bool preview)
{
    auto query = buildInquirySql(*m_connection, choice());
    if (!query) {
        m_prompter.error(messageCaption(), query.failure().message);
        return false;
    }
    // The built-in inquiry printout; the time-log and link choices are kept
    // in the dialog only (the printout shows both parts for every inquiry).
    client::reports::TdmReportsInternal reports(m_connection, m_formats);
    // The dialog's parent is preferred over the dialog itself, because ShowPrintInquiry() destroys
    // the dialog once exec() returns and any widget owned by it would go too.
    reports.setOutput(client::reports::windowOutput(m_prompter, parentWidget() ? parentWidget() : this, &m_preview));
    // The parameters travel beside the SQL text and must come from the same built query, or they
    // would not fit its placeholders.
    if (auto printed = reports.PrintInquiries(query->sql, preview, query->params); !printed) {
        m_prompter.error(messageCaption(), printed.failure().message);
        return false;
    }
    return true;
}

void ShowPrintInquiry(const std::shared_ptr<db::Connection> &connection, prompt::Prompter &prompter, const FormatSettings &formats,
                      const QString &inqNo, QWidget *parent)
{
    TfrmPrintInquiry dialog(connection, prompter, formats, parent);
    // Filling in the number fires textChanged and so updateState(): a non-empty inqNo opens the
    // dialog with the other filters already disabled. An empty one changes nothing, and the dialog
    // starts with those filters available.
    dialog.edInquiryNo->setText(inqNo);
    dialog.exec();
}

} // namespace kv::bugs
