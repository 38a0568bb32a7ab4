/*
 * Searches inquiries by field, value, dates and place to look, and lets the user pick one row of
 * the result. The model keeps the dates and the rows: readDates copies the date widgets into it
 * just before a search, and showDates refreshes them from it after a preset is chosen. m_results
 * presents the model's rows to the grid and is reloaded after each successful search. The two
 * GetSelected methods turn the grid's current row into the caller's answer.
 */
#include "inquirylookup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::inquiry {

Tfrm_InquiryLookup::Tfrm_InquiryLookup(DialogServices services, QWidget *parent)
    : QDialog(parent), m_model(std::move(services)), m_field(new QComboBox(this)), m_value(new QLineEdit(this)),
      m_start(new QDateEdit(this)), m_end(new QDateEdit(this)), m_useStart(new QCheckBox(QStringLiteral("Fro&m"), this)),
      m_useEnd(new QCheckBox(QStringLiteral("&To"), this)), m_dates(new QButtonGroup(this)), m_lookIn(new QButtonGroup(this)),
      m_grid(new QTableView(this)), m_results(new LookupResultsModel(m_model, m_grid)), m_ok(nullptr)
{
    setWindowTitle(QStringLiteral("Find Inquiry"));
    m_field->setObjectName(QStringLiteral("cbxField"));
    for (const LookupField &f : m_model.fields())
        m_field->addItem(f.caption);
    // The combo is filled in the order of fields(), so the model's index fits it; the filling must
    // come first.
    m_field->setCurrentIndex(m_model.defaultFieldIndex());
    m_value->setObjectName(QStringLiteral("edtValue"));
    auto *search = new QPushButton(QStringLiteral("&Search"), this);
    search->setObjectName(QStringLiteral("btnSearch"));
    connect(search, &QPushButton::clicked, this, &Tfrm_InquiryLookup::btnSearchClick);

    auto *top = new QFormLayout;
    top->addRow(QStringLiteral("&Field to Search"), m_field);
    auto *valueRow = new QHBoxLayout;
    valueRow->addWidget(m_value, 1);
    valueRow->addWidget(search);
    top->addRow(QStringLiteral("S&earch For"), valueRow);

    auto *datesBox = new QGroupBox(QStringLiteral("&Dated Between"), this);
    auto *datesGrid = new QVBoxLayout(datesBox);
    auto *range = new QHBoxLayout;
    m_start->setObjectName(QStringLiteral("dtpStart"));
    m_end->setObjectName(QStringLiteral("dtpEnd"));
    m_start->setCalendarPopup(true);
    m_end->setCalendarPopup(true);
    // The operator's date form, as everywhere in the inquiry dialogs.
    m_start->setDisplayFormat(m_model.dateDisplayFormat());
    m_end->setDisplayFormat(m_model.dateDisplayFormat());
    range->addWidget(m_useStart);
    range->addWidget(m_start);
    range->addWidget(m_useEnd);
    range->addWidget(m_end);
    datesGrid->addLayout(range);
    auto *choices = new QHBoxLayout;
    const QStringList dateCaptions{QStringLiteral("Tod&ay"),      QStringLiteral("Yeste&rday"), QStringLiteral("Past &Week"),
                                   QStringLiteral("Past Mo&nth"), QStringLiteral("Past &Year"), QStringLiteral("All Time")};
    for (int i = 0; i < dateCaptions.size(); ++i) {
        auto *b = new QRadioButton(dateCaptions.at(i), datesBox);
        // The position in the list becomes the button's id, and the click handler casts that id to
        // DateRange: Today is 0, Past Week 2, All Time 5. The captions must therefore keep the
        // order of the enum's values.
        m_dates->addButton(b, i);
        choices->addWidget(b);
    }
    datesGrid->addLayout(choices);
    // idClicked comes from a click, not from setChecked. The model takes the chosen range first,
    // then showDates copies its dates over whatever was set by hand.
    connect(m_dates, &QButtonGroup::idClicked, this, [this](int id) {
        m_model.chooseDates(InquiryLookupModel::DateRange(id));
        showDates();
    });

    auto *lookInBox = new QGroupBox(QStringLiteral("&Look In"), this);
    auto *lookInLayout = new QHBoxLayout(lookInBox);
    const QStringList lookInCaptions{QStringLiteral("All"), QStringLiteral("Current"), QStringLiteral("History")};
    for (int i = 0; i < lookInCaptions.size(); ++i) {
        auto *b = new QRadioButton(lookInCaptions.at(i), lookInBox);
        m_lookIn->addButton(b, i);
        lookInLayout->addWidget(b);
    }
    m_lookIn->button(0)->setChecked(true);

    m_grid->setObjectName(QStringLiteral("VirtualStringTree1"));
    m_grid->setModel(m_results);
    // The widths come after setModel because the header has no columns to size before it.
    const QList<int> widths = LookupResultsModel::columnWidths();
    for (int c = 0; c < widths.size(); ++c)
        m_grid->setColumnWidth(c, widths.at(c));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        if (focusedRow() >= 0)
            accept();
    });

    auto *buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("dlg_Buttons"));
    m_ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    // Stays off until a search has succeeded; btnSearchClick turns it on.
    m_ok->setEnabled(false);
    m_ok->setDefault(false);
    m_ok->setAutoDefault(false);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *middle = new QHBoxLayout;
    middle->addWidget(datesBox, 3);
    middle->addWidget(lookInBox, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addWidget(m_grid, 1);
    layout->addWidget(buttons);
    showDates();
    m_value->setFocus();
}

// A missing date only unticks its box; the date edit keeps the day it showed last.
void Tfrm_InquiryLookup::showDates()
{
    m_useStart->setChecked(m_model.startDate.has_value());
    m_useEnd->setChecked(m_model.endDate.has_value());
    if (m_model.startDate)
        m_start->setDate(*m_model.startDate);
    if (m_model.endDate)
        m_end->setDate(*m_model.endDate);
}

// The tick decides, not the edit: with From ticked at 1 March and To unticked, startDate is 1
// March and endDate is empty, whatever day the To edit shows.
void Tfrm_InquiryLookup::readDates()
{
    m_model.startDate = m_useStart->isChecked() ? std::optional<QDate>(m_start->date()) : std::nullopt;
    m_model.endDate = m_useEnd->isChecked() ? std::optional<QDate>(m_end->date()) : std::nullopt;
}

void Tfrm_InquiryLookup::btnSearchClick()
{
    readDates();
    // checkedId() is -1 when no button is checked; max turns that into 0, the id of All.
    const auto lookIn = InquiryLookupModel::LookIn(std::max(0, m_lookIn->checkedId()));
    // On a failed search the method returns before the grid is reloaded or the OK button is
    // touched.
    if (!m_model.search(m_field->currentText(), m_value->text(), lookIn))
        return;
    m_results->reload();
    // reload() has to run first so that the grid knows the new rows. Selecting row 0 also makes it
    // the current row, which is what focusedRow reads.
    if (m_model.rowCount() > 0)
        m_grid->selectRow(0);
    m_ok->setText(m_model.okCaption());
    m_ok->setEnabled(true);
}

// Goes by the grid's current index, not by its selection; -1 stands for no current row and is
// passed on to the model as it is.
int Tfrm_InquiryLookup::focusedRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

QString Tfrm_InquiryLookup::GetSelectedInquiryId() const { return m_model.GetSelectedInquiryId(focusedRow()); }

QString Tfrm_InquiryLookup::GetSelectedInqNo() const { return m_model.GetSelectedInqNo(focusedRow()); }

} // namespace kv::inquiry
