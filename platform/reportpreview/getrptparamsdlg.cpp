/*
 * Shows the rows of a ReportParamsModel as controls and writes the user's input back into them.
 * RenderParams() lets the model build its rows and then makes one control per row, in the same
 * order; that shared index is the only link between the two lists. Input reaches the model when
 * model() is called, and the methods that give values or the title, or fill the engine, go through
 * it. RenderParams() must therefore come before them.
 */
#include "getrptparamsdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kv::reports {

TGetRptParamsDlg::TGetRptParamsDlg(ReportParamsModel model, QWidget *parent)
    : QDialog(parent), m_model(std::move(model))
{
    setWindowTitle(QStringLiteral("Specify Report Parameters"));
    setObjectName(QStringLiteral("GetRptParamsDlg"));
    setFixedSize(369, 355);
    auto *layout = new QVBoxLayout(this);
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(frame);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *box = new QWidget;
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    m_rowPanel = new QWidget(box);
    boxLayout->addWidget(m_rowPanel);
    // The stretch takes the spare height, so a few rows stay at the top of the scroll area.
    boxLayout->addStretch();
    scroll->setWidget(box);
    frameLayout->addWidget(scroll);
    layout->addWidget(frame);
    m_setDefault = new QCheckBox(QStringLiteral("Set as Report Default"), this);
    m_setDefault->setVisible(false);
    m_setDefault->setEnabled(false);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

Result<void> TGetRptParamsDlg::RenderParams(const QDomElement &report)
{
    // A refused report returns before any control is touched.
    if (auto rendered = m_model.renderParams(report); !rendered)
        return rendered;
    qDeleteAll(m_controls);
    m_controls.clear();
    for (const ReportParamsModel::Row &row : m_model.rows()) {
        QWidget *control = nullptr;
        // A check box carries its own caption, so only the other kinds get a label.
        if (row.kind != ReportParamsModel::Kind::Check) {
            auto *label = new QLabel(row.caption, m_rowPanel);
            label->move(16, row.top);
            label->resize(140, 17);
        }
        switch (row.kind) {
        case ReportParamsModel::Kind::Text: {
            auto *edit = new QLineEdit(row.text, m_rowPanel);
            edit->setGeometry(160, row.top - 3, 153, 21);
            control = edit;
            break;
        }
        case ReportParamsModel::Kind::Choice: {
            auto *combo = new QComboBox(m_rowPanel);
            combo->setEditable(true);
            combo->addItems(row.choices);
            // A default that is not among the choices, compared with case, is shown as typed text
            // instead of being lost.
            const int at = row.choices.indexOf(row.text);
            if (at >= 0)
                combo->setCurrentIndex(at);
            else
                combo->setEditText(row.text);
            combo->setGeometry(160, row.top - 3, 153, 21);
            control = combo;
            break;
        }
        case ReportParamsModel::Kind::Date: {
            auto *edit = new QDateEdit(row.date, m_rowPanel);
            edit->setCalendarPopup(true);
            edit->setGeometry(160, row.top - 3, 153, 21);
            control = edit;
            break;
        }
        case ReportParamsModel::Kind::Check: {
            auto *check = new QCheckBox(row.caption, m_rowPanel);
            check->setLayoutDirection(Qt::RightToLeft); // the caption left of the box
            check->setChecked(row.checked);
            check->setGeometry(15, row.top, 158, 17);
            control = check;
            break;
        }
        }
        control->setObjectName(row.objectName);
        // Each kind above sets `control`, so each row adds exactly one entry. Skipping a row here
        // would shift the later values to the wrong parameters.
        m_controls.append(control);
    }
    // The controls are placed by coordinates, not by a layout, so the panel has no height of its
    // own. Without this minimum the scroll area could not tell how far to scroll.
    m_rowPanel->setMinimumHeight(m_model.panelHeight());
    if (!m_controls.isEmpty())
        m_controls.first()->setFocus();
    return {};
}

void TGetRptParamsDlg::readControls()
{
    auto &rows = m_model.rows();
    // Both limits are tested, so the loop stays in range when the lists differ in length. The
    // control's class decides which field of the row is written.
    for (int i = 0; i < rows.size() && i < m_controls.size(); ++i) {
        QWidget *c = m_controls[i];
        if (auto *edit = qobject_cast<QLineEdit *>(c))
            rows[i].text = edit->text();
        else if (auto *combo = qobject_cast<QComboBox *>(c))
            rows[i].text = combo->currentText();
        else if (auto *date = qobject_cast<QDateEdit *>(c))
            rows[i].date = date->date();
        else if (auto *check = qobject_cast<QCheckBox *>(c))
            rows[i].checked = check->isChecked();
    }
}

const ReportParamsModel &TGetRptParamsDlg::model()
{
    // Reads the controls on each call, so the caller gets what is on screen now. The returned
    // reference is to the dialog's own model and changes with the next call.
    readControls();
    return m_model;
}

QString TGetRptParamsDlg::GetValues()
{
    return model().values();
}

QString TGetRptParamsDlg::GetReportTitle()
{
    return model().reportTitleWithValues();
}

Result<void> TGetRptParamsDlg::SetFastReportValues(report::ReportEngine &engine)
{
    return model().setEngineValues(engine);
}

QWidget *TGetRptParamsDlg::control(const QString &name) const
{
    const auto &rows = m_model.rows();
    for (int i = 0; i < rows.size() && i < m_controls.size(); ++i)
        if (rows[i].name == name)
            return m_controls[i];
    return nullptr;
}

} // namespace kv::reports
