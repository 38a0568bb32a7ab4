#pragma once
// The known-issue window: the issue's main values, its four note pages
// (TTabNoteFieldForm), its attachments (TBugLinksForm) and its linked
// inquiries (TBugInquiriesForm). OK checks the values and stores everything;
// Save stores without closing; a read-only window (another opener holds the
// issue, or no right to edit) offers no changes.
#include <bugs/bugdetails.h>
#include <bugs/bugdetailsmodels.h>

#include <client/reports/reportsinternal.h>

#include <dialogs/notemodel.h>

#include <functional>

#include <QDialog>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMimeData;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeView;

namespace kv::links {
struct TKVDragNDropLink;
}

namespace kv::bugs {

class TTabNoteFieldForm : public QWidget {
    Q_OBJECT
public:
    TTabNoteFieldForm(BugDetailsModel &model, QString column, QString caption, inquiry::NoteAsker asker, QWidget *parent = nullptr);
    void refresh();
    void BtnInsertRecordClick();

    QPushButton *BtnInsertRecord;
    QPlainTextEdit *edNotes;

private:
    BugDetailsModel &m_model;
    QString m_column;
    QString m_caption;
    inquiry::NoteAsker m_asker;
};

class TBugInquiriesForm : public QWidget {
    Q_OBJECT
public:
    TBugInquiriesForm(BugDetailsModel &model, QWidget *parent = nullptr);
    void Refresh();
    int currentRow() const;
    bool selectRow(int row);
    void btnLinkClick();
    void btnUnlinkClick();
    void btnOpenClick();

    QTreeView *vstInquiries;
    QPushButton *btnLink;
    QPushButton *btnUnlink;
    QPushButton *btnOpen;

Q_SIGNALS:
    void linksChanged();

private:
    void focusChanged();
    // "View Inquiry": the window was opened from an inquiry.
    bool viewsInquiries() const;
    BugDetailsModel &m_model;
    LinkedInquiriesModel *m_rows;
};

// "Known Issue Link Properties": the launch type, description and file of
// one attachment, with who made it and when. It only collects the values.
class TBugLinkPropertiesDlg : public QDialog {
    Q_OBJECT
public:
    TBugLinkPropertiesDlg(const QList<LaunchType> &types, prompt::Prompter *prompter, QWidget *parent = nullptr);

    // Fills the dialog; the type whose key is `linkType` is chosen (none when
    // no type has it, or the first type when `firstWhenUnknown`).
    void setValues(qint64 linkType, const QString &descr, const QString &fileName, const QString &createdBy, const QString &createdOn,
                   bool firstWhenUnknown = false);
    // The chosen type's key; 0 when none.
    qint64 linkType() const;
    QString description() const;
    QString fileName() const;
    QString createdBy() const;
    void edFilenameButtonClick();
    // Colours the file name: green when the file exists, red when it does not.
    void tmrCheckFilenameTimer();

    QComboBox *edType;
    QLineEdit *edDescription;
    QLineEdit *edFilename;
    QToolButton *btnBrowse;
    QLabel *lblCreatedBy;
    QLabel *lblCreatedOn;
    QTimer *tmrCheckFilename;
    QPushButton *btnOK;
    QPushButton *btnCancel;

private:
    prompt::Prompter *m_prompter;
};

// The "Attachments" page: the issue's links to files, made, changed, removed
// and launched here, and files or messages dropped onto it.
class TBugLinksForm : public QWidget {
    Q_OBJECT
public:
    TBugLinksForm(BugDetailsModel &model, QWidget *parent = nullptr);
    void FillTree();
    int currentRow() const; // the attachment's index, -1 when none
    bool selectRow(int attachment);
    void btnNewClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnLaunchClick();
    // Stores the dropped items in the links folder and makes an attachment of
    // each through the properties dialog. Called after the drop has returned.
    void ProcessDrop(const QList<links::TKVDragNDropLink> &items);
    bool canAcceptDrop(const QMimeData &data) const;
    void dropData(const QMimeData &data);

    QTreeView *vstLinks;
    QPushButton *btnNew;
    QPushButton *btnDelete;
    QPushButton *btnEdit;
    QPushButton *btnLaunch;

Q_SIGNALS:
    void attachmentsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusChanged();
    QList<LaunchType> &types();
    BugDetailsModel &m_model;
    BugAttachmentsModel *m_rows;
    QList<LaunchType> m_types;
    bool m_typesRead = false;
    int m_sortColumn = 3;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

class TfrmBugDetails : public QDialog {
    Q_OBJECT
public:
    // `model` has the issue open already (or a new one); it is not owned.
    TfrmBugDetails(BugDetailsModel &model, inquiry::NoteAsker asker, QWidget *parent = nullptr);

    BugDetailsModel &model() { return m_model; }
    TTabNoteFieldForm *notePage(int index) const { return m_notes[index]; }
    TBugInquiriesForm *inquiriesPage() const { return m_inquiries; }
    TBugLinksForm *attachmentsPage() const { return m_attachments; }

    // The editors' values into the model.
    void CollectEntries();
    // Save: stores without closing; false (the error shown) when it fails.
    bool BtnSaveClick();
    void BtnAttachFilesClick();
    void BtnLinkClick();
    void BtnSendEMailClick();
    // Print: the issue as the window holds it, in the single known-issue
    // printout, sent to the printer (nothing is saved).
    void BtnPrintClick();
    // Where Print sends the pages; by default the default printer.
    void setReportOutput(client::reports::ReportOutput output) { m_reportOutput = std::move(output); }
    void setFlag(int flag);

    QTabWidget *pgTabs;
    QLabel *lblBugName;
    QLabel *lblReadOnly;
    QComboBox *edIssueType;
    QComboBox *cbxCategory;
    QComboBox *cbxProduct;
    QLineEdit *edDescription;
    QComboBox *ORVledStatus;
    QComboBox *cbxPriority;
    QComboBox *cbxOwner;
    QLabel *lblCreatedBy;
    QLabel *lblCreatedOn;
    QDateEdit *dteEstComp;
    QDateEdit *dteFixedDate;
    QComboBox *cbxFixedBy;
    QLineEdit *edLogVersion;
    QLineEdit *edFixedVersion;
    QLineEdit *edEffort;
    QToolButton *btnFlag;
    QToolButton *btnExpandTab;
    QWidget *pnlGroupBox;
    QPushButton *BtnSave;
    QPushButton *BtnAttachFiles;
    QPushButton *BtnLink;
    QPushButton *BtnSendEMail;
    QPushButton *BtnPrint;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    void done(int result) override;

private:
    void LoadBug();
    void cbxCategoryChange();
    void updateInquiriesCaption();
    void updateAttachmentsCaption();
    void updateLinkButton();
    void warn(const QString &text);
    QWidget *editorOf(BugField field) const;
    BugDetailsModel &m_model;
    BugLookups m_lookups;
    QList<BugLookupItem> m_products;
    TTabNoteFieldForm *m_notes[4] = {};
    TBugInquiriesForm *m_inquiries = nullptr;
    TBugLinksForm *m_attachments = nullptr;
    bool m_loading = false;
    client::reports::ReportOutput m_reportOutput;
};

} // namespace kv::bugs
