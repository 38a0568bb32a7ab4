#pragma once
// The known-issue list window: the rows of ViewBugs narrowed by issue type,
// "My Issues" and the quick filter, with the remaining effort; opens an
// issue in its window under the edit lock, deletes, goes to an issue by
// number, prints the list and (for supervisors) edits the options.
#include <bugs/bugcontext.h>
#include <bugs/bugfilters.h>
#include <bugs/buglist.h>
#include <bugs/buglistmodel.h>

#include <dialogs/notemodel.h>
#include <reportpreview/reportpreviewwindow.h>

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeView;



namespace kv::bugs {

class BugDetailsModel;

class TBugsListForm : public QDialog {
    Q_OBJECT
public:
    TBugsListForm(BugContext context, inquiry::NoteAsker asker, QWidget *parent = nullptr);
    // Keeps the quick filter's state for the next list of this program.
    ~TBugsListForm() override;
    // Restores the quick filter of the last list of this program.
    void restoreQuickFilter();

    // The inquiry the list is opened from: its description may fill the quick
    // filter, and an opened issue can link it in one step.
    void setInquiry(qint64 inquiryId, const QString &description);
    // Reads the options; errors are raised (the window does not open).
    [[nodiscard]] Result<void> actLoadSettings();
    void actRefresh();
    void actFilterRecords();
    // A new issue (filled from the list's inquiry when the user agrees, else
    // with the category and product of the last new issue of this program).
    void actNew();
    void actEdit();
    void actDelete();
    void actGotoBug();
    void actOptions();
    // The "Display:" selector: all issues, the saved filters, and (for a
    // supervisor) "Edit Filters ...".
    void FillFilterSelector();
    // Chooses the selector entry with that value and applies it.
    bool selectFilter(int value);
    // Edits the saved filters under the set's lock; the selector is filled again.
    void EditFilters();
    const QString &filterText() const { return m_filterText; }
    filters::TFilterData &filterData() { return *m_filterData; }
    void printList();
    // The "Flag" menu: 1..7 sets that flag on the focused issue, 0 clears it.
    void setFlag(int flag);
    // Opens the issue with that key as Edit does.
    void openBug(qint64 bugsId);
    bool selectBug(qint64 bugsId);
    // Groups the rows by category, then product (the tree shows a node per
    // group), or lists them flat again.
    void setGrouped(bool grouped);
    bool grouped() const;
    void actFullExpand();
    void actFullCollapse();

    const BugList &shown() const { return m_list; }
    report::ReportPreviewWindow *preview() const { return m_preview; }

    QToolButton *typeButtons[kIssueTypeCount];
    QToolButton *BtnUser;
    QToolButton *BtndbFilter;
    QWidget *pnlQuickFilter;
    QComboBox *cbxFilterSelector;
    QWidget *pnlFilter;
    QComboBox *cbFilterStatus;
    QComboBox *cbFilterField;
    QLineEdit *edFilterValue;
    QPushButton *btnApplyFilter;
    QToolButton *BtnTreeview;
    QTreeView *vst;
    QPushButton *BtnDbinsert;
    QPushButton *BtnDbedit;
    QPushButton *BtnDbdelete;
    QPushButton *BtnGoto;
    QPushButton *BtnPrint;
    QPushButton *BtnOptions;
    QPushButton *BtnRefresh;
    QPushButton *BtnClose;
    QLabel *RzStatusPane1;
    QLabel *RzStatusPane2;
    QLabel *RzStatusPane3;

private:
    BugListFilter filter() const;
    void fillGrid();
    void focusChanged();
    qint64 focusedBug() const;
    void error(const QString &text);

    BugContext m_context;
    inquiry::NoteAsker m_asker;
    BugSettings m_settings;
    QList<BugRow> m_rows;
    BugList m_list;
    BugListTreeModel *m_grid;
    QPointer<report::ReportPreviewWindow> m_preview;
    qint64 m_inquiryId = 0;
    QString m_inquiryDescription;
    std::unique_ptr<filters::TFilterData> m_filterData;
    QString m_filterText;
    bool m_fillingSelector = false;
    void filterChosen();
};

// The main window's "Known Issues": the list, shown modally. Errors are shown.
void ShowKnownIssues(const BugContext &context, inquiry::NoteAsker asker, QWidget *parent);
// The inquiry window's "Known Issues": the list for that inquiry.
void ShowKnownIssuesForInquiry(const BugContext &context, inquiry::NoteAsker asker, qint64 inquiryId, const QString &description,
                               QWidget *parent);

} // namespace kv::bugs
