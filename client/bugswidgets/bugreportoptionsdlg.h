#pragma once
// "Issue Report Options": which notes the known-issue list printout includes.
#include <bugs/bugprint.h>

#include <QDialog>

class QCheckBox;

namespace kv::bugs {

class TBugReportOptionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TBugReportOptionsDlg(QWidget *parent = nullptr);
    BugReportOptions options() const;

    QCheckBox *cbProblem;
    QCheckBox *cbResolution;
    QCheckBox *cbTechnical;
    QCheckBox *cbRelease;
    QCheckBox *cbLinks;
};

} // namespace kv::bugs
