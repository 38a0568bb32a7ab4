/*
 * Lets the user tick which notes, and whether linked inquiries, go into the printed issue list.
 * The constructor wires OK and Cancel to accept and reject; the caller runs the dialog and then
 * reads options(). The boxes start unticked, so accepting at once gives five options that are
 * false.
 */
#include "bugreportoptionsdlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace kv::bugs {

TBugReportOptionsDlg::TBugReportOptionsDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TBugReportOptionsDlg"));
    setWindowTitle(QStringLiteral("Issue Report Options"));
    auto *layout = new QVBoxLayout(this);
    // The pointer is taken by reference, so that the call sets the member itself.
    auto box = [&](QCheckBox *&b, const char *name, const char *caption) {
        b = new QCheckBox(QLatin1String(caption));
        b->setObjectName(QLatin1String(name));
        layout->addWidget(b);
    };
    box(cbProblem, "cbProblem", "Include Problem Notes");
    box(cbResolution, "cbResolution", "Include Resolution Notes");
    box(cbTechnical, "cbTechnical", "Include Technical Notes");
    box(cbRelease, "cbRelease", "Include Release Notes");
    box(cbLinks, "cbLinks", "Include Linked Inquiries");
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Taken last, when the layout already holds all the rows.
    setFixedSize(sizeHint());
}

BugReportOptions TBugReportOptionsDlg::options() const
{
    BugReportOptions o;
    o.problemNotes = cbProblem->isChecked();
    o.resolutionNotes = cbResolution->isChecked();
    o.technicalNotes = cbTechnical->isChecked();
    o.releaseNotes = cbRelease->isChecked();
    o.linkedInquiries = cbLinks->isChecked();
    return o;
}

} // namespace kv::bugs
