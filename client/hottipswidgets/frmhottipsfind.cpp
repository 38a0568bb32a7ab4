/*
 * Searches hot tips, previews the focused one and lets the user tag its memo and attachments.
 * HotTipFinder holds the results, the sort order and the tags; this window passes user actions to
 * it and redraws from it. A change of the current row drives the preview, so code that wants a tip
 * shown focuses its row. When the finder reports changed tags for the focused row, the check boxes
 * are loaded again. The attachment browser refers to objects owned by the results, so it is
 * emptied before a new search and before the results are released.
 */
#include "frmhottipsfind.h"

#include "attachmentbrowser.h"
#include "hottipseditor.h"
#include "viewhottipdlg.h"

#include <client/hottips/hottiproles.h>

#include <prompter/prompter.h>
#include <richtext/rtfreader.h>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::hottips {

// The finder is built from the member m_context, since the parameter has been moved from by then.
TFrmHotTipsFind::TFrmHotTipsFind(HotTipContext context, QWidget *parent)
    : QDialog(parent), m_context(std::move(context)), m_finder(std::make_unique<HotTipFinder>(m_context))
{
    setObjectName(QStringLiteral("TFrmHotTipsFind"));
    setWindowTitle(QStringLiteral("Hot Tips Find"));
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    btnFind = new QPushButton(QStringLiteral("&Find"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnFind->setDefault(true);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(edtSearch, 1);
    searchRow->addWidget(btnFind);

    pnlTagged = new QWidget(this);
    cbxTagged = new QCheckBox(QStringLiteral("&Show Tagged Items Only"), pnlTagged);
    cbxTagged->setObjectName(QStringLiteral("cbxTagged"));
    (new QHBoxLayout(pnlTagged))->addWidget(cbxTagged);

    vstHotTips = new QTreeView(this);
    vstHotTips->setObjectName(QStringLiteral("vstHotTips"));
    vstHotTips->setRootIsDecorated(false);
    vstHotTips->setModel(m_finder.get());
    vstHotTips->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstHotTips->header()->setSectionsClickable(true);
    vstHotTips->header()->setSortIndicatorShown(true);
    // Needs at least HotTipFinder::ColumnCount entries, because the loop reads one for each
    // column.
    const int widths[] = {85, 35, 30, 175, 75, 100};
    for (int i = 0; i < HotTipFinder::ColumnCount; ++i)
        vstHotTips->setColumnWidth(i, widths[i]);
    // The view's own sorting is not switched on. The finder sorts on a header click and decides
    // the direction, and the indicator is then set from what it reports.
    connect(vstHotTips->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_finder->headerClicked(column);
        vstHotTips->header()->setSortIndicator(m_finder->sortColumn(), m_finder->sortOrder());
    });

    rtxMain = new QTextEdit(this);
    rtxMain->setObjectName(QStringLiteral("rtxMain"));
    rtxMain->setReadOnly(true);

    chkTagMemo = new QCheckBox(QStringLiteral("&Tag Memo"), this);
    chkTagMemo->setObjectName(QStringLiteral("chkTagMemo"));
    btnTagAll = new QPushButton(QStringLiteral("Tag &All"), this);
    btnTagAll->setObjectName(QStringLiteral("btnTagAll"));
    btnClearTags = new QPushButton(QStringLiteral("&Clear Tags"), this);
    btnClearTags->setObjectName(QStringLiteral("btnClearTags"));
    btnPrint = new QPushButton(QStringLiteral("&Print"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    // Stays off until a tip that allows printing gets the focus.
    btnPrint->setEnabled(false);
    lblNewHotTip = new QLabel(QStringLiteral("<a href=\"#new\">Suggest new Hot Tip</a>"), this);
    lblNewHotTip->setObjectName(QStringLiteral("lblNewHotTip"));
    // Any one of the three rights is enough to offer the link.
    lblNewHotTip->setVisible(m_context.rights.allPending || m_context.rights.myPending || m_context.rights.featureHotTips);
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setToolTip(QStringLiteral("Click here to close this window. The list of tagged hot tips will still be available after you close this window."));
    auto *tags = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(chkTagMemo), static_cast<QWidget *>(btnTagAll), static_cast<QWidget *>(btnClearTags)})
        tags->addWidget(w);
    tags->addStretch();
    tags->addWidget(btnPrint);

    browser = new TFrmAttachmentBrowser(m_context, this);
    browser->setCheckBoxes(true);
    browser->setReadOnly(true);
    browser->setViewStyle(0);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(rtxMain, 3);
    rightLayout->addLayout(tags);
    rightLayout->addWidget(browser, 1);
    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addLayout(searchRow);
    leftLayout->addWidget(pnlTagged);
    leftLayout->addWidget(vstHotTips, 1);
    auto *split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(right);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblNewHotTip);
    bottom->addStretch();
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);

    connect(btnFind, &QPushButton::clicked, this, &TFrmHotTipsFind::btnFindClick);
    connect(edtSearch, &QLineEdit::returnPressed, this, &TFrmHotTipsFind::btnFindClick);
    // The check boxes are connected by clicked, which setChecked does not emit. Code can therefore
    // set them to match the finder without running these slots; with toggled, loading a tip's
    // state would be taken for a user's change.
    connect(cbxTagged, &QCheckBox::clicked, this, &TFrmHotTipsFind::cbxTaggedClick);
    // The selection model exists only once setModel has run, and another setModel call would
    // replace it and lose this connection.
    connect(vstHotTips->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFrmHotTipsFind::vstHotTipsFocusChanged);
    connect(vstHotTips, &QTreeView::doubleClicked, this, &TFrmHotTipsFind::vstHotTipsDblClick);
    connect(chkTagMemo, &QCheckBox::clicked, this, &TFrmHotTipsFind::chkTagMemoClick);
    connect(btnTagAll, &QPushButton::clicked, this, &TFrmHotTipsFind::btnTagAllClick);
    connect(btnClearTags, &QPushButton::clicked, this, &TFrmHotTipsFind::btnClearTagsClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmHotTipsFind::BtnPrintClick);
    connect(lblNewHotTip, &QLabel::linkActivated, this, &TFrmHotTipsFind::lblNewHotTipClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(browser, &TFrmAttachmentBrowser::itemChecked, this, [this](int row, bool checked) {
        // The browser lists the tip's own attachment objects, in its own order.
        const int focused = focusedRow();
        auto tip = m_finder->tipAt(focused);
        TKVAttachment *a = browser->attachmentAt(row);
        if (!tip || !a)
            return;
        // The finder wants the position in the tip's own list, so the object is looked up by its
        // pointer. If browser row 0 shows Attachments.at(2), index 2 is tagged.
        for (int i = 0; i < tip->Attachments.size(); ++i)
            if (tip->Attachments.at(i).get() == a)
                m_finder->setAttachmentTagged(focused, i, checked);
    });
    // Tags of other rows need no redraw here, as the memo box and the browser show the focused tip
    // alone.
    connect(m_finder.get(), &HotTipFinder::tagsChanged, this, [this](int row) {
        if (row == focusedRow())
            showChecks();
    });
    chkTagMemo->setEnabled(false);
    resize(900, 560);
}

TFrmHotTipsFind::~TFrmHotTipsFind()
{
    // The view goes before the results it shows.
    delete vstHotTips;
    // The browser is a child widget and is destroyed after m_finder. It must drop its attachment
    // objects now, before the finder lets go of the results that own them.
    browser->ClearItems();
    m_finder->releaseResults();
}

void TFrmHotTipsFind::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Without a parent only this window is minimized.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && parentWidget())
        parentWidget()->window()->showMinimized();
}

// Gives -1 when no row is current. The slots pass that straight to the finder, and those that use
// a tip test tipAt for an empty result.
int TFrmHotTipsFind::focusedRow() const { return vstHotTips->currentIndex().isValid() ? vstHotTips->currentIndex().row() : -1; }

// Making the row current fires vstHotTipsFocusChanged, which fills the preview.
void TFrmHotTipsFind::focusRow(int row)
{
    vstHotTips->setCurrentIndex(m_finder->index(row, HotTipFinder::ColTitle));
}

void TFrmHotTipsFind::ClearPreview()
{
    rtxMain->clear();
    browser->ClearItems();
}

// The preview is cleared first because the search replaces the results it was drawn from. The
// cursor is restored before an error is shown. A failed search returns early and leaves the check
// boxes and the sort indicator as they were.
void TFrmHotTipsFind::btnFindClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ClearPreview();
    auto found = m_finder->search(edtSearch->text());
    QApplication::restoreOverrideCursor();
    if (!found) {
        if (m_context.prompter)
            m_context.prompter->error(messageCaption(), found.error());
        return;
    }
    // A new search lists all its hits, so the filter box is reset to match. This does not run
    // cbxTaggedClick.
    cbxTagged->setChecked(false);
    chkTagMemo->setEnabled(m_finder->rowCount() > 0);
    // The header has to follow the finder, whose sort order may differ after a search.
    vstHotTips->header()->setSortIndicator(m_finder->sortColumn(), m_finder->sortOrder());
    if (m_finder->rowCount() > 0)
        focusRow(0);
    edtSearch->setFocus();
}

// Lists either the tagged tips or all of them again. The preview is emptied before the rows
// change, and this slot focuses no row itself.
void TFrmHotTipsFind::cbxTaggedClick()
{
    ClearPreview();
    m_finder->fillTree(cbxTagged->isChecked());
    chkTagMemo->setEnabled(m_finder->rowCount() > 0);
}

// Copies the tag state of the focused tip from the finder to the controls, both when the focus
// moves and after a change of tags. It does nothing without a tip.
void TFrmHotTipsFind::showChecks()
{
    auto tip = m_finder->tipAt(focusedRow());
    if (!tip)
        return;
    chkTagMemo->setChecked(tip->MemoTagged);
    browser->LoadFromList(tip->Attachments);
}

void TFrmHotTipsFind::vstHotTipsFocusChanged()
{
    auto tip = m_finder->tipAt(focusedRow());
    if (!tip) {
        ClearPreview();
        btnPrint->setEnabled(false);
        return;
    }
    rtxMain->clear();
    // The memo is kept as separate lines, so they are joined with CR LF into one text before it is
    // read as RTF or, failing that, as plain text.
    richtext::readRtfOrPlainText(richtext::rtfBytesFromStoredText(tip->MemoLines.join(QStringLiteral("\r\n"))), *rtxMain->document());
    btnPrint->setEnabled(tip->AllowPrint);
    // Tagging depends on the tip's e-mail permission, while printing has a permission of its own.
    for (QWidget *w : {static_cast<QWidget *>(chkTagMemo), static_cast<QWidget *>(btnTagAll), static_cast<QWidget *>(btnClearTags)})
        w->setEnabled(tip->AllowEmail);
    // Hidden tagging wins over the tip's permission: with m_taggingHidden set, the boxes stay off
    // even if AllowEmail is true.
    browser->setCheckBoxes(!m_taggingHidden && tip->AllowEmail);
    showChecks();
}

// The viewer is opened by HotTipsId, whereas printing and LoadByTipId use the textual TipId. The
// two must not be exchanged.
void TFrmHotTipsFind::vstHotTipsDblClick()
{
    auto tip = m_finder->tipAt(focusedRow());
    if (!tip)
        return;
    TViewHotTipDlg viewer(m_context, this);
    viewer.ShowHotTip(tip->HotTipsId);
}

void TFrmHotTipsFind::chkTagMemoClick()
{
    m_finder->setMemoTagged(focusedRow(), chkTagMemo->isChecked());
}

// The focus goes back to the list so that the arrow keys move on to the next tip.
void TFrmHotTipsFind::btnTagAllClick()
{
    m_finder->tagTip(focusedRow());
    vstHotTips->setFocus();
}

void TFrmHotTipsFind::btnClearTagsClick()
{
    m_finder->untagTip(focusedRow());
    vstHotTips->setFocus();
}

void TFrmHotTipsFind::BtnPrintClick()
{
    if (auto tip = m_finder->tipAt(focusedRow()))
        ShowHotTipPrint(m_context, tip->TipId, this);
}

// The inner block destroys the editor before the search runs again. The search is repeated even if
// no tip was made, and uses the text now in the search box.
void TFrmHotTipsFind::lblNewHotTipClick()
{
    {
        THotTipsEditor editor(m_context, this);
        if (editor.NewHotTip())
            editor.exec();
    }
    btnFindClick();
}

// The flag is needed besides hiding the widgets, because each change of focus sets the browser's
// check boxes anew. Nothing in this class switches tagging on again.
void TFrmHotTipsFind::HideTagging()
{
    m_taggingHidden = true;
    pnlTagged->hide();
    for (QWidget *w : {static_cast<QWidget *>(chkTagMemo), static_cast<QWidget *>(btnTagAll), static_cast<QWidget *>(btnClearTags)})
        w->hide();
    browser->setCheckBoxes(false);
    m_finder->setTaggingHidden(true);
    vstHotTips->setColumnHidden(HotTipFinder::ColTag, true);
}

// Returns false both when the lookup fails, after showing the error, and when no such tip exists,
// which is left to the caller to report. It does not focus a row, so no preview is requested here.
bool TFrmHotTipsFind::LoadByTipId(const QString &tipId)
{
    auto found = m_finder->loadByTipId(tipId);
    if (!found) {
        if (m_context.prompter)
            m_context.prompter->error(messageCaption(), found.error());
        return false;
    }
    cbxTagged->setChecked(false);
    chkTagMemo->setEnabled(m_finder->rowCount() > 0);
    return *found;
}

// Focusing row 0 is what brings up the preview.
bool TFrmHotTipsFind::GotoHotTip(const QString &tipId)
{
    if (LoadByTipId(tipId) && m_finder->rowCount() > 0) {
        focusRow(0);
        return true;
    }
    if (m_context.prompter)
        m_context.prompter->error(messageCaption(), QStringLiteral("Cannot locate Hot Tip %1").arg(tipId));
    return false;
}

void ShowHotTipsFind(const HotTipContext &context, const QString &searchText, bool hideTagging, QWidget *parent)
{
    TFrmHotTipsFind finder(context, parent);
    // Comes before the first search, so that the first preview is already drawn without tag
    // controls.
    if (hideTagging)
        finder.HideTagging();
    finder.edtSearch->setText(searchText);
    finder.btnFindClick();
    finder.exec();
}

// The window is constructed first because its finder does the lookup, but it is shown only if the
// tip was found.
void ShowHotTipByNumber(const HotTipContext &context, const QString &tipId, QWidget *parent)
{
    TFrmHotTipsFind finder(context, parent);
    if (finder.LoadByTipId(tipId)) {
        finder.exec();
    } else if (context.prompter) {
        context.prompter->error(messageCaption(), QStringLiteral("Cannot locate Hot Tip %1").arg(tipId));
    }
}

} // namespace kv::hottips
