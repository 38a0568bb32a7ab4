/*
 * Builds two dialogs over HotTipEditorModel: a small picker that loads a tip template, and the
 * editor for one hot tip with its options, rich-text body, keywords and attachments. NewHotTip or
 * EditHotTip fills the model and showValues copies it to the widgets; on OK takeValues copies the
 * fields back, the body is written as RTF and the model saves. Keywords and attachments bypass
 * that round trip: their handlers change the model directly and then redraw the list. The flag
 * m_filling marks changes made by code, so the category and tab handlers ignore them. Failures
 * reach the user through the context's prompter when there is one.
 */
#include "hottipseditor.h"

#include "attachmentbrowser.h"

#include <prompter/prompter.h>
#include <richtext/richtextstyles.h>
#include <richtext/rtfreader.h>
#include <richtext/rtfwriter.h>
#include <spelling/livespelling.h>
#include <spellingwidgets/spellhighlighter.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::hottips {

// Loads the template list once, during construction. If that fails the list stays empty, and since
// OK is enabled only by a selection, the user can then only cancel.
THotTipsTemplateSelector::THotTipsTemplateSelector(HotTipEditorModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("THotTipsTemplateSelector"));
    setWindowTitle(QStringLiteral("Select Hot-Tip Template"));
    lstTemplates = new QListView(this);
    lstTemplates->setObjectName(QStringLiteral("lstTemplates"));
    lstTemplates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    templateRows = new ChoiceListModel(this);
    lstTemplates->setModel(templateRows);
    auto *buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btnOK->setEnabled(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lstTemplates);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after setModel, because setModel gives the view a new selection model and a
    // connection to an earlier one would be lost.
    connect(lstTemplates->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { btnOK->setEnabled(lstTemplates->currentIndex().isValid()); });
    if (auto list = m_model.templates()) {
        templateRows->setRows(*list);
    } else if (m_model.context().prompter) {
        m_model.context().prompter->error(messageCaption(), list.error());
    }
    resize(360, 300);
}

// Runs for the OK button through the virtual QDialog::accept. The template is loaded before the
// dialog closes, so a result of Accepted guarantees that content is filled; a failed load keeps
// the dialog open for another choice.
void THotTipsTemplateSelector::accept()
{
    const QModelIndex item = lstTemplates->currentIndex();
    if (!item.isValid())
        return;
    auto loaded = m_model.loadTemplate(item.data(ChoiceValueRole).toLongLong());
    if (!loaded) {
        if (m_model.context().prompter)
            m_model.context().prompter->error(messageCaption(), loaded.error());
        return;
    }
    content = *loaded;
    QDialog::accept();
}

// The parameter is moved into m_context, so the body must use the member and not the parameter.
// m_model is built from m_context, which therefore has to be declared before it in the class.
THotTipsEditor::THotTipsEditor(HotTipContext context, QWidget *parent)
    : QDialog(parent), m_context(std::move(context)), m_model(m_context)
{
    setObjectName(QStringLiteral("THotTipsEditor"));
    setWindowTitle(QStringLiteral("Hot Tips Editor"));
    auto *header = new QFormLayout;
    edtTipName = new QLineEdit(this);
    edtTipName->setObjectName(QStringLiteral("edtTipName"));
    edtTipName->setMaxLength(10);
    // textEdited fires only for user input, so the setText in here does not call the handler
    // again, and a tip ID set by showValues is shown as stored. setText moves the cursor to the
    // end, which is why the position is put back: typing "x" in the middle of "ABCD" leaves the
    // cursor behind the new "X".
    connect(edtTipName, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int pos = edtTipName->cursorPosition();
        edtTipName->setText(t.toUpper());
        edtTipName->setCursorPosition(pos);
    });
    edtDescription = new QLineEdit(this);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtDescription->setMaxLength(45);
    header->addRow(QStringLiteral("&Tip ID"), edtTipName);
    header->addRow(QStringLiteral("&Description"), edtDescription);

    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    RzPageControl1->setTabPosition(QTabWidget::South);

    // Options
    auto *options = new QWidget;
    options->setObjectName(QStringLiteral("tsOptions"));
    auto *extended = new QGroupBox(QStringLiteral("Extended Properties"), options);
    auto *ext = new QFormLayout(extended);
    edCategory = new QComboBox(extended);
    edCategory->setObjectName(QStringLiteral("edCategory"));
    edProduct = new QComboBox(extended);
    edProduct->setObjectName(QStringLiteral("edProduct"));
    edManager = new QComboBox(extended);
    edManager->setObjectName(QStringLiteral("edManager"));
    edStatus = new QComboBox(extended);
    edStatus->setObjectName(QStringLiteral("edStatus"));
    ext->addRow(QStringLiteral("Category"), edCategory);
    ext->addRow(QStringLiteral("Product"), edProduct);
    ext->addRow(QStringLiteral("Manager"), edManager);
    ext->addRow(QStringLiteral("Status"), edStatus);
    auto *security = new QGroupBox(QStringLiteral("Security"), options);
    auto *sec = new QVBoxLayout(security);
    chkPrint = new QCheckBox(QStringLiteral("Allow Printing"), security);
    chkPrint->setObjectName(QStringLiteral("chkPrint"));
    chkEmail = new QCheckBox(QStringLiteral("Allow Sending as EMail"), security);
    chkEmail->setObjectName(QStringLiteral("chkEmail"));
    chkPublish = new QCheckBox(QStringLiteral("Allow Publishing"), security);
    chkPublish->setObjectName(QStringLiteral("chkPublish"));
    for (QCheckBox *c : {chkPrint, chkEmail, chkPublish})
        sec->addWidget(c);
    auto *stats = new QGroupBox(QStringLiteral("Statistics"), options);
    auto *st = new QFormLayout(stats);
    lblModifiedOn = new QLabel(stats);
    lblModifiedBy = new QLabel(stats);
    st->addRow(QStringLiteral("Last Modified On:"), lblModifiedOn);
    st->addRow(QStringLiteral("Last Modified By:"), lblModifiedBy);
    auto *optLayout = new QHBoxLayout(options);
    optLayout->addWidget(extended, 2);
    auto *right = new QVBoxLayout;
    right->addWidget(security);
    right->addWidget(stats);
    optLayout->addLayout(right, 1);
    RzPageControl1->addTab(options, QStringLiteral("Options"));

    // Body
    auto *editorPage = new QWidget;
    editorPage->setObjectName(QStringLiteral("tsEditor"));
    tbEditor = new QToolBar(editorPage);
    rve = new QTextEdit(editorPage);
    rve->setObjectName(QStringLiteral("rve"));
    rve->setAcceptRichText(true);
    // The workstation's dictionary; without one the body is not checked.
    if (auto checker = spelling::openMainDictionary(
            spelling::dictionaryFolders(QCoreApplication::applicationDirPath(), m_context.serverFolder), spelling::userWordListPath())) {
        // The checker moves to its final place first, because the highlighter attached next works
        // on the object held by m_spellChecker.
        m_spellChecker = std::move(*checker);
        rveSpelling = spelling::attachLiveSpelling(*rve, *m_spellChecker);
    }
    // Merging touches only the properties set in f, so switching bold leaves italic, underline and
    // font alone. The actions capture fmt by copy because it is local to this constructor.
    auto fmt = [this](auto apply) {
        QTextCharFormat f;
        apply(f);
        rve->mergeCurrentCharFormat(f);
    };
    tbEditor->addAction(QStringLiteral("B"), this, [this, fmt] {
        // The current weight decides the direction: anything lighter than Bold becomes Bold, while
        // Bold or heavier goes back to Normal.
        const bool bold = rve->fontWeight() < QFont::Bold;
        fmt([bold](QTextCharFormat &f) { f.setFontWeight(bold ? QFont::Bold : QFont::Normal); });
    });
    tbEditor->addAction(QStringLiteral("I"), this, [this, fmt] {
        const bool on = !rve->fontItalic();
        fmt([on](QTextCharFormat &f) { f.setFontItalic(on); });
    });
    tbEditor->addAction(QStringLiteral("U"), this, [this, fmt] {
        const bool on = !rve->fontUnderline();
        fmt([on](QTextCharFormat &f) { f.setFontUnderline(on); });
    });
    QAction *insertTemplate = tbEditor->addAction(QStringLiteral("Insert Template"), this, &THotTipsEditor::actInsertTemplateExecute);
    insertTemplate->setObjectName(QStringLiteral("actInsertTemplate"));
    tbEditor->addAction(QStringLiteral("Left"), this, [this] { rve->setAlignment(Qt::AlignLeft); });
    tbEditor->addAction(QStringLiteral("Centre"), this, [this] { rve->setAlignment(Qt::AlignHCenter); });
    tbEditor->addAction(QStringLiteral("Right"), this, [this] { rve->setAlignment(Qt::AlignRight); });
    // The new level comes from the paragraph holding the cursor and is applied to the paragraphs
    // of the selection. It stops at zero: outdenting at level 0 gives max(0, 0 - 1) = 0, and at
    // level 2 gives 1.
    auto indent = [this](int by) {
        QTextCursor c = rve->textCursor();
        QTextBlockFormat b = c.blockFormat();
        b.setIndent(std::max(0, b.indent() + by));
        c.setBlockFormat(b);
    };
    tbEditor->addAction(QStringLiteral("Indent"), this, [indent] { indent(1); });
    tbEditor->addAction(QStringLiteral("Outdent"), this, [indent] { indent(-1); });
    tbEditor->addAction(QStringLiteral("Bullets"), this, [this] { rve->textCursor().createList(QTextListFormat::ListDisc); });
    auto *edLayout = new QVBoxLayout(editorPage);
    edLayout->addWidget(tbEditor);
    edLayout->addWidget(rve);
    RzPageControl1->addTab(editorPage, QStringLiteral("Hot Tip Editor"));

    // Keywords
    auto *keywordsPage = new QWidget;
    keywordsPage->setObjectName(QStringLiteral("tsKeywords"));
    tbKeywords = new QToolBar(keywordsPage);
    tbKeywords->addAction(QStringLiteral("Add Keyword"), this, &THotTipsEditor::btnAddKeywordClick)->setObjectName(QStringLiteral("btnAddKeyword"));
    tbKeywords->addAction(QStringLiteral("Delete Keyword"), this, &THotTipsEditor::btnDeleteKeywordClick)->setObjectName(QStringLiteral("btnDeleteKeyword"));
    tbKeywords->addAction(QStringLiteral("Edit Keyword"), this, &THotTipsEditor::btnEditKeywordClick)->setObjectName(QStringLiteral("btnEditKeyword"));
    lvKeywords = new QListView(keywordsPage);
    lvKeywords->setObjectName(QStringLiteral("lvKeywords"));
    lvKeywords->setEditTriggers(QAbstractItemView::NoEditTriggers);
    keywordRows = new ChoiceListModel(this);
    lvKeywords->setModel(keywordRows);
    connect(lvKeywords, &QListView::doubleClicked, this, &THotTipsEditor::btnEditKeywordClick);
    // Insert adds a keyword, Delete removes the chosen one (lvKeywordsKeyUp).
    auto *insertKey = new QShortcut(QKeySequence(Qt::Key_Insert), lvKeywords, nullptr, nullptr, Qt::WidgetShortcut);
    connect(insertKey, &QShortcut::activated, this, &THotTipsEditor::btnAddKeywordClick);
    // WidgetShortcut limits the key to the moment the list itself has the focus, so Delete in the
    // body or in a text field still deletes text.
    auto *deleteKey = new QShortcut(QKeySequence(Qt::Key_Delete), lvKeywords, nullptr, nullptr, Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, &THotTipsEditor::btnDeleteKeywordClick);
    auto *kwLayout = new QVBoxLayout(keywordsPage);
    kwLayout->addWidget(tbKeywords);
    kwLayout->addWidget(lvKeywords);
    RzPageControl1->addTab(keywordsPage, QStringLiteral("Keywords"));

    // Attachments
    auto *attachPage = new QWidget;
    attachPage->setObjectName(QStringLiteral("tsAttachments"));
    tbAttachments = new QToolBar(attachPage);
    tbAttachments->addAction(QStringLiteral("Add Attachment"), this, &THotTipsEditor::btnInsertAttachmentClick)->setObjectName(QStringLiteral("btnInsertAttachment"));
    tbAttachments->addAction(QStringLiteral("Delete Attachment"), this, &THotTipsEditor::btnDeleteAttachmentClick)->setObjectName(QStringLiteral("btnDeleteAttachment"));
    tbAttachments->addAction(QStringLiteral("Edit Attachment"), this, &THotTipsEditor::btnEditAttachmentClick)->setObjectName(QStringLiteral("btnEditAttachment"));
    lvAttachments = new QTreeView(attachPage);
    lvAttachments->setObjectName(QStringLiteral("lvAttachments"));
    lvAttachments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The two column titles match the title and location pairs that refreshAttachments puts into
    // each row.
    attachmentRows = new AttachmentListModel({QStringLiteral("Caption"), QStringLiteral("File name")}, this);
    lvAttachments->setModel(attachmentRows);
    lvAttachments->setColumnWidth(0, 218);
    lvAttachments->setColumnWidth(1, 420);
    lvAttachments->setRootIsDecorated(false);
    // Several rows can be selected for Delete Attachment; Edit Attachment works on the current row
    // alone.
    lvAttachments->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(lvAttachments, &QTreeView::doubleClicked, this, &THotTipsEditor::btnEditAttachmentClick);
    auto *atLayout = new QVBoxLayout(attachPage);
    atLayout->addWidget(tbAttachments);
    atLayout->addWidget(lvAttachments);
    RzPageControl1->addTab(attachPage, QStringLiteral("Attachments"));

    auto *buttons = new QDialogButtonBox(this);
    // ActionRole keeps the button box from emitting accepted, so a click leads only to btnOkClick,
    // which closes the dialog after a successful save. Cancel has RejectRole and closes at once.
    btnOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::ActionRole);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &THotTipsEditor::btnOkClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(RzPageControl1, 1);
    layout->addWidget(buttons);

    // Only a change by the user reloads the products from here. showValues calls edCategoryChange
    // itself, at the point where it needs the new list.
    connect(edCategory, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            edCategoryChange();
    });
    // Leaving Options needs a category and a product.
    connect(RzPageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        // currentChanged arrives after the page has already switched, so a refusal has to jump
        // back instead of preventing the move. Index 0 is Options, which may be entered at any
        // time.
        if (m_filling || index == 0)
            return;
        // The check reads the model, so the widgets are copied there first. In read-only mode a
        // problem is ignored, which lets the user look at the other pages of an incomplete tip.
        takeValues();
        if (auto p = m_model.optionsProblem(); p && !m_model.readOnly()) {
            error(p->message);
            // The jump back raises currentChanged again; with the flag set, the nested call
            // returns at once.
            m_filling = true;
            RzPageControl1->setCurrentIndex(0);
            m_filling = false;
            edCategory->setFocus();
        }
    });
    // Comes last because it needs the combo boxes created above. The product list stays empty
    // until a category is chosen or a tip is shown.
    fillLists();
    resize(700, 520);
}

// Members are destroyed before QDialog deletes its child widgets. Leaving the highlighter to be
// cleaned up along with rve would let it outlive m_spellChecker.
THotTipsEditor::~THotTipsEditor()
{
    // The highlighter asks the checker; it goes first.
    delete rveSpelling;
}

// Without a prompter the message is dropped, so callers must also signal failure by their result
// or by staying open.
void THotTipsEditor::error(const QString &text)
{
    if (m_context.prompter)
        m_context.prompter->error(messageCaption(), text);
}

// The result is false in every case, so NewHotTip and EditHotTip can report and leave in one
// statement.
bool THotTipsEditor::reportFailure(const Error &e)
{
    error(e.message);
    return false;
}

// Fills the lists that do not depend on a tip. A list that cannot be read is reported and left
// empty, and the remaining ones are still filled.
void THotTipsEditor::fillLists()
{
    m_filling = true;
    edCategory->clear();
    if (auto cats = m_model.categories()) {
        for (const Choice &c : *cats)
            edCategory->addItem(c.text, c.value);
    } else {
        error(cats.error());
    }
    // Adding the first item to an empty combo box makes it current, so the selection is cleared
    // explicitly. Otherwise a tip without a category would seem to have the first one.
    edCategory->setCurrentIndex(-1);
    edManager->clear();
    if (auto users = m_model.managers()) {
        for (const Choice &c : *users)
            edManager->addItem(c.text, c.value);
    } else {
        error(users.error());
    }
    edStatus->clear();
    for (const QString &s : HotTipEditorModel::statuses())
        edStatus->addItem(s, s);
    m_filling = false;
}

namespace {
// Compares the values as text without regard to case, so a number matches the same number held as
// a string. With item values 3, 7 and 9, the value 7 selects index 1. An invalid or unlisted value
// gives -1, no selection; among duplicates the last one wins.
void selectByValue(QComboBox *box, const QVariant &value)
{
    int found = -1;
    for (int i = 0; i < box->count() && value.isValid(); ++i)
        if (box->itemData(i).toString().compare(value.toString(), Qt::CaseInsensitive) == 0)
            found = i;
    box->setCurrentIndex(found);
}
} // namespace

void THotTipsEditor::edCategoryChange()
{
    // showValues calls this while its own filling is still going on. Restoring the earlier state,
    // instead of setting false, keeps the flag up until showValues has finished.
    const bool filling = m_filling;
    m_filling = true;
    edProduct->clear();
    if (auto prods = m_model.products(edCategory->currentData())) {
        for (const Choice &c : *prods)
            edProduct->addItem(c.text, c.value);
    } else {
        error(prods.error());
    }
    // A product belongs to the category it was listed for, so a new list starts with no choice.
    edProduct->setCurrentIndex(-1);
    m_filling = filling;
}

// Copies the model to the widgets, replacing whatever they held. It must follow a successful load
// or creation in the model.
void THotTipsEditor::showValues()
{
    const auto &v = m_model.values;
    m_filling = true;
    edtTipName->setText(v.tipId);
    edtDescription->setText(v.description);
    selectByValue(edCategory, v.categoryId);
    // The products have to be loaded between the two selections: edCategoryChange empties the
    // product box and clears its choice, so a product selected earlier would be lost.
    edCategoryChange();
    selectByValue(edProduct, v.prodId);
    selectByValue(edManager, v.manager);
    selectByValue(edStatus, v.status);
    chkPrint->setChecked(v.allowPrint);
    chkEmail->setChecked(v.allowEmail);
    chkPublish->setChecked(v.allowPublish);
    lblModifiedOn->setText(v.lastModifiedOn.isValid() ? QLocale().toString(v.lastModifiedOn, QLocale::ShortFormat) : QStringLiteral("<never>"));
    lblModifiedBy->setText(v.lastModifiedBy);
    rve->clear();
    // An empty memo skips the reader and leaves the body blank. Other text loses its outer white
    // space before it is converted and read.
    if (!v.memo.isEmpty()) {
        const QString trimmed = v.memo.trimmed();
        richtext::readRtfOrPlainText(richtext::rtfBytesFromStoredText(trimmed), *rve->document());
    }
    refreshKeywords();
    refreshAttachments();
    RzPageControl1->setCurrentIndex(0);
    m_filling = false;
    // Runs on every load, since the same widgets may have been locked or unlocked by the tip shown
    // before.
    applyReadOnly();
}

// Sets both states, not just the locked one. Manager, Status and the three permission boxes need
// the administration right as well as a writable tip; the other fields depend on the read-only
// state alone.
void THotTipsEditor::applyReadOnly()
{
    const bool ro = m_model.readOnly();
    const bool admin = m_model.canChangeAdministration() && !ro;
    // The casts give the list a single element type, without which the loop over a braced list of
    // different widget classes does not compile.
    for (QWidget *w : {static_cast<QWidget *>(edManager), static_cast<QWidget *>(edStatus), static_cast<QWidget *>(chkPrint),
                       static_cast<QWidget *>(chkEmail), static_cast<QWidget *>(chkPublish)})
        w->setEnabled(admin);
    edtTipName->setReadOnly(ro);
    edtDescription->setReadOnly(ro);
    edCategory->setEnabled(!ro);
    edProduct->setEnabled(!ro);
    rve->setReadOnly(ro);
    tbEditor->setEnabled(!ro);
    tbKeywords->setEnabled(!ro);
    tbAttachments->setEnabled(!ro);
    btnOk->setEnabled(!ro);
    setWindowTitle(ro ? QStringLiteral("Hot Tips Editor [Read-Only]") : QStringLiteral("Hot Tips Editor"));
}

// Takes over the header and Options fields only. The body is converted in btnOkClick, and keywords
// and attachments are already in the model.
void THotTipsEditor::takeValues()
{
    auto &v = m_model.values;
    v.tipId = edtTipName->text();
    v.description = edtDescription->text();
    // No choice is stored as an invalid QVariant, which selectByValue shows as no selection again.
    v.categoryId = edCategory->currentIndex() >= 0 ? edCategory->currentData() : QVariant();
    v.prodId = edProduct->currentIndex() >= 0 ? edProduct->currentData() : QVariant();
    v.manager = edManager->currentData().toString();
    v.status = edStatus->currentData().toString();
    v.allowPrint = chkPrint->isChecked();
    v.allowEmail = chkEmail->isChecked();
    v.allowPublish = chkPublish->isChecked();
}

bool THotTipsEditor::NewHotTip()
{
    if (auto r = m_model.NewHotTip(); !r)
        return reportFailure(r.failure());
    showValues();
    return true;
}

// Returns true for a tip that opens read-only as well; the reason is shown once the values are on
// screen. False means that nothing was loaded into the widgets.
bool THotTipsEditor::EditHotTip(qint64 hotTipsId, HotTipEditorModel::LockPolicy lock)
{
    auto r = m_model.EditHotTip(hotTipsId, lock);
    if (!r)
        return reportFailure(r.failure());
    showValues();
    if (m_model.readOnly())
        error(m_model.readOnlyReason());
    return true;
}

void THotTipsEditor::refreshKeywords()
{
    keywordRows->setTexts(m_model.keywordCaptions());
    // Tab 2 is Keywords and tab 3 Attachments by the order of the addTab calls in the constructor.
    // Reordering the pages means changing these numbers, and those in btnOkClick, too. Three
    // keywords give the title "Keywords (3)".
    RzPageControl1->setTabText(2, QStringLiteral("Keywords (%1)").arg(keywordRows->rowCount()));
}

void THotTipsEditor::refreshAttachments()
{
    QList<AttachmentRow> rows;
    for (const auto &a : m_model.attachments)
        rows.append({a.title, a.location});
    attachmentRows->setRows(rows);
    RzPageControl1->setTabText(3, QStringLiteral("Attachments (%1)").arg(m_model.attachments.size()));
}

void THotTipsEditor::btnAddKeywordClick()
{
    if (!m_context.prompter)
        return;
    auto text = m_context.prompter->askText(QStringLiteral("Add Keyword"), QStringLiteral("Keyword:"));
    if (!text)
        return;
    // The model decides whether the keyword is accepted. The list is rebuilt from it either way,
    // so the display and the count follow what the model holds.
    if (auto r = m_model.addKeyword(*text); !r)
        error(r.error());
    refreshKeywords();
}

void THotTipsEditor::btnDeleteKeywordClick()
{
    const QModelIndex item = lvKeywords->currentIndex();
    if (!item.isValid())
        return;
    // The model finds the keyword by its text, not by its row, so the list has to show the caption
    // unchanged.
    m_model.deleteKeyword(item.data().toString());
    refreshKeywords();
}

void THotTipsEditor::btnEditKeywordClick()
{
    const QModelIndex item = lvKeywords->currentIndex();
    if (!item.isValid() || !m_context.prompter)
        return;
    // The old text is both the suggestion in the prompt and the key by which the model finds the
    // keyword to change.
    const QString old = item.data().toString();
    auto text = m_context.prompter->askText(QStringLiteral("Edit Keyword"), QStringLiteral("Keyword:"), old);
    if (!text)
        return;
    if (auto r = m_model.editKeyword(old, *text); !r)
        error(r.error());
    refreshKeywords();
}

void THotTipsEditor::btnInsertAttachmentClick()
{
    TFrmHotTipAttachProps dialog(m_context, this);
    dialog.setWindowTitle(QStringLiteral("New Attachment"));
    if (!dialog.NewAttachment())
        return;
    // The model may still hold an older tip ID, since takeValues runs only on tab changes and on
    // OK. The current one is handed over before the model prepares the attachment; if preparing
    // fails, the list stays as it was.
    m_model.values.tipId = edtTipName->text();
    auto prepared = m_model.prepareAttachment(dialog.title(), dialog.location());
    if (!prepared) {
        error(prepared.error());
        return;
    }
    m_model.attachments << *prepared;
    refreshAttachments();
}

void THotTipsEditor::btnDeleteAttachmentClick()
{
    QList<int> rows;
    for (const QModelIndex &item : lvAttachments->selectionModel()->selectedRows())
        rows << item.row();
    // Rows are removed from the highest down, because each removal shifts the rows behind it. For
    // rows 1 and 3, removing 3 first leaves 1 valid; starting with 1 would turn the old row 3 into
    // row 2.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : rows)
        m_model.attachments.removeAt(row);
    refreshAttachments();
}

void THotTipsEditor::btnEditAttachmentClick()
{
    // No current item becomes -1 and ends the method, as does a row beyond the model's list, so
    // the accesses below stay in range.
    const int row = lvAttachments->currentIndex().isValid() ? lvAttachments->currentIndex().row() : -1;
    if (row < 0 || row >= m_model.attachments.size())
        return;
    TFrmHotTipAttachProps dialog(m_context, this);
    if (!dialog.EditAttachment(m_model.attachments.at(row).title, m_model.attachments.at(row).location))
        return;
    m_model.values.tipId = edtTipName->text();
    auto prepared = m_model.prepareAttachment(dialog.title(), dialog.location());
    if (!prepared) {
        error(prepared.error());
        return;
    }
    // The entry is replaced in place and only after preparing has succeeded, so it keeps its
    // position and a failure leaves the old one intact.
    m_model.attachments[row] = *prepared;
    refreshAttachments();
}

// Inserts the chosen template at the cursor, as formatted text when the memo looks like RTF and as
// plain text otherwise. The template's attachment text then goes to the model.
void THotTipsEditor::actInsertTemplateExecute()
{
    THotTipsTemplateSelector selector(m_model, this);
    if (selector.exec() != QDialog::Accepted)
        return;
    QTextCursor cursor = rve->textCursor();
    if (richtext::looksLikeRtf(richtext::rtfBytesFromStoredText(selector.content.memo))) {
        if (auto r = richtext::insertRtf(richtext::rtfBytesFromStoredText(selector.content.memo), cursor); !r)
            error(r.error());
    } else {
        cursor.insertText(selector.content.memo);
    }
    m_model.setAttachmentsFromText(selector.content.attachText, true);
    refreshAttachments();
}

void THotTipsEditor::btnOkClick()
{
    takeValues();
    richtext::RtfWriteOptions options;
    options.styles = richtext::hotTipEditorStyles();
    // fromLatin1 turns each byte of the RTF into one character, so the bytes pass into the text
    // memo one to one.
    m_model.values.memo = QString::fromLatin1(richtext::writeRtf(*rve->document(), options));
    // The result has two levels: an error means the save itself failed, while a value may still
    // carry a problem with the input. Only a value without a problem closes the dialog.
    auto saved = m_model.save();
    if (!saved) {
        error(saved.error());
        return;
    }
    if (const auto &problem = *saved) {
        error(problem->message);
        // Tip ID and Description stand above the pages and are always visible, so focus is enough.
        // Category and Keywords sit on a page that must be brought to the front first.
        switch (problem->focus) {
        case HotTipEditorModel::Field::TipId: edtTipName->setFocus(); break;
        case HotTipEditorModel::Field::Description: edtDescription->setFocus(); break;
        case HotTipEditorModel::Field::Category:
            RzPageControl1->setCurrentIndex(0);
            edCategory->setFocus();
            break;
        case HotTipEditorModel::Field::Keywords: RzPageControl1->setCurrentIndex(2); break;
        case HotTipEditorModel::Field::None: break;
        }
        return;
    }
    accept();
}

} // namespace kv::hottips
