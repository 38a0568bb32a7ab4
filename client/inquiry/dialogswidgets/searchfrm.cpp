/*
 * Runs a text search in small steps from a timer and previews the chosen hit. BtnSearchClick
 * starts the model and the timer, pump does one step per tick, and searchEnded restores the
 * controls after the last step, an error or Stop. Choosing a row goes through chooseHit, which
 * fills the preview page and stores the kind and key that the caller reads after Accepted. The
 * model holds the hits and the search text. m_findFrom remembers where the next find in the tip
 * text begins.
 */
#include "searchfrm.h"

#include <rules/reporterrors.h>

#include <richtext/rtfplaintext.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace kv::inquiry {

// services is copied into m_services first and then moved into m_model. Members are initialised in
// the order of their declaration, so m_services must stay declared ahead of m_model, or it would
// be copied from an object already moved from.
TFrmSearch::TFrmSearch(DialogServices services, Openable openable, QWidget *parent)
    : QDialog(parent), m_services(services), m_model(std::move(services)), m_openable(openable)
{
    setObjectName(QStringLiteral("FrmSearch"));
    setWindowTitle(QStringLiteral("Search"));
    resize(720, 520);

    m_edtSearch = new QLineEdit(this);
    m_edtSearch->setObjectName(QStringLiteral("edtSearch"));
    auto *forLabel = new QLabel(QStringLiteral("Search &For"), this);
    forLabel->setBuddy(m_edtSearch);
    m_btnSearch = new QPushButton(QStringLiteral("&Search"), this);
    m_btnSearch->setObjectName(QStringLiteral("BtnSearch"));
    m_btnSearch->setDefault(true);
    m_btnSearch->setEnabled(false);
    m_btnStop = new QPushButton(QStringLiteral("Sto&p"), this);
    m_btnStop->setObjectName(QStringLiteral("BtnStop"));
    m_btnStop->setEnabled(false);

    auto *what = new QGroupBox(QStringLiteral("Search &What"), this);
    m_chkInquiries = new QCheckBox(QStringLiteral("&Inquiries"), what);
    m_chkInquiries->setObjectName(QStringLiteral("chkOpenInq"));
    m_chkKnownIssues = new QCheckBox(QStringLiteral("&Known Issues"), what);
    m_chkKnownIssues->setObjectName(QStringLiteral("chkKNownIssues"));
    m_chkHotTips = new QCheckBox(QStringLiteral("Hot &Tips"), what);
    m_chkHotTips->setObjectName(QStringLiteral("chkHotTips"));
    auto *whatLayout = new QHBoxLayout(what);
    for (QCheckBox *c : {m_chkInquiries, m_chkKnownIssues, m_chkHotTips}) {
        c->setChecked(true);
        whatLayout->addWidget(c);
    }

    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("lbxFoundItems"));
    m_list->setModel(&m_model);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setMaximumWidth(240);

    m_pages = new QStackedWidget(this);
    m_hotTipGroup = new QGroupBox(QStringLiteral("Hot Tip"), m_pages);
    m_hotTipGroup->setObjectName(QStringLiteral("lblHotTipName"));
    m_memo = new QTextEdit(m_hotTipGroup);
    m_memo->setObjectName(QStringLiteral("DisplayMemo"));
    m_memo->setReadOnly(true);
    (new QVBoxLayout(m_hotTipGroup))->addWidget(m_memo);
    auto *richPage = new QWidget(m_pages);
    auto *richLayout = new QVBoxLayout(richPage);
    richLayout->setContentsMargins(0, 0, 0, 0);
    richLayout->addWidget(m_hotTipGroup);
    auto *noTip = new QTextEdit(richPage); // the empty rich-text page shown before a hit is chosen
    noTip->setReadOnly(true);
    richLayout->addWidget(noTip);
    m_htmlGroup = new QGroupBox(m_pages);
    m_htmlGroup->setObjectName(QStringLiteral("lblHtmlTitle"));
    m_browser = new QTextBrowser(m_htmlGroup);
    m_browser->setObjectName(QStringLiteral("Browser1"));
    // A click on a link in the preview must not load another page in place of the hit.
    m_browser->setOpenLinks(false);
    (new QVBoxLayout(m_htmlGroup))->addWidget(m_browser);
    m_pages->addWidget(richPage);
    m_pages->addWidget(m_htmlGroup);
    // Before a hit is chosen, and for hot tips, the rich-text page; its
    // spare editor stands in while the tip group is hidden.
    connect(m_pages, &QStackedWidget::currentChanged, this, [noTip, this] { noTip->setVisible(m_hotTipGroup->isHidden()); });

    m_lblCount = new QLabel(this);
    m_lblCount->setObjectName(QStringLiteral("lblCount"));
    m_btnOpen = new QPushButton(QStringLiteral("&Open Inquiry"), this);
    m_btnOpen->setObjectName(QStringLiteral("btnOpenInquiry"));
    m_btnOpen->setEnabled(false);
    m_btnClose = new QPushButton(QStringLiteral("&Close"), this);
    m_btnClose->setObjectName(QStringLiteral("BtnClose"));
    m_btnNext = new QPushButton(QStringLiteral("Find &Next"), this);
    m_btnNext->setObjectName(QStringLiteral("btnNextOcc"));
    m_btnNext->hide();

    auto *top = new QHBoxLayout;
    top->addWidget(forLabel);
    top->addWidget(m_edtSearch, 1);
    top->addWidget(m_btnSearch);
    top->addWidget(m_btnStop);
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_list);
    middle->addWidget(m_pages, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_lblCount, 1);
    bottom->addWidget(m_btnNext);
    bottom->addWidget(m_btnOpen);
    bottom->addWidget(m_btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(what);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    m_pump = new QTimer(this);
    // An interval of 0 fires once per pass of the event loop, after the waiting events, so a click
    // on Stop is handled between two steps.
    m_pump->setInterval(0);
    connect(m_pump, &QTimer::timeout, this, &TFrmSearch::pump);

    // While a search runs the button stays off whatever the text is, and searchEnded sets it again
    // from the text.
    connect(m_edtSearch, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (!m_model.searching())
            m_btnSearch->setEnabled(!t.isEmpty());
    });
    connect(m_edtSearch, &QLineEdit::returnPressed, this, &TFrmSearch::BtnSearchClick);
    connect(m_btnSearch, &QPushButton::clicked, this, &TFrmSearch::BtnSearchClick);
    connect(m_btnStop, &QPushButton::clicked, this, &TFrmSearch::BtnStopClick);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnOpen, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnNext, &QPushButton::clicked, this, &TFrmSearch::findNext);
    // An invalid index, as after the list is emptied, is passed on as row -1 and turns the open
    // button off.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { chooseHit(current.isValid() ? current.row() : -1); });
    connect(m_list, &QListView::doubleClicked, this, [this] {
        // A double click follows the same rule as the button, so a hit of a kind the caller cannot
        // open does not close the dialog.
        if (m_btnOpen->isEnabled())
            accept();
    });

    // Page 0 is already current here, so currentChanged does not fire and the spare editor has to
    // be shown by hand.
    m_hotTipGroup->hide();
    m_pages->setCurrentIndex(0);
    noTip->setVisible(true);
    m_edtSearch->setFocus();
}

void TFrmSearch::BtnSearchClick()
{
    // Enter and the button both lead here, and a call during a running search changes nothing.
    if (m_model.searching())
        return;
    // The old preview, kind and key are dropped before the model is asked, so they are gone even
    // if it refuses to start. After a refusal the timer is not started and the search controls
    // keep their state.
    m_pages->setCurrentIndex(0);
    m_hotTipGroup->hide();
    m_memo->clear();
    m_browser->clear();
    m_btnOpen->setEnabled(false);
    m_foundKind = -1;
    m_foundKey.clear();
    SearchModel::What what;
    what.inquiries = m_chkInquiries->isChecked();
    what.knownIssues = m_chkKnownIssues->isChecked();
    what.hotTips = m_chkHotTips->isChecked();
    if (!m_model.start(m_edtSearch->text(), what))
        return;
    m_btnSearch->setEnabled(false);
    m_btnStop->setEnabled(true);
    m_edtSearch->setEnabled(false);
    m_lblCount->clear();
    m_pump->start();
}

void TFrmSearch::pump()
{
    bool more = false;
    // A step that fails counts as the end. Otherwise the timer would run the failing step again on
    // its next tick and report the error again.
    if (!RunReportingErrors(m_services.prompter, [&] { more = m_model.step(); }))
        more = false;
    if (!more)
        searchEnded();
}

void TFrmSearch::BtnStopClick()
{
    // The model is stopped before searchEnded, which then shows the hits found so far.
    m_model.stop();
    searchEnded();
}

void TFrmSearch::searchEnded()
{
    m_pump->stop();
    m_edtSearch->setEnabled(true);
    m_btnSearch->setEnabled(!m_edtSearch->text().isEmpty());
    m_btnStop->setEnabled(false);
    if (m_model.rowCount() > 0) {
        // Moving the current index normally reaches chooseHit through currentChanged. The direct
        // call covers the case where row 0 is current already and no signal comes.
        m_list->setCurrentIndex(m_model.index(0));
        chooseHit(0);
        m_list->setFocus();
    } else {
        m_btnOpen->setEnabled(false);
    }
    m_lblCount->setText(m_model.countText());
}

void TFrmSearch::chooseHit(int row)
{
    // For a row outside 0 to rowCount() - 1 the button goes off, while the last kind, key and
    // preview remain.
    if (row < 0 || row >= m_model.rowCount()) {
        m_btnOpen->setEnabled(false);
        return;
    }
    const ResultEntry &e = m_model.entry(row);
    // An error in the preview is reported here and does not leave this method, so the kind, key
    // and button below are still set for the row.
    RunReportingErrors(m_services.prompter, [&] {
        const SearchPreview p = m_model.preview(row);
        if (p.html) {
            m_htmlGroup->setTitle(p.title);
            m_browser->setHtml(p.text);
            m_pages->setCurrentIndex(1);
        } else {
            m_hotTipGroup->setTitle(p.title);
            // Tip text may be RTF or plain, told apart by its opening characters. Text starting
            // with {\rtf1 is converted, and "Restart the client" is shown as it stands.
            m_memo->setPlainText(p.text.startsWith(QLatin1String("{\\rtf")) ? richtext::rtfToPlainText(p.text.toLatin1()) : p.text);
            m_hotTipGroup->show();
            m_pages->setCurrentIndex(0);
            // A new tip is searched from its beginning, and findNext marks the first match at
            // once.
            m_findFrom = 0;
            findNext();
        }
    });
    m_foundKey = FoundKeyOfCaption(e.caption);
    m_foundKind = FoundKindOfCaption(e.caption);
    // The kind comes from the caption, and m_openable decides whether such a hit may be opened. A
    // kind not listed here turns the button off and leaves its old label.
    switch (m_foundKind) {
    case 0:
        m_btnOpen->setText(QStringLiteral("Open %1").arg(QStringLiteral("INQUIRY")));
        m_btnOpen->setEnabled(m_openable.inquiries);
        break;
    case 3:
        m_btnOpen->setText(QStringLiteral("Open %1").arg(QStringLiteral("KNOWN ISSUE")));
        m_btnOpen->setEnabled(m_openable.knownIssues);
        break;
    case 2:
        m_btnOpen->setText(QStringLiteral("Open %1").arg(QStringLiteral("HOT TIP")));
        m_btnOpen->setEnabled(m_openable.hotTips);
        break;
    default: m_btnOpen->setEnabled(false);
    }
}

// Selects the next match in the tip, ignoring case, and wraps to the start when none follows. For
// "abc" in "abc x ABC" the first call selects at 0 and sets m_findFrom to 3, the second finds 6
// and sets 9, and the third finds nothing from 9 and returns to 0. Without a match the selection
// and m_findFrom stay unchanged.
void TFrmSearch::findNext()
{
    const QString text = m_model.searchText();
    if (text.isEmpty())
        return;
    const QString plain = m_memo->toPlainText();
    qsizetype at = plain.indexOf(text, m_findFrom, Qt::CaseInsensitive);
    if (at < 0 && m_findFrom > 0)
        at = plain.indexOf(text, 0, Qt::CaseInsensitive);
    if (at < 0)
        return;
    QTextCursor cursor = m_memo->textCursor();
    cursor.setPosition(int(at));
    // KeepAnchor leaves the anchor at the start of the match, which turns the move into a
    // selection.
    cursor.setPosition(int(at + text.size()), QTextCursor::KeepAnchor);
    m_memo->setTextCursor(cursor);
    m_findFrom = int(at + text.size());
}

} // namespace kv::inquiry
