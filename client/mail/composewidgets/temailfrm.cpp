/*
 * Builds the composer window around an EmailComposer, with a dialog for image links and one for
 * choosing a template or signature. The editor works on the model's own document, so body edits
 * reach the model at once, while recipients, subjects and the link box are copied by fillFromModel
 * and toModel. Handlers that send, suspend, pick a document or build the printed report therefore
 * call toModel first. The constructor creates and connects the widgets but leaves the fields
 * empty; prepare fills them and sets the focus. The dialog result tells the caller how it ended:
 * accepted after sending, Suspended, or rejected.
 */
#include "temailfrm.h"

#include <prompter/prompter.h>
#include <reportpreview/reportpreviewwindow.h>
#include <reportpreview/reportprinting.h>
#include <spelling/spellchecker.h>
#include <templates/editcommands.h>
#include <templates/picturefetcher.h>
#include <templates/spellsession.h>
#include <templateswidgets/editordialogs.h>
#include <spelling/livespelling.h>
#include <spellingwidgets/spellhighlighter.h>

#include <QCoreApplication>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QSpinBox>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::mail {

namespace {

const QString kCaption = QStringLiteral("Quenlix Kelvaro Email");

// Dashed lines around the cells of borderless tables, drawn over the
// editor's viewport; the document itself is not changed.
class GridlineOverlay : public QWidget {
public:
    // The overlay is a child of the viewport, so it lies over the text, moves with it and is
    // deleted with it.
    explicit GridlineOverlay(QTextEdit *editor) : QWidget(editor->viewport()), m_editor(editor)
    {
        // Clicks and drags go through to the editor below; without this the overlay would block
        // typing position and selection by mouse.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Without a background of its own the overlay leaves the text visible between the lines.
        setAttribute(Qt::WA_NoSystemBackground);
        // A child widget does not follow its parent's size by itself, so the viewport's resize
        // events are watched.
        editor->viewport()->installEventFilter(this);
        resize(editor->viewport()->size());
        // Edits and scrolling both move the cells under the overlay, so each of them asks for a
        // repaint.
        connect(editor->document(), &QTextDocument::contentsChanged, this, qOverload<>(&QWidget::update));
        connect(editor->verticalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
        connect(editor->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    }
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_editor->viewport() && event->type() == QEvent::Resize)
            resize(m_editor->viewport()->size());
        // The event is passed on, so the editor still handles its own resize.
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
        // Cell rectangles are in document coordinates, the painter in viewport ones. A cell at
        // height 500 with the view scrolled by 480 is drawn at 20.
        const QPointF offset(-m_editor->horizontalScrollBar()->value(), -m_editor->verticalScrollBar()->value());
        for (const QRectF &cell : authoring::invisibleGridCells(*m_editor->document()))
            painter.drawRect(cell.translated(offset));
    }

private:
    QTextEdit *m_editor;
};

QPushButton *lookupButton(QWidget *parent)
{
    auto *b = new QPushButton(QStringLiteral("..."), parent);
    b->setFixedWidth(28);
    return b;
}

} // namespace

// The model is held by reference and must outlive the window, which edits the model's document and
// goes back to it in nearly all its handlers.
TEmailFrm::TEmailFrm(EmailComposer &model, ComposerWindowHooks hooks, QWidget *parent)
    : QDialog(parent), m_model(model), m_hooks(std::move(hooks))
{
    setWindowTitle(QStringLiteral("Quenlix Kelvaro Email"));
    setObjectName(QStringLiteral("EmailFrm"));
    auto *layout = new QVBoxLayout(this);

    auto *toolbar = new QHBoxLayout;
    btnSend = new QPushButton(QStringLiteral("&Send"), this);
    btnAttach = new QPushButton(QStringLiteral("&Attach"), this);
    btnSuspend = new QPushButton(QStringLiteral("S&uspend"), this);
    btnSuspend->hide();
    chkLinked = new QCheckBox(QStringLiteral("&Link to Inquiry"), this);
    // Stays hidden until fillFromModel applies the model's caption, visibility and state.
    chkLinked->hide();
    toolbar->addWidget(btnSend);
    toolbar->addWidget(btnAttach);
    toolbar->addWidget(btnSuspend);
    toolbar->addWidget(chkLinked);
    toolbar->addStretch();
    btnPrint = new QPushButton(QStringLiteral("Print"), this);
    toolbar->addWidget(btnPrint);
    layout->addLayout(toolbar);

    pnlSendAs = new QWidget(this);
    auto *sendAs = new QHBoxLayout(pnlSendAs);
    sendAs->setContentsMargins(0, 0, 0, 0);
    sendAs->addWidget(new QLabel(QStringLiteral("Send As:"), pnlSendAs));
    edSendAsEmailAccount = new QComboBox(pnlSendAs);
    sendAs->addWidget(edSendAsEmailAccount, 1);
    layout->addWidget(pnlSendAs);

    pnlRecipients = new QWidget(this);
    auto *form = new QFormLayout(pnlRecipients);
    form->setContentsMargins(0, 0, 0, 0);
    // Builds one address line and hands the new widgets back through the reference parameters, so
    // the same code fills the members for To, CC and BCC.
    auto addressRow = [&](const QString &label, QLineEdit *&edit, QPushButton *&button) {
        auto *row = new QHBoxLayout;
        edit = new QLineEdit(pnlRecipients);
        button = lookupButton(pnlRecipients);
        row->addWidget(edit, 1);
        row->addWidget(button);
        form->addRow(label, row);
        // Here edit refers to the member pointer and not to a local variable, so the capture by
        // reference is still good after addressRow has returned.
        connect(button, &QPushButton::clicked, this, [this, &edit] { lookupRecipient(edit); });
    };
    addressRow(QStringLiteral("Recipient:"), edtTo, btnLookupTo);
    addressRow(QStringLiteral("CC:"), edtCC, btnLookupCC);
    addressRow(QStringLiteral("BCC:"), edtBCC, btnLookupBCC);
    edtSubject = new QLineEdit(pnlRecipients);
    form->addRow(QStringLiteral("Subject:"), edtSubject);
    auto *appendRow = new QHBoxLayout;
    btnAppendInquiry = new QPushButton(QStringLiteral("Append &Inquiry Info"), pnlRecipients);
    btnAppendNotes = new QPushButton(QStringLiteral("Append Inquiry Notes"), pnlRecipients);
    appendRow->addWidget(btnAppendInquiry);
    appendRow->addWidget(btnAppendNotes);
    appendRow->addStretch();
    form->addRow(QString(), appendRow);
    layout->addWidget(pnlRecipients);

    pnlNotify = new QWidget(this);
    auto *notify = new QHBoxLayout(pnlNotify);
    notify->setContentsMargins(0, 0, 0, 0);
    notify->addWidget(new QLabel(QStringLiteral("Subject:"), pnlNotify));
    edtNotifySubject = new QLineEdit(pnlNotify);
    notify->addWidget(edtNotifySubject, 1);
    btnAppendKI = new QPushButton(QStringLiteral("Append KI Information"), pnlNotify);
    notify->addWidget(btnAppendKI);
    // The notification panel and the recipients panel take turns: fillFromModel shows one and
    // hides the other.
    pnlNotify->hide();
    layout->addWidget(pnlNotify);

    auto *docs = new QHBoxLayout;
    auto docBox = [&](const QString &label, QLineEdit *&edit, QPushButton *&pickButton, QPushButton *&defaultButton) {
        docs->addWidget(new QLabel(label, this));
        edit = new QLineEdit(this);
        // The box shows just a caption; the document behind it changes through the picker.
        edit->setReadOnly(true);
        pickButton = lookupButton(this);
        defaultButton = new QPushButton(QStringLiteral("Make Default"), this);
        docs->addWidget(edit, 1);
        docs->addWidget(pickButton);
        docs->addWidget(defaultButton);
    };
    docBox(QStringLiteral("Template:"), edtTemplate, btnPickTemplate, btnDefaultTemplate);
    docBox(QStringLiteral("Signature:"), edtSignature, btnPickSignature, btnDefaultSignature);
    layout->addLayout(docs);

    tbFormat = new QToolBar(this);
    Editor = new QTextEdit(this);
    // Editor and model share one document. That is why toModel has no line for the body, and why
    // the destructor must detach the document.
    Editor->setDocument(&m_model.document());
    // A dictionary that cannot be opened is passed over quietly here, because writing works
    // without it. performSpellCheck tries again and then reports the error.
    if (auto checker = spelling::openMainDictionary(spelling::dictionaryFolders(QCoreApplication::applicationDirPath(), m_hooks.serverFolder),
                                                    spelling::userWordListPath())) {
        // The checker goes into its member before the highlighter is attached, because the
        // highlighter works with a reference to it and needs it at its final place.
        m_spellChecker = std::move(*checker);
        m_spelling = spelling::attachLiveSpelling(*Editor, *m_spellChecker);
    }
    // Merging changes the properties set in f and no others, so making text bold keeps its
    // italics, colour and font.
    auto charFormat = [this](const std::function<void(QTextCharFormat &)> &change) {
        QTextCharFormat f;
        change(f);
        Editor->mergeCurrentCharFormat(f);
    };
    tbFormat->addAction(QStringLiteral("B"), this, [this, charFormat] {
        // Any weight above normal counts as bold and goes back to normal, so medium text is made
        // lighter by the first click and bold by the second.
        charFormat([this](QTextCharFormat &f) { f.setFontWeight(Editor->fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold); });
    });
    tbFormat->addAction(QStringLiteral("I"), this, [this, charFormat] {
        charFormat([this](QTextCharFormat &f) { f.setFontItalic(!Editor->fontItalic()); });
    });
    tbFormat->addAction(QStringLiteral("U"), this, [this, charFormat] {
        charFormat([this](QTextCharFormat &f) { f.setFontUnderline(!Editor->fontUnderline()); });
    });
    tbFormat->addSeparator();
    tbFormat->addAction(QStringLiteral("Left"), this, [this] { Editor->setAlignment(Qt::AlignLeft); });
    tbFormat->addAction(QStringLiteral("Center"), this, [this] { Editor->setAlignment(Qt::AlignHCenter); });
    tbFormat->addAction(QStringLiteral("Right"), this, [this] { Editor->setAlignment(Qt::AlignRight); });
    tbFormat->addAction(QStringLiteral("Justify"), this, [this] { Editor->setAlignment(Qt::AlignJustify); });
    tbFormat->addSeparator();
    tbFormat->addAction(QStringLiteral("Bullets"), this, [this] { Editor->textCursor().createList(QTextListFormat::ListDisc); });
    tbFormat->addAction(QStringLiteral("Numbering"), this, [this] { Editor->textCursor().createList(QTextListFormat::ListDecimal); });
    tbFormat->addAction(QStringLiteral("Decrease Indent"), this, [this] {
        // The cursor is a copy of the editor's, but changes made through it act on the shared
        // document, so it need not be set back.
        QTextCursor c = Editor->textCursor();
        authoring::changeIndent(c, -1);
    });
    tbFormat->addAction(QStringLiteral("Increase Indent"), this, [this] {
        QTextCursor c = Editor->textCursor();
        authoring::changeIndent(c, 1);
    });
    tbFormat->addAction(QStringLiteral("Create Table"), this, [this] {
        QTextCursor c = Editor->textCursor();
        authoring::insertTable(c);
        // The cursor is set back here so that the editor's caret follows it to where insertTable
        // left it.
        Editor->setTextCursor(c);
    });
    tbFormat->addAction(QStringLiteral("&Picture..."), this, &TEmailFrm::insertPicture);
    tbFormat->addAction(QStringLiteral("Perform Spell Check"), this, &TEmailFrm::performSpellCheck);
    // The rule goes in through appendHtml, that is, below the current paragraph and not at the
    // caret.
    tbFormat->addAction(QStringLiteral("Horizontal &Line"), this, [this] { appendHtml(QStringLiteral("<hr>")); });
    tbFormat->addAction(QStringLiteral("H&yperlink..."), this, &TEmailFrm::insertHyperlink);
    tbFormat->addAction(QStringLiteral("&Find..."), this, &TEmailFrm::find);
    tbFormat->addAction(QStringLiteral("Date"), this, [this] { insertDate(false); });
    tbFormat->addAction(QStringLiteral("DateTime"), this, [this] { insertDate(true); });
    layout->addWidget(tbFormat);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(Editor);
    lvAttachments = new QListView(splitter);
    m_attachmentRows = new ComposerAttachmentsModel(lvAttachments);
    lvAttachments->setModel(m_attachmentRows);
    lvAttachments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvAttachments->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvAttachments->setContextMenuPolicy(Qt::CustomContextMenu);
    // Appears with the first attachment; showAttachments decides each time the list changes.
    lvAttachments->hide();
    splitter->addWidget(lvAttachments);
    // Extra height is shared four to one between the editor and the attachment list.
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);
    // Needs menuBar to exist, as the menus are added to it.
    buildMenus();
    resize(820, 640);

    connect(btnSend, &QPushButton::clicked, this, &TEmailFrm::btnSendClick);
    connect(btnSuspend, &QPushButton::clicked, this, &TEmailFrm::btnSuspendClick);
    // The button prints through printBody, which lays out the fields on screen. The menu's Print
    // goes through the model's report instead.
    connect(btnPrint, &QPushButton::clicked, this, [this] {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted)
            printBody(printer);
    });
    connect(btnAttach, &QPushButton::clicked, this, &TEmailFrm::btnAttachClick);
    // The three append buttons ask the model for its text when clicked, so they insert what it
    // holds at that moment.
    connect(btnAppendInquiry, &QPushButton::clicked, this, [this] { appendHtml(m_model.inquiryInfoHtml()); });
    connect(btnAppendNotes, &QPushButton::clicked, this, [this] { appendHtml(m_model.inquiryNotesHtml()); });
    connect(btnAppendKI, &QPushButton::clicked, this, [this] { appendHtml(m_model.knownIssueInfo()); });
    connect(btnPickTemplate, &QPushButton::clicked, this, &TEmailFrm::pickTemplate);
    connect(btnPickSignature, &QPushButton::clicked, this, &TEmailFrm::pickSignature);
    connect(btnDefaultTemplate, &QPushButton::clicked, this, [this] { m_model.makeDefaultTemplate(); });
    connect(btnDefaultSignature, &QPushButton::clicked, this, [this] { m_model.makeDefaultSignature(); });
    connect(lvAttachments, &QListView::doubleClicked, this, [this] { openAttachment(); });
    connect(lvAttachments, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("&Add Attachment"), this, &TEmailFrm::btnAttachClick);
        menu.addAction(QStringLiteral("&Remove Attachment(s)"), this, &TEmailFrm::removeSelectedAttachments);
        menu.addAction(QStringLiteral("&Open Attachment"), this, &TEmailFrm::openAttachment);
        // The position comes in viewport coordinates, so it is mapped from the viewport and not
        // from the list's frame.
        menu.exec(lvAttachments->viewport()->mapToGlobal(pos));
    });
    connect(edSendAsEmailAccount, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { m_model.setSendAsIndex(index); });
    // Without a user look-up the buttons would do nothing, since lookupRecipient returns at once,
    // so they are hidden.
    if (!m_hooks.pickUser) {
        btnLookupTo->hide();
        btnLookupCC->hide();
        btnLookupBCC->hide();
    }
}

// Fills the menu bar. The actions run the same handlers and editing calls as the toolbar, and they
// look up the caret when triggered, not when the menu is built.
void TEmailFrm::buildMenus()
{
    // Menu items act on the focused edit box when one has the focus, else on the editor.
    auto onFocus = [this](void (QTextEdit::*onEditor)(), auto onEdit) {
        // The outer lambda returns the slot, so one helper serves undo, redo, cut, copy, paste and
        // select all with a pair of member functions each.
        return [this, onEditor, onEdit] {
            // The ancestor test keeps the command inside this window: a line edit focused in
            // another window is left alone and the editor is used.
            if (auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget()); edit && isAncestorOf(edit))
                (edit->*onEdit)();
            else
                (Editor->*onEditor)();
        };
    };
    auto *file = menuBar->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("Print Pre&view"), this, &TEmailFrm::printPreview);
    file->addAction(QStringLiteral("&Print..."), this, &TEmailFrm::printReport);
    file->addSeparator();
    // Closing from the menu gives the rejected result, the same as dismissing the dialog.
    file->addAction(QStringLiteral("&Close"), this, &QDialog::reject);

    auto *edit = menuBar->addMenu(QStringLiteral("&Edit"));
    edit->addAction(QStringLiteral("&Undo"), this, onFocus(&QTextEdit::undo, &QLineEdit::undo));
    edit->addAction(QStringLiteral("&Redo"), this, onFocus(&QTextEdit::redo, &QLineEdit::redo));
    edit->addSeparator();
    edit->addAction(QStringLiteral("Cu&t"), this, onFocus(&QTextEdit::cut, &QLineEdit::cut));
    edit->addAction(QStringLiteral("&Copy"), this, onFocus(&QTextEdit::copy, &QLineEdit::copy));
    edit->addAction(QStringLiteral("&Paste"), this, onFocus(&QTextEdit::paste, &QLineEdit::paste));
    edit->addAction(QStringLiteral("Cle&ar"), this, [this] {
        // The two cases differ with nothing selected: del() removes the character right of the
        // caret in a line edit, while the editor loses nothing.
        if (auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget()); line && isAncestorOf(line))
            line->del();
        else
            Editor->textCursor().removeSelectedText();
    });
    edit->addAction(QStringLiteral("Select A&ll"), this, onFocus(&QTextEdit::selectAll, &QLineEdit::selectAll));
    edit->addSeparator();
    edit->addAction(QStringLiteral("&Find..."), this, &TEmailFrm::find);
    edit->addAction(QStringLiteral("Perform Spell Check"), this, &TEmailFrm::performSpellCheck);

    auto *insert = menuBar->addMenu(QStringLiteral("&Insert"));
    insert->addAction(QStringLiteral("&Picture..."), this, &TEmailFrm::insertPicture);
    insert->addAction(QStringLiteral("H&yperlink..."), this, &TEmailFrm::insertHyperlink);
    insert->addAction(QStringLiteral("Horizontal &Line"), this, [this] { appendHtml(QStringLiteral("<hr>")); });
    insert->addAction(QStringLiteral("Date"), this, [this] { insertDate(false); });
    insert->addAction(QStringLiteral("DateTime"), this, [this] { insertDate(true); });

    auto *format = menuBar->addMenu(QStringLiteral("F&ormat"));
    const std::pair<QString, Qt::Alignment> aligns[] = {{QStringLiteral("Align &Left"), Qt::AlignLeft},
                                                        {QStringLiteral("&Center"), Qt::AlignHCenter},
                                                        {QStringLiteral("Align &Right"), Qt::AlignRight},
                                                        {QStringLiteral("&Justify"), Qt::AlignJustify}};
    for (const auto &[text, align] : aligns) {
        // A lambda cannot portably capture a structured binding, so the value is copied to a plain
        // variable first. The copy also stays valid after the loop and its array are gone.
        const Qt::Alignment a = align;
        format->addAction(text, this, [this, a] { Editor->setAlignment(a); });
    }
    format->addSeparator();
    format->addAction(QStringLiteral("&Numbering"), this, [this] { Editor->textCursor().createList(QTextListFormat::ListDecimal); });
    format->addAction(QStringLiteral("&Bullets"), this, [this] { Editor->textCursor().createList(QTextListFormat::ListDisc); });
    format->addAction(QStringLiteral("Increase Indent"), this, [this] {
        QTextCursor c = Editor->textCursor();
        authoring::changeIndent(c, 1);
    });
    format->addAction(QStringLiteral("Decrease Indent"), this, [this] {
        QTextCursor c = Editor->textCursor();
        authoring::changeIndent(c, -1);
    });
    format->addSeparator();
    format->addAction(QStringLiteral("Table/Cell/Paragraph Border..."), this, &TEmailFrm::borders);
    actShowGridlines = format->addAction(QStringLiteral("Show Invisible &Gridlines"));
    // Checkable, so the menu shows the current state; toggled also fires when showGridlines sets
    // it from code.
    actShowGridlines->setCheckable(true);
    connect(actShowGridlines, &QAction::toggled, this, &TEmailFrm::showGridlines);

    auto *table = menuBar->addMenu(QStringLiteral("T&able"));
    table->addAction(QStringLiteral("Insert &Table"), this, [this] {
        QTextCursor c = Editor->textCursor();
        authoring::insertTable(c);
        Editor->setTextCursor(c);
    });
    const std::pair<QString, authoring::TableCommand> commands[] = {
        {QStringLiteral("Insert &Column"), authoring::TableCommand::InsertColumn},
        {QStringLiteral("Insert &Row"), authoring::TableCommand::InsertRow},
        {QStringLiteral("&Delete Column"), authoring::TableCommand::DeleteColumn},
        {QStringLiteral("D&elete Row"), authoring::TableCommand::DeleteRow},
        {QStringLiteral("&Merge Cells"), authoring::TableCommand::MergeCells},
        {QStringLiteral("&Split Cell"), authoring::TableCommand::SplitCell}};
    for (const auto &[text, command] : commands) {
        // Copied for the same reason as the alignment above: the action outlives the array.
        const authoring::TableCommand c = command;
        table->addAction(text, this, [this, c] {
            QTextCursor cursor = Editor->textCursor();
            authoring::applyTableCommand(cursor, c);
        });
    }
}

// Finds an action by the texts of its menu and item, ignoring ampersands on both sides: "Table"
// and "Insert Table" find "T&able" and "Insert &Table". Null means that no such item exists.
QAction *TEmailFrm::menuAction(const QString &menu, const QString &text) const
{
    auto plain = [](QString t) { return t.remove(QLatin1Char('&')); };
    for (QAction *top : menuBar->actions()) {
        if (!top->menu() || plain(top->text()) != plain(menu))
            continue;
        for (QAction *a : top->menu()->actions())
            if (plain(a->text()) == plain(text))
                return a;
    }
    return nullptr;
}

// The body runs before the members are destroyed, so the highlighter is deleted while
// m_spellChecker still exists. Detaching the document then leaves the editor with an empty one of
// its own.
TEmailFrm::~TEmailFrm()
{
    // The highlighter sits on the model's document, which outlives the checker.
    delete m_spelling;
    // The document belongs to the model, which outlives the window.
    Editor->setDocument(nullptr);
}

void TEmailFrm::prepare()
{
    edSendAsEmailAccount->clear();
    edSendAsEmailAccount->addItems(m_model.sendAsAccounts());
    edSendAsEmailAccount->setCurrentIndex(m_model.sendAsIndex());
    pnlSendAs->setVisible(m_model.sendAsVisible());
    // The model must be prepared before the fields are filled, because fillFromModel copies what
    // it holds after this call.
    m_model.prepare();
    fillFromModel();
    // The signature placed while showing counts for this chain of events only.
    QTimer::singleShot(0, this, [this] { m_model.clearSignaturePending(); });
    // The focus goes to the first thing left to do. A notification starts at its subject; a new
    // message about an inquiry that already has a recipient and some text starts in the body;
    // everything else, a resumed message included, starts at the recipient.
    if (m_model.notificationMode())
        edtNotifySubject->setFocus();
    else if (m_model.inquiry() && !m_model.resumed() && !m_model.document().isEmpty() && edtTo->text().isEmpty() == false)
        Editor->setFocus();
    else
        edtTo->setFocus();
}

// Copies the model's state to the widgets and overwrites what was typed there, so call toModel
// first if those edits matter.
void TEmailFrm::fillFromModel()
{
    edtTo->setText(m_model.to);
    edtCC->setText(m_model.cc);
    edtBCC->setText(m_model.bcc);
    edtSubject->setText(m_model.subject);
    edtNotifySubject->setText(m_model.notifySubject);
    // Exactly one of the two panels is asked to show, since both follow the same flag in opposite
    // ways.
    pnlRecipients->setVisible(!m_model.notificationMode());
    pnlNotify->setVisible(m_model.notificationMode());
    btnAppendKI->setVisible(m_model.knownIssueButtonVisible());
    btnAppendInquiry->setVisible(m_model.inquiryButtonsVisible());
    btnAppendNotes->setVisible(m_model.inquiryButtonsVisible());
    chkLinked->setText(m_model.linkedCaption);
    chkLinked->setVisible(m_model.linkedVisible);
    chkLinked->setEnabled(m_model.linkedEnabled);
    chkLinked->setChecked(m_model.linkedChecked);
    edtTemplate->setText(m_model.templateCaption());
    edtSignature->setText(m_model.signatureCaption());
    showAttachments();
}

// Copies the typed fields back to the model. The body is left out because the editor already works
// on the model's document.
void TEmailFrm::toModel()
{
    m_model.to = edtTo->text();
    m_model.cc = edtCC->text();
    m_model.bcc = edtBCC->text();
    m_model.subject = edtSubject->text();
    m_model.notifySubject = edtNotifySubject->text();
    // A check box that is not on screen cannot have been set by the user, so the model's own value
    // is kept.
    m_model.linkedChecked = chkLinked->isVisible() ? chkLinked->isChecked() : m_model.linkedChecked;
}

// Call this after each change to the model's attachments: the list shows the rows it was last
// given and does not follow the model by itself.
void TEmailFrm::showAttachments()
{
    m_attachmentRows->setRows(m_model.attachments());
    lvAttachments->setVisible(!m_model.attachments().isEmpty());
}

void TEmailFrm::btnSendClick()
{
    toModel();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool sent = false;
    try {
        sent = m_model.Send();
    } catch (const std::exception &e) {
        // The wait cursor is removed before the message box opens, otherwise it would stay over
        // the box. The return leaves the window open with the text intact.
        QApplication::restoreOverrideCursor();
        m_model.prompter().error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
        return;
    }
    QApplication::restoreOverrideCursor();
    // Copied back whether or not the message went out, so the fields and the list match what Send
    // left in the model.
    edtTo->setText(m_model.to);
    edtCC->setText(m_model.cc);
    edtBCC->setText(m_model.bcc);
    showAttachments();
    // When Send returns false the window stays open, so the user can correct the message and try
    // again.
    if (sent)
        accept();
}

void TEmailFrm::btnSuspendClick()
{
    toModel();
    // A result of its own lets the caller tell a suspended message, whose model is worth keeping,
    // from a cancelled one.
    done(Suspended);
}

void TEmailFrm::btnAttachClick()
{
    // The hook replaces the file dialog when it is set. Cancelling the dialog gives an empty list,
    // so nothing is added.
    const QStringList files = m_hooks.pickFiles ? m_hooks.pickFiles(this)
                                                : QFileDialog::getOpenFileNames(this, QStringLiteral("Select a file to attach"));
    for (const QString &file : files)
        m_model.AddAttachmentItem(QString(), file);
    showAttachments();
}

void TEmailFrm::lookupRecipient(QLineEdit *edit)
{
    if (!m_hooks.pickUser)
        return;
    const auto operId = m_hooks.pickUser(this);
    if (!operId)
        return;
    QString text = edit->text();
    // The model extends a copy of the field's text, so names already typed there are passed along
    // and not simply replaced by the user picked.
    m_model.appendRecipient(text, *operId);
    edit->setText(text);
}

// Serves both pickers. The groups are read from the database at each call, so a template added
// since the last pick is offered too.
void TEmailFrm::pick(PickerKind kind)
{
    auto groups = readPickerTree(m_model.connection(), kind);
    if (!groups) {
        m_model.prompter().error(QStringLiteral("Error"), groups.error());
        return;
    }
    TfrmTreeEmailTemplateSignature picker(*groups, kind, m_model.prompter(), this);
    // Cancelling leaves the message and both captions untouched.
    if (picker.exec() != QDialog::Accepted || !picker.chosen())
        return;
    // Typed fields go to the model first, so the chosen document is applied to the message as it
    // stands on screen.
    toModel();
    if (kind == PickerKind::Templates) {
        m_model.pickTemplate(*picker.chosen());
        edtTemplate->setText(m_model.templateCaption());
    } else {
        m_model.pickSignature(*picker.chosen());
        edtSignature->setText(m_model.signatureCaption());
    }
    // Runs when control is back in the event loop, after the changes made by this pick. With the
    // window as context the call is dropped if the window is gone by then.
    QTimer::singleShot(0, this, [this] { m_model.clearSignaturePending(); });
    Editor->setFocus();
}

void TEmailFrm::pickTemplate() { pick(PickerKind::Templates); }
void TEmailFrm::pickSignature() { pick(PickerKind::Signatures); }

// Inserts the HTML as new paragraphs below the one holding the caret, so a paragraph is not split.
// With the caret inside "Hello world" the line stays whole and the HTML starts on the next.
void TEmailFrm::appendHtml(const QString &html)
{
    QTextCursor c = Editor->textCursor();
    c.movePosition(QTextCursor::EndOfBlock);
    c.insertBlock();
    // Noted after the new block is made, so it marks the first position of the inserted text.
    const int start = c.position();
    c.insertHtml(html);
    // The caret returns to the start of the insertion, so the user sees its beginning and can type
    // in front of it.
    c.setPosition(start);
    Editor->setTextCursor(c);
    Editor->setFocus();
}

void TEmailFrm::removeSelectedAttachments()
{
    QList<int> rows;
    for (const QModelIndex &index : lvAttachments->selectionModel()->selectedRows())
        rows << index.row();
    // The rows go to the model in one call. Removing them singly would shift the later ones: after
    // row 1 is gone, the old row 2 is row 1.
    m_model.removeAttachments(rows);
    showAttachments();
}

void TEmailFrm::openAttachment()
{
    // With no current item the row is -1, which the range check below turns away.
    const int row = lvAttachments->currentIndex().isValid() ? lvAttachments->currentIndex().row() : -1;
    if (row < 0 || row >= m_model.attachments().size() || !m_hooks.openFile)
        return;
    m_hooks.openFile(m_model.attachments().at(row).path);
}

void TEmailFrm::insertHyperlink()
{
    QTextCursor c = Editor->textCursor();
    // On an existing link the question starts with its address, so the command also serves to
    // change one.
    const auto url = m_model.prompter().askText(QStringLiteral("Hyperlink"), QStringLiteral("Address:"),
                                                c.charFormat().anchorHref().isEmpty() ? QStringLiteral("http://") : c.charFormat().anchorHref());
    if (!url || url->trimmed().isEmpty())
        return;
    // Selected text stays as the visible text of the link; without a selection the address itself
    // is shown.
    const QString text = c.hasSelection() ? c.selectedText() : url->trimmed();
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(url->trimmed());
    link.setForeground(Qt::blue);
    link.setFontUnderline(true);
    // insertText replaces the selection, so the text is not there twice.
    c.insertText(text, link);
    // Resets the format after the link, so what is typed next is not blue, underlined and part of
    // it.
    c.setCharFormat(QTextCharFormat());
    Editor->setTextCursor(c);
}

void TEmailFrm::find()
{
    const auto text = m_model.prompter().askText(QStringLiteral("Find"), QStringLiteral("Find what:"), m_lastFind);
    if (!text || text->isEmpty())
        return;
    // Remembered even if nothing is found, so the next search starts with the same text.
    m_lastFind = *text;
    // Searches forward from the caret, so repeating the command with the same text moves to the
    // next match.
    if (!Editor->find(m_lastFind)) {
        // From the top once more before giving up.
        Editor->moveCursor(QTextCursor::Start);
        // If the second search fails too, the caret has already moved and stays at the start of
        // the text.
        if (!Editor->find(m_lastFind))
            m_model.prompter().information(QStringLiteral("Find"), QStringLiteral("\"%1\" was not found.").arg(m_lastFind));
    }
}

// Lays out a header and the body in a document of its own, so the message being edited is not
// changed. The header is read from the fields, so toModel is not needed first.
void TEmailFrm::printBody(QPrinter &printer)
{
    // The header lines above the body, as the message will go.
    QTextDocument page;
    QString html = QStringLiteral("<h3>Quenlix Kelvaro Outbound E-Mail Message</h3><table>");
    const QList<QPair<QString, QString>> rows{{QStringLiteral("To:"), edtTo->text()},
                                              {QStringLiteral("cc:"), edtCC->text()},
                                              {QStringLiteral("bcc:"), edtBCC->text()},
                                              {QStringLiteral("Subject:"), edtSubject->text()}};
    // The values are escaped because a recipient written with angle brackets would otherwise be
    // read as a tag and vanish from the page.
    for (const auto &[label, value] : rows)
        html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(label, value.toHtmlEscaped());
    html += QStringLiteral("</table><hr>");
    page.setHtml(html);
    QTextCursor end(&page);
    end.movePosition(QTextCursor::End);
    // The body is parsed separately and inserted after the header, so its markup is not mixed into
    // the header's HTML string.
    end.insertFragment(QTextDocumentFragment::fromHtml(m_model.bodyHtml()));
    page.print(&printer);
}

void TEmailFrm::printPreview()
{
    // The report is built from the model, so fields typed since the last copy must reach it first.
    toModel();
    auto pages = m_model.printReport();
    if (!pages) {
        m_model.prompter().error(kCaption, pages.error());
        return;
    }
    // show() returns at once, so the preview must live on the heap. It deletes itself when closed,
    // or goes with this window as its child.
    auto *preview = new report::ReportPreviewWindow(m_model.prompter(), this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(OutboundMessageTitle);
    preview->setReport(*pages, {OutboundMessageTitle, QStringLiteral("Kelvaro"), {}});
    preview->show();
}

void TEmailFrm::printReport()
{
    toModel();
    auto pages = m_model.printReport();
    if (!pages) {
        m_model.prompter().error(kCaption, pages.error());
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    // The hook stands in for the print dialog. The lambda is called on the spot, and only when
    // there is no hook.
    const bool chosen = m_hooks.choosePrinter ? m_hooks.choosePrinter(printer) : [&] {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    }();
    if (!chosen)
        return;
    // The pages were built before the printer was chosen, so an error here concerns printing and
    // not the report.
    if (auto printed = report::printPages(*pages, printer); !printed)
        m_model.prompter().error(kCaption, printed.error());
}

void TEmailFrm::performSpellCheck()
{
    // Second attempt at the dictionary, for when the constructor found none. If it succeeds, live
    // spelling starts as well and stays on.
    if (!m_spellChecker) {
        auto checker = spelling::openMainDictionary(
            spelling::dictionaryFolders(QCoreApplication::applicationDirPath(), m_hooks.serverFolder), spelling::userWordListPath());
        if (!checker) {
            m_model.prompter().error(kCaption, checker.error());
            return;
        }
        m_spellChecker = std::move(*checker);
        m_spelling = spelling::attachLiveSpelling(*Editor, *m_spellChecker);
    }
    // The options are loaded for each check, so a changed setting counts from the next one.
    authoring::SpellSession session(m_model.document(), *m_spellChecker, authoring::SpellOptions::load(spelling::spellConfigPath()));
    authoring::TSpellCheckDialog dialog(session, m_model.prompter(), this);
    // The dialog runs only if start() returns true.
    if (dialog.start())
        dialog.exec();
    Editor->setFocus();
}

void TEmailFrm::insertPicture()
{
    // The window's own fetcher is made on first use and kept for later pictures. With a fetcher in
    // the hooks none is made.
    if (!m_hooks.fetcher && !m_ownFetcher)
        m_ownFetcher = std::make_unique<authoring::HttpPictureFetcher>();
    authoring::PictureFetcher &fetcher = m_hooks.fetcher ? *m_hooks.fetcher : *m_ownFetcher;
    // The dialog calls this when Insert is pressed and stays open if an error comes back. The
    // captured fetcher is safe to refer to, because exec() returns before it can go away.
    TfrmInsertImage dialog(m_model.prompter(), [this, &fetcher](const ImageLink &link) -> Result<void> {
        QTextCursor cursor = Editor->textCursor();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        auto placed = m_model.insertImageLink(fetcher, link, cursor);
        // Restored before the result is returned, so the dialog's error message appears with a
        // normal cursor.
        QApplication::restoreOverrideCursor();
        // The caret moves only when the picture was placed; after a failure it stays for the next
        // try.
        if (placed)
            Editor->setTextCursor(cursor);
        return placed;
    }, this);
    dialog.exec();
    Editor->setFocus();
}

void TEmailFrm::borders()
{
    // Borders are applied through the caret's table, so the dialog is not opened without one.
    if (!Editor->textCursor().currentTable()) {
        m_model.prompter().information(kCaption, QStringLiteral("Place the cursor in a table to set its borders."));
        return;
    }
    authoring::TBorderDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QTextCursor cursor = Editor->textCursor();
    authoring::applyBorders(cursor, dialog.choice());
}

void TEmailFrm::showGridlines(bool on)
{
    // Lets code call this directly and keep the menu's tick in step. setChecked fires toggled,
    // which calls this function once more, but then the states agree and it goes no deeper.
    if (actShowGridlines->isChecked() != on)
        actShowGridlines->setChecked(on);
    // The overlay is made the first time the lines are switched on, and afterwards just shown or
    // hidden.
    if (on && !m_gridlines)
        m_gridlines = new GridlineOverlay(Editor);
    if (m_gridlines) {
        m_gridlines->setVisible(on);
        m_gridlines->update();
    }
}

void TEmailFrm::insertDate(bool withTime)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The C locale keeps the text the same on each machine: five past two in the afternoon gives
    // "02:05 PM" whatever the system's language.
    Editor->textCursor().insertText(withTime ? QLocale::c().toString(now, QStringLiteral("MM/dd/yyyy hh:mm AP"))
                                             : QLocale::c().toString(now.date(), QStringLiteral("MM/dd/yyyy")));
}

// The dialog collects the link and leaves the work to insert, whose result decides whether it
// closes.
TfrmInsertImage::TfrmInsertImage(prompt::Prompter &prompter, std::function<Result<void>(const ImageLink &)> insert, QWidget *parent)
    : QDialog(parent), m_prompter(prompter), m_insert(std::move(insert))
{
    setWindowTitle(QStringLiteral("Insert HTTP Image Link"));
    setObjectName(QStringLiteral("frmInsertImage"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtURL = new QLineEdit(this);
    // Lets eventFilter see when the address field loses the focus.
    edtURL->installEventFilter(this);
    edtBorderWidth = new QSpinBox(this);
    edtBorderWidth->setRange(0, 9);
    edtBorderWidth->setValue(0);
    edtAltText = new QLineEdit(this);
    form->addRow(QStringLiteral("HTTP://"), edtURL);
    form->addRow(QStringLiteral("Border Width:"), edtBorderWidth);
    form->addRow(QStringLiteral("Alternative Text:"), edtAltText);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnInsert = new QPushButton(QStringLiteral("&Insert"), this);
    btnInsert->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    buttons->addWidget(btnInsert);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnInsert, &QPushButton::clicked, this, &TfrmInsertImage::btnInsertClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 150);
}

// Completes the address as soon as the user leaves the field, so the full form is visible before
// Insert is pressed. The event itself is passed on unchanged.
bool TfrmInsertImage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtURL && event->type() == QEvent::FocusOut)
        edtURLExit();
    return QDialog::eventFilter(watched, event);
}

void TfrmInsertImage::edtURLExit()
{
    // A blank field is left blank, so btnInsertClick can still tell that nothing was entered.
    if (!edtURL->text().trimmed().isEmpty())
        edtURL->setText(completeImageAddress(edtURL->text()));
}

ImageLink TfrmInsertImage::link() const
{
    // The address is completed here too, so the link is right even while the field still has the
    // focus. It may therefore be completed more than once, and completeImageAddress has to accept
    // its own result.
    return {completeImageAddress(edtURL->text()), edtBorderWidth->value(), edtAltText->text()};
}

void TfrmInsertImage::btnInsertClick()
{
    // Pressing Enter triggers the default button without taking the focus from the field, so the
    // focus-out step is done here by hand.
    edtURLExit();
    if (edtURL->text().trimmed().isEmpty())
        return;
    // On failure the dialog stays open with the entries kept, so a mistyped address can be
    // corrected.
    if (auto inserted = m_insert(link()); !inserted) {
        m_prompter.error(QStringLiteral("Insert HTTP Image Link"), inserted.error());
        return;
    }
    accept();
}

// Shows the groups as an expanded tree and leaves the choice in chosen(), which the caller reads
// after an accepted exec().
TfrmTreeEmailTemplateSignature::TfrmTreeEmailTemplateSignature(const QList<PickerGroup> &groups, PickerKind kind,
                                                               prompt::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_groups(groups), m_prompter(prompter)
{
    setWindowTitle(kind == PickerKind::Templates ? QStringLiteral("Select Template") : QStringLiteral("Select Signature"));
    setObjectName(QStringLiteral("frmTreeEmailTemplateSignature"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please Select"), this));
    tree = new QTreeView(this);
    tree->setHeaderHidden(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rows = new PickerTreeModel(m_groups, tree);
    tree->setModel(m_rows);
    tree->expandAll();
    layout->addWidget(tree, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    buttons->addWidget(btnOK);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // With no groups there is nothing to choose, and Cancel is the way out.
    btnOK->setEnabled(!m_groups.isEmpty());
    connect(btnOK, &QPushButton::clicked, this, &TfrmTreeEmailTemplateSignature::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click takes the same path as OK, including the refusal of group rows.
    connect(tree, &QTreeView::doubleClicked, this, [this] { btnOKClick(); });
    resize(360, 420);
}

void TfrmTreeEmailTemplateSignature::btnOKClick()
{
    const QModelIndex current = tree->currentIndex();
    if (!current.isValid())
        return;
    // Group rows have no document, so this is empty for them; the user is told and the dialog
    // stays open.
    const auto document = m_rows->documentAt(current);
    if (!document) {
        m_prompter.information(QStringLiteral("Information"), QStringLiteral("Unable to select top level entries."));
        return;
    }
    // Set before accept(), because the caller looks at the choice as soon as exec() returns.
    m_chosen = *document;
    accept();
}

} // namespace kv::mail
