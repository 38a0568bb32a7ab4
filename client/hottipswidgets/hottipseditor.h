#pragma once
// The hot tip editor (THotTipsEditor) over HotTipEditorModel, and its
// template picker (THotTipsTemplateSelector). The caller prepares it with
// NewHotTip or EditHotTip and shows it modally; OK saves once.
#include <client/hottips/hottipeditor.h>
#include <client/hottips/hottiplists.h>

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QToolBar;
class QTreeView;

namespace kv::spelling {
class SpellChecker;
class SpellHighlighter;
}

namespace kv::hottips {

class THotTipsTemplateSelector : public QDialog {
    Q_OBJECT
public:
    THotTipsTemplateSelector(HotTipEditorModel &model, QWidget *parent = nullptr);
    TemplateContent content;
    QListView *lstTemplates;
    ChoiceListModel *templateRows;
    QPushButton *btnOK;

protected:
    void accept() override;

private:
    HotTipEditorModel &m_model;
};

class THotTipsEditor : public QDialog {
    Q_OBJECT
public:
    explicit THotTipsEditor(HotTipContext context, QWidget *parent = nullptr);
    ~THotTipsEditor() override;

    // Prepares a new tip; false (after telling the user) when no number was given.
    bool NewHotTip();
    // Prepares an existing tip under its edit lock; false (after telling the
    // user) when it is missing or, with LockPolicy::Required, locked.
    bool EditHotTip(qint64 hotTipsId, HotTipEditorModel::LockPolicy lock);

    HotTipEditorModel &model() { return m_model; }

    QLineEdit *edtTipName;
    QLineEdit *edtDescription;
    QTabWidget *RzPageControl1;
    QComboBox *edCategory, *edProduct, *edManager, *edStatus;
    QCheckBox *chkPrint, *chkEmail, *chkPublish;
    QLabel *lblModifiedOn, *lblModifiedBy;
    QTextEdit *rve;
    // Spelling checked as the body is typed; null without a dictionary.
    spelling::SpellHighlighter *rveSpelling = nullptr;
    QListView *lvKeywords;
    QTreeView *lvAttachments;
    ChoiceListModel *keywordRows;
    AttachmentListModel *attachmentRows;
    QPushButton *btnOk, *btnCancel;
    QToolBar *tbEditor, *tbKeywords, *tbAttachments;

public Q_SLOTS:
    void btnOkClick();
    void btnAddKeywordClick();
    void btnDeleteKeywordClick();
    void btnEditKeywordClick();
    void btnInsertAttachmentClick();
    void btnDeleteAttachmentClick();
    void btnEditAttachmentClick();
    void actInsertTemplateExecute();

private:
    void fillLists();
    void showValues();
    void takeValues();
    void edCategoryChange();
    void refreshKeywords();
    void refreshAttachments();
    void applyReadOnly();
    void error(const QString &text);
    bool reportFailure(const Error &e);

    HotTipContext m_context;
    HotTipEditorModel m_model;
    std::unique_ptr<spelling::SpellChecker> m_spellChecker;
    bool m_filling = false;
};

} // namespace kv::hottips
