#pragma once
// The composer window: recipients (with look-up buttons), subject, the
// notification subject, the "Send As:" accounts, the template and signature
// boxes with their pickers, the HTML editor with its formatting commands and
// the attachment list. Everything it decides comes from EmailComposer.
#include <compose/composemodels.h>
#include <compose/emailcomposer.h>

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListView;
class QMenuBar;
class QSpinBox;
class QPrinter;
class QPushButton;
class QTextEdit;
class QToolBar;
class QTreeView;
class QWidget;

namespace kv::spelling {
class SpellChecker;
class SpellHighlighter;
} // namespace kv::spelling

namespace kv::authoring {
class PictureFetcher;
}

namespace kv::mail {

struct ComposerWindowHooks {
    // The user picked for a recipient look-up (OPERID); none: the buttons hide.
    std::function<std::optional<QString>(QWidget *parent)> pickUser;
    // Opens an attachment with the system's program for it.
    std::function<void(const QString &path)> openFile;
    // Picks files to attach; none: a file dialog.
    std::function<QStringList(QWidget *parent)> pickFiles;
    // The server folder: its "EmailTemplates" folder holds the dictionary the
    // editor checks spelling with (none found: no checking).
    QString serverFolder;
    // Fetches the pictures of "&Picture..."; none: over HTTP.
    authoring::PictureFetcher *fetcher = nullptr;
    // Chooses the printer of "&Print..."; none: the print dialog.
    std::function<bool(QPrinter &printer)> choosePrinter;
};

class TEmailFrm : public QDialog {
    Q_OBJECT
public:
    // Modal results beside Accepted (sent) and Rejected.
    static constexpr int Suspended = 6;

    TEmailFrm(EmailComposer &model, ComposerWindowHooks hooks, QWidget *parent = nullptr);
    ~TEmailFrm() override;

    EmailComposer &model() { return m_model; }
    // Shows the model's state (after the caller filled the model).
    void prepare();

    QLineEdit *edtTo = nullptr, *edtCC = nullptr, *edtBCC = nullptr, *edtSubject = nullptr, *edtNotifySubject = nullptr;
    QCheckBox *chkLinked = nullptr;
    QPushButton *btnSend = nullptr, *btnAttach = nullptr, *btnSuspend = nullptr, *btnPrint = nullptr;
    QPushButton *btnLookupTo = nullptr, *btnLookupCC = nullptr, *btnLookupBCC = nullptr;
    QPushButton *btnAppendInquiry = nullptr, *btnAppendNotes = nullptr, *btnAppendKI = nullptr;
    QPushButton *btnPickTemplate = nullptr, *btnDefaultTemplate = nullptr, *btnPickSignature = nullptr, *btnDefaultSignature = nullptr;
    QLineEdit *edtTemplate = nullptr, *edtSignature = nullptr;
    QComboBox *edSendAsEmailAccount = nullptr;
    QWidget *pnlRecipients = nullptr, *pnlNotify = nullptr, *pnlSendAs = nullptr;
    QTextEdit *Editor = nullptr;
    QToolBar *tbFormat = nullptr;
    QListView *lvAttachments = nullptr;
    QMenuBar *menuBar = nullptr;
    QAction *actShowGridlines = nullptr;

    void btnSendClick();
    void btnSuspendClick();
    void btnAttachClick();
    void lookupRecipient(QLineEdit *edit);
    void pickTemplate();
    void pickSignature();
    void appendHtml(const QString &html);
    void removeSelectedAttachments();
    void openAttachment();
    void insertDate(bool withTime);
    // A link at the cursor (over the selected text); the address is asked.
    void insertHyperlink();
    // Finds the text asked for, from the cursor on, then from the top.
    void find();
    // The header lines and the body on `printer`.
    void printBody(QPrinter &printer);
    // "Print Pre&view": the printed form of the message in the report preview.
    void printPreview();
    // "&Print..." of the File menu: the printed form on the chosen printer.
    void printReport();
    // "Perform Spell Check": the whole body, one problem at a time.
    void performSpellCheck();
    // "&Picture...": the address asked in TfrmInsertImage, then downloaded and placed.
    void insertPicture();
    // "Table/Cell/Paragraph Border...": the border dialog on the table at the cursor.
    void borders();
    // "Show Invisible &Gridlines": the lines of borderless tables while editing.
    void showGridlines(bool on);
    // The action of a menu by its text (without "&"), for tests and walks.
    QAction *menuAction(const QString &menu, const QString &text) const;

private:
    void buildMenus();
    void fillFromModel();
    void toModel();
    void showAttachments();
    void pick(PickerKind kind);

    EmailComposer &m_model;
    ComposerAttachmentsModel *m_attachmentRows = nullptr;
    ComposerWindowHooks m_hooks;
    std::unique_ptr<spelling::SpellChecker> m_spellChecker;
    QString m_lastFind;
    QWidget *m_gridlines = nullptr; // the overlay on the editor's viewport
    std::unique_ptr<authoring::PictureFetcher> m_ownFetcher;
    spelling::SpellHighlighter *m_spelling = nullptr; // on the model's document; goes with the window
};

// "Insert HTTP Image Link": the address of a picture on the web (typed
// after "HTTP://", which is put in front when missing), its border width and
// alternative text. "&Insert" downloads it through `insert`; on an error the
// message is shown and the dialog stays open.
class TfrmInsertImage : public QDialog {
    Q_OBJECT
public:
    TfrmInsertImage(prompt::Prompter &prompter, std::function<Result<void>(const ImageLink &)> insert, QWidget *parent = nullptr);
    ImageLink link() const;

    QLineEdit *edtURL = nullptr;
    QSpinBox *edtBorderWidth = nullptr;
    QLineEdit *edtAltText = nullptr;
    QPushButton *btnInsert = nullptr;
    QPushButton *btnCancel = nullptr;

    void edtURLExit();
    void btnInsertClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    prompt::Prompter &m_prompter;
    std::function<Result<void>(const ImageLink &)> m_insert;
};

// The picker of templates and signatures (caption "Select Template" or
// "Select Signature"): groups with their documents; OK on a document.
class TfrmTreeEmailTemplateSignature : public QDialog {
    Q_OBJECT
public:
    TfrmTreeEmailTemplateSignature(const QList<PickerGroup> &groups, PickerKind kind, prompt::Prompter &prompter,
                                   QWidget *parent = nullptr);
    std::optional<DocumentChoice> chosen() const { return m_chosen; }
    QTreeView *tree = nullptr;
    QPushButton *btnOK = nullptr;
    void btnOKClick();

private:
    QList<PickerGroup> m_groups;
    PickerTreeModel *m_rows = nullptr;
    prompt::Prompter &m_prompter;
    std::optional<DocumentChoice> m_chosen;
};

} // namespace kv::mail
