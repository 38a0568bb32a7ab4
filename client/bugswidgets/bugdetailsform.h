#pragma once
// The known-issue window: the main values, its four note pages
// (TTabNoteFieldForm) and its linked inquiries (TBugInquiriesForm). OK stores
// the notes and link changes; a read-only window (another opener holds the
// issue, or no right to edit) offers no changes.
#include <bugs/bugdetails.h>

#include <dialogs/notemodel.h>

#include <QDialog>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTreeView;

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
    BugDetailsModel &m_model;
    QStandardItemModel *m_rows;
    bool m_filling = false;
};

class TfrmBugDetails : public QDialog {
    Q_OBJECT
public:
    // `model` has the issue open already; it is not owned.
    TfrmBugDetails(BugDetailsModel &model, inquiry::NoteAsker asker, QWidget *parent = nullptr);

    BugDetailsModel &model() { return m_model; }
    TTabNoteFieldForm *notePage(int index) const { return m_notes[index]; }
    TBugInquiriesForm *inquiriesPage() const { return m_inquiries; }

    QTabWidget *pgTabs;
    QLabel *lblBugName;
    QLabel *lblDescription;
    QLabel *lblReadOnly;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    void done(int result) override;

private:
    void updateInquiriesCaption();
    BugDetailsModel &m_model;
    TTabNoteFieldForm *m_notes[4] = {};
    TBugInquiriesForm *m_inquiries = nullptr;
};

} // namespace kv::bugs
