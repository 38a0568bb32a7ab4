#pragma once

// TfrmInqRec: the inquiry window as widgets, a thin shell over
// TInquiryRecordModel. It shows the header, the notes, the tab strip (pages
// made on first selection, embedded when they are widgets), the toolbar, the
// state panel, the time fields and the call timer pane, and forwards every
// command to the model. It is the rule book's inquiry window (IInquiryWindow):
// ShowModal runs the dialog's modal loop.

#include <window/inquiryrecord.h>
#include <window/inquirywindowseam.h>

#include <QDialog>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class QToolBar;

namespace kv::prompt {
class Prompter;
}

namespace kv::inquiry {

// A tab page that is a widget: the strip embeds it.
class IWidgetTab {
public:
    virtual ~IWidgetTab() = default;
    virtual QWidget *PageWidget() = 0;
};

class TfrmInqRec final : public QDialog, public IInquiryWindow {
    Q_OBJECT
public:
    explicit TfrmInqRec(InquiryRecordServices services, QWidget *parent = nullptr);
    ~TfrmInqRec() override;

    // IInquiryWindow
    void SetReadOnly(bool readOnly) override;
    void LoadInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry) override;
    void AddLink(const std::shared_ptr<data::ILINKS> &link) override;
    ModalResult ShowModal() override;

    TInquiryRecordModel &model() { return *m_model; }
    // The window's modal result as the model ended it (mrOk, mrCancel, ...).
    int windowResult() const { return m_windowResult; }

public Q_SLOTS:
    void btnOkClick();
    void btnCancelClick();
    void btnReferClick();
    void btnFinishClick();
    void actInquirySaveExecute();
    void actTimerStartExecute();
    void actTimerStopExecute();
    void actTimerResetExecute();
    void Timer1Timer();
    void actInquiryAddProbNoteExecute();
    void actInquiryAddResNoteExecute();
    void actInquiryCopyExecute();
    void actInquiryExpandNotesExecute();
    void actInquiryScheduleExecute();
    void actInquiryPrintExecute();
    void btnUserFieldsClick();

    // Escape ends as Cancel does: the model drops its changes and the rule
    // book is told Cancel (a plain reject would read as a close after a save).
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void showModel();
    void readHeader();
    void showTabs();
    void tabChanged(int index);
    void endWith(int result);
    void focusInvalidField();
    void buildCommands(QToolBar *tools);
    void buildLaunchMenu();
    void updateCommands();
    void runCommand(const std::function<void()> &command);

    prompt::Prompter *m_prompter; // the model's; declared first, filled before the services move on
    std::unique_ptr<TInquiryRecordModel> m_model;
    int m_windowResult = mrNone;
    bool m_filling = false;

    QLineEdit *edtContactName, *RzbedCompany, *edtPhone, *edtExtension, *edtEmail;
    QComboBox *cbxCategory, *cbxProducts, *cbxPriority;
    QLineEdit *orvledDescription, *ORVledStatus, *ORVledLine, *rzdteDueDate;
    QCheckBox *chkBillable, *cbWorkflow;
    QPlainTextEdit *memOrigProbNotes, *ResolutionNotes;
    QPushButton *btnAddProbNote, *btnAddResNote;
    QRadioButton *rbResolutionNotes, *rbContactNotes;
    QLabel *lblResolutionNotes;
    QLabel *lblStateInfo, *lbl_OwnerView, *lbl_Timer;
    QLineEdit *TimeOpenEdit, *TimeWrkEdit;
    QTabWidget *tabStrip;
    QPushButton *btnOk, *btnCancel, *btnRefer, *btnFinish;
    QAction *actInquirySave, *actRefer, *actFinish, *actTimerStart, *actTimerStop, *actTimerReset;
    QAction *actInquiryHotTips, *actInquiryEmail, *actInquirySearch, *actInquiryIssues, *actInquiryPrint, *actInquirySchedule,
        *actShowCatProdList, *actInquiryCreateRMA, *actInquiryCopy, *act_AddStickyNote, *actInquiryExpandNotes, *actCompanyDetails;
    QPushButton *RzmbnFlags, *btnUserFields, *rzmubInquiryLaunch;
    QMenu *m_flagMenu, *m_launchMenu;
    QWidget *m_tabArea;
    QTimer *m_tick;
};

// Fills the rule book's window seam: every OpenInquiry shows a new TfrmInqRec.
std::function<std::unique_ptr<IInquiryWindow>()> MakeInquiryWindowFactory(std::function<InquiryRecordServices()> services);

} // namespace kv::inquiry
