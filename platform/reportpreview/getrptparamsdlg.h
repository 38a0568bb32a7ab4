#pragma once

#include <reportcatalogue/reportparams.h>

#include <QDialog>
#include <QList>

class QCheckBox;
class QWidget;

namespace kv::reports {

// "Specify Report Parameters": one row per shown parameter of a report,
// built at run time by RenderParams. The rules and values live in
// ReportParamsModel; this window shows its rows and writes the input back.
class TGetRptParamsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TGetRptParamsDlg(ReportParamsModel model, QWidget *parent = nullptr);

    // Builds the rows; on failure the dialog must not be shown.
    [[nodiscard]] Result<void> RenderParams(const QDomElement &report);
    QString GetValues();
    QString GetReportTitle();
    [[nodiscard]] Result<void> SetFastReportValues(report::ReportEngine &engine);

    const ReportParamsModel &model();
    // The control of a parameter by its name as stored (nullptr when it has none).
    QWidget *control(const QString &name) const;

private:
    void readControls();

    ReportParamsModel m_model;
    QWidget *m_rowPanel = nullptr;
    QCheckBox *m_setDefault = nullptr;
    QList<QWidget *> m_controls; // one per row of the model, in order
};

} // namespace kv::reports
