/*
 * Edits one settings row in a modal dialog. Show() reads the row and hands a copy to the
 * constructor, which builds the controls and then calls LoadOptions() to fill them. OK runs
 * save(), which moves the control states back into m_row and stores it over the same connection.
 * Until then the edits live in the controls alone, so Cancel drops them without touching the
 * stored options.
 */
#include "bugsoptionsform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::bugs {

TBugsOptionsForm::TBugsOptionsForm(db::Connection &connection, BugSettingsRow row, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_row(std::move(row))
{
    setObjectName(QStringLiteral("TBugsOptionsForm"));
    setWindowTitle(QStringLiteral("Known Issue Options"));
    auto *tabs = new QTabWidget(this);
    auto *page = new QWidget;
    tabs->addTab(page, QStringLiteral("General Settings"));
    auto *pageLayout = new QVBoxLayout(page);
    cbAllowQuickFilter = new QCheckBox(QStringLiteral("&Allow Quick Filtering"));
    cbAllowQuickFilter->setObjectName(QStringLiteral("cbAllowQuickFilter"));
    pageLayout->addWidget(cbAllowQuickFilter);
    GroupBox1 = new QGroupBox;
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *group = new QFormLayout(GroupBox1);
    ComboBox1 = new QComboBox;
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(optionSearchFields());
    group->addRow(QStringLiteral("Default &Search Field:"), ComboBox1);
    cbFilterInquiry = new QCheckBox(QStringLiteral("De&fault when opened from Inquiry."));
    cbFilterInquiry->setObjectName(QStringLiteral("cbFilterInquiry"));
    cbInquiryDescription = new QCheckBox(QStringLiteral("Auto fill from &Inquiry Description"));
    cbInquiryDescription->setObjectName(QStringLiteral("cbInquiryDescription"));
    group->addRow(cbFilterInquiry);
    group->addRow(cbInquiryDescription);
    pageLayout->addWidget(GroupBox1);

    auto *types = new QGroupBox(QStringLiteral("Default Type Filters"));
    auto *typeRow = new QHBoxLayout(types);
    // A button's position in this table ties it to its setting: button i shows and edits
    // typeShown[i], so row 1, "Wish Items", edits typeShown[1]. Reordering the rows would attach
    // stored flags to the wrong issue types.
    const struct {
        const char *name;
        const char *hint;
        const char *label;
    } buttons[kIssueTypeCount] = {{"BtnBug", "Toggle filter view Bug items", "Bugs/\nDefects"},
                                  {"BtnWizard", "Toggle filter view Wish items", "Wish Items"},
                                  {"BtnHammer", "Toggle filter veiw Enhancement items", "Enhancements"},
                                  {"BtnBook", "Toggle filter view Documentation items", "Documentation"},
                                  {"BtnInfo", "Toggle filter view Information items", "Information"},
                                  {"BtnHelp2", "Toggle filter view Other items.", "Other/\nUnknown"}};
    for (int i = 0; i < kIssueTypeCount; ++i) {
        auto *b = new QToolButton;
        b->setObjectName(QLatin1String(buttons[i].name));
        b->setToolTip(QLatin1String(buttons[i].hint));
        b->setText(QLatin1String(buttons[i].label));
        b->setCheckable(true);
        b->setMinimumSize(80, 44);
        typeButtons[i] = b;
        typeRow->addWidget(b);
    }
    pageLayout->addWidget(types);
    pageLayout->addStretch();

    auto *box = new QDialogButtonBox;
    QPushButton *ok = box->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    box->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("Button2"));
    // The dialog is accepted only after the store succeeded. On failure the message is shown and
    // the window stays open with the user's choices intact, so OK can be pressed again.
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        auto saved = save();
        if (!saved) {
            QMessageBox::critical(this, windowTitle(), saved.failure().message);
            return;
        }
        accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(box);
    // Search defaults mean something only while quick filtering is allowed, so the group follows
    // the check box. LoadOptions() runs after this connect and after every control exists, because
    // it writes to all of them.
    connect(cbAllowQuickFilter, &QCheckBox::toggled, GroupBox1, &QWidget::setEnabled);
    LoadOptions();
    setFixedSize(sizeHint());
}

void TBugsOptionsForm::LoadOptions()
{
    const BugSettings &s = m_row.settings;
    cbAllowQuickFilter->setChecked(s.quickFilter);
    cbFilterInquiry->setChecked(s.filterInquiry);
    cbInquiryDescription->setChecked(s.inquiryDescription);
    // The stored field is matched by its text, not by position. If the list does not contain it,
    // findText() gives -1 and "Description" is chosen instead; a stored "Description" is simply
    // found at the first attempt.
    const int field = ComboBox1->findText(s.filterDefaultField);
    ComboBox1->setCurrentIndex(field >= 0 ? field : ComboBox1->findText(QStringLiteral("Description")));
    for (int i = 0; i < kIssueTypeCount; ++i)
        typeButtons[i]->setChecked(s.typeShown[i]);
    // Set directly because toggled() fires only on a change: the box starts unchecked, so loading
    // quickFilter == false emits nothing and the group would stay enabled.
    GroupBox1->setEnabled(cbAllowQuickFilter->isChecked());
}

// Copies each control into m_row before storing, including those in a disabled GroupBox1, so
// switching quick filtering off keeps its sub-options for later. When the store fails, m_row
// already holds the edited values; a further attempt overwrites them from the controls again.
Result<void> TBugsOptionsForm::save()
{
    BugSettings &s = m_row.settings;
    s.quickFilter = cbAllowQuickFilter->isChecked();
    s.filterInquiry = cbFilterInquiry->isChecked();
    s.inquiryDescription = cbInquiryDescription->isChecked();
    s.filterDefaultField = ComboBox1->currentText();
    for (int i = 0; i < kIssueTypeCount; ++i)
        s.typeShown[i] = typeButtons[i]->isChecked();
    return saveBugSettings(m_connection, m_row);
}

// Blocks until the dialog closes. Only a failed read comes back as an error; OK and Cancel both
// return success, so a caller cannot tell from the result whether options changed. Failed saves
// are reported inside the dialog.
Result<void> TBugsOptionsForm::Show(db::Connection &connection, QWidget *parent)
{
    auto row = loadBugSettings(connection);
    if (!row)
        return row.failure();
    TBugsOptionsForm dialog(connection, *row, parent);
    dialog.exec();
    return {};
}

} // namespace kv::bugs
