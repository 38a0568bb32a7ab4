/*
 * Runs the administration window for hot tips: tabs choose a view, a search box narrows it, and a
 * grid lists the tips beside a preview. Nearly everything leads to Timer1Timer, which sets the
 * buttons for the view, builds the query and reloads the grid. Typing reaches it after a pause,
 * the search buttons directly, and tab changes and edits through Refresh. The grid support keeps
 * the selected id, and a negative one means that no tip is selected. HotTipManagerModel decides
 * what the user may do and supplies the queries and previews.
 */
#include "frmhottipsmanager.h"

#include "attachmentbrowser.h"
#include "hottipseditor.h"
#include "viewhottipdlg.h"

#include <grid/gridsupport.h>
#include <grid/igridlayoutstore.h>
#include <gridwidgets/gridview.h>

#include <prompter/prompter.h>
#include <richtext/rtfreader.h>

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace kv::hottips {

TFrmHotTipsManager::TFrmHotTipsManager(HotTipContext context, QWidget *parent)
    : QDialog(parent), m_context(std::move(context)), m_model(m_context)
{
    setObjectName(QStringLiteral("TFrmHotTipsManager"));
    setWindowTitle(QStringLiteral("Hot Tips Administrator"));
    auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    BtnAdd = button(QStringLiteral("New"), "BtnAdd");
    btnNewEdit = button(QStringLiteral("Edit"), "btnNewEdit");
    BtnDelete = button(QStringLiteral("Delete"), "BtnDelete");
    BtnPrint = button(QStringLiteral("Print"), "BtnPrint");
    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    btnKeywords = button(QStringLiteral("Search Keywords"), "btnKeywords");
    btnTextSearch = button(QStringLiteral("Search Text"), "btnTextSearch");
    btnKeywords->setCheckable(true);
    btnTextSearch->setCheckable(true);
    btnKeywords->setChecked(true);
    auto *group = new QButtonGroup(this);
    // The two buttons form a choice: checking one releases the other, so Timer1Timer needs to ask
    // only btnTextSearch.
    group->setExclusive(true);
    group->addButton(btnKeywords);
    group->addButton(btnTextSearch);
    auto *toolbar = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(BtnAdd), static_cast<QWidget *>(btnNewEdit), static_cast<QWidget *>(BtnDelete),
                       static_cast<QWidget *>(BtnPrint), static_cast<QWidget *>(edSearch), static_cast<QWidget *>(btnKeywords),
                       static_cast<QWidget *>(btnTextSearch)})
        toolbar->addWidget(w);

    tsViews = new QTabBar(this);
    tsViews->setObjectName(QStringLiteral("tsViews"));
    tsViews->setShape(QTabBar::RoundedWest);
    // Tabs are added in the order of views(), and currentViewKey relies on equal positions. Adding
    // a tab that is not a view, or making tabs movable, would break that.
    for (const ManagerView &v : m_model.views())
        tsViews->addTab(v.caption);

    m_layouts = std::make_unique<grid::TGridLayoutDbStore>(m_context.connection, m_context.rights.operId);
    // The grid support receives a plain pointer to the layout store, so the store is created first
    // and has to stay alive while the grid uses it.
    m_grid = std::make_unique<grid::tGridSupport>(HotTipManagerModel::defaultLayout(), QStringLiteral("HTADMIN"), m_layouts.get(),
                                                  m_context.rights.supervisor);
    vstHotTips = new gridwidgets::TGridView(m_grid.get(), this);
    vstHotTips->setObjectName(QStringLiteral("vstHotTips"));

    rve = new QTextEdit(this);
    rve->setObjectName(QStringLiteral("rve"));
    rve->setReadOnly(true);
    browser = new TFrmAttachmentBrowser(m_context, this);
    browser->setCheckBoxes(false);
    browser->setReadOnly(true);
    browser->setViewStyle(0);
    auto *preview = new QSplitter(Qt::Vertical, this);
    preview->addWidget(rve);
    preview->addWidget(browser);
    preview->setStretchFactor(0, 3);

    auto *listSide = new QHBoxLayout;
    listSide->addWidget(tsViews);
    listSide->addWidget(vstHotTips, 1);
    auto *left = new QWidget(this);
    left->setLayout(listSide);
    auto *split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(preview);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    btnClose = button(QStringLiteral("Close"), "btnClose");
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(toolbar);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);

    Timer1 = new QTimer(this);
    // Delays the search while the user types. Each change restarts the 500 ms, so four letters
    // typed 200 ms apart cause one query, half a second after the last.
    Timer1->setSingleShot(true);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TFrmHotTipsManager::Timer1Timer);
    connect(edSearch, &QLineEdit::textChanged, Timer1, qOverload<>(&QTimer::start));
    connect(btnKeywords, &QPushButton::clicked, this, &TFrmHotTipsManager::Timer1Timer);
    connect(btnTextSearch, &QPushButton::clicked, this, &TFrmHotTipsManager::Timer1Timer);
    // The new tab is taken first, then the list is read again.
    connect(tsViews, &QTabBar::currentChanged, this, [this] { QTimer::singleShot(0, this, &TFrmHotTipsManager::Refresh); });
    connect(vstHotTips->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFrmHotTipsManager::vstHotTipsFocusChanged);
    connect(vstHotTips, &QAbstractItemView::doubleClicked, this, &TFrmHotTipsManager::btnNewEditClick);
    connect(BtnAdd, &QPushButton::clicked, this, &TFrmHotTipsManager::BtnAddClick);
    connect(btnNewEdit, &QPushButton::clicked, this, &TFrmHotTipsManager::btnNewEditClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TFrmHotTipsManager::BtnDeleteClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TFrmHotTipsManager::BtnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    // Visibility is settled once, without a view. Whether the buttons are enabled depends on the
    // view and is set again at each load.
    const ManagerButtons b = m_model.buttons(QString());
    BtnDelete->setVisible(b.deleteVisible);
    BtnAdd->setVisible(b.newVisible);
    if (tsViews->count() > 0)
        tsViews->setCurrentIndex(0);
    // The first load is made directly, so the list is filled before the window appears.
    Refresh();
    resize(960, 600);
}

TFrmHotTipsManager::~TFrmHotTipsManager()
{
    // The view goes before the grid support it shows.
    delete vstHotTips;
}

void TFrmHotTipsManager::error(const QString &text)
{
    if (m_context.prompter)
        m_context.prompter->error(messageCaption(), text);
}

// Gives an empty key when there is no current tab; Timer1Timer takes that as having nothing to
// load.
QString TFrmHotTipsManager::currentViewKey() const
{
    const int i = tsViews->currentIndex();
    return i >= 0 && i < m_model.views().size() ? m_model.views().at(i).key : QString();
}

void TFrmHotTipsManager::clearPreview()
{
    rve->clear();
    browser->ClearItems();
}

void TFrmHotTipsManager::Refresh()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Timer1Timer();
    QApplication::restoreOverrideCursor();
    // Timer1Timer returns early when no view is chosen and then leaves the preview alone, so it is
    // cleared here too.
    if (m_grid->SelectedId() < 0)
        clearPreview();
}

void TFrmHotTipsManager::Timer1Timer()
{
    // This is also called directly. Stopping the timer keeps a pending keystroke from loading the
    // same list a second time.
    Timer1->stop();
    const QString key = currentViewKey();
    if (key.isEmpty()) {
        BtnAdd->setEnabled(false);
        btnNewEdit->setEnabled(false);
        BtnDelete->setEnabled(false);
        // Without a view the grid keeps its rows, but none of the three actions is offered.
        return;
    }
    const ManagerButtons b = m_model.buttons(key);
    BtnAdd->setEnabled(b.newEnabled);
    btnNewEdit->setEnabled(b.editEnabled);
    BtnDelete->setEnabled(b.deleteEnabled);
    // The search mode and the text are read at this moment, so the query matches what the user
    // sees, however the call came about.
    const FindQuery q = m_model.query(key, btnTextSearch->isChecked() ? ManagerSearch::Text : ManagerSearch::Keywords, edSearch->text());
    // HOTTIPS_ID names the key column, whose value the grid later returns as SelectedId.
    if (auto loaded = m_grid->LoadQuery(m_context.connection, q.sql, q.params, QStringLiteral("HOTTIPS_ID")); !loaded)
        error(loaded.error());
    // A reload can leave a different tip selected, or none, so the preview is brought up to date
    // here and not left to the selection signal.
    if (m_grid->SelectedId() < 0)
        clearPreview();
    else
        vstHotTipsFocusChanged();
}

// Updates the preview after selecting. When the tip is not in the present list it returns false
// and leaves the preview unchanged.
bool TFrmHotTipsManager::selectTip(qint64 hotTipsId)
{
    const bool found = m_grid->SelectId(int(hotTipsId));
    if (found)
        vstHotTipsFocusChanged();
    return found;
}

void TFrmHotTipsManager::vstHotTipsFocusChanged()
{
    const int id = m_grid->SelectedId();
    if (id < 0) {
        clearPreview();
        return;
    }
    auto preview = m_model.preview(id);
    const ManagerButtons b = m_model.buttons(currentViewKey());
    // Switched off first, so that the early returns below, for an error or a tip that no longer
    // exists, leave editing disabled.
    btnNewEdit->setEnabled(false);
    if (!preview) {
        error(preview.error());
        return;
    }
    if (!preview->found)
        return;
    // Both the view and the tip must permit editing. If the view does and the tip does not, the
    // button stays off, and a double click has no effect either, because btnNewEditClick looks at
    // the button.
    btnNewEdit->setEnabled(b.editEnabled && preview->canEdit);
    rve->clear();
    richtext::readRtfOrPlainText(richtext::rtfBytesFromStoredText(preview->memo), *rve->document());
    if (preview->attachText.isEmpty())
        browser->ClearItems();
    else
        browser->LoadFromText(preview->attachText);
}

// The inner block ends the editor's life before the list is read again.
void TFrmHotTipsManager::BtnAddClick()
{
    {
        THotTipsEditor editor(m_context, this);
        if (editor.NewHotTip())
            editor.exec();
    }
    Refresh();
}

void TFrmHotTipsManager::btnNewEditClick()
{
    const int id = m_grid->SelectedId();
    // Double clicks arrive here without passing the button, so its state is checked as well as the
    // selection.
    if (!btnNewEdit->isEnabled() || id < 0)
        return;
    {
        THotTipsEditor editor(m_context, this);
        // The editor holds the tip's edit lock while it is open.
        if (!editor.EditHotTip(id, HotTipEditorModel::LockPolicy::Required))
            return;
        editor.exec();
    }
    // The block above has destroyed the editor by now. The reload may lose the selection, so the
    // edited tip is selected again by the id saved at the start; if it has dropped out of the
    // view, nothing more happens.
    Refresh();
    selectTip(id);
}

// The tip is read again before the question is asked, so one that has already gone is not offered
// for deletion. Without a prompter nothing is deleted. Once a tip was selected the list is
// reloaded whatever the outcome, which also removes rows that others have deleted.
void TFrmHotTipsManager::BtnDeleteClick()
{
    const int id = m_grid->SelectedId();
    if (id < 0)
        return;
    auto preview = m_model.preview(id);
    if (preview && preview->found && m_context.prompter &&
        m_context.prompter->confirm(messageCaption(), QStringLiteral("Delete Current Hot Tip?"))) {
        if (auto deleted = m_model.deleteTip(id); !deleted)
            error(deleted.error());
    }
    Timer1Timer();
}

void TFrmHotTipsManager::BtnPrintClick()
{
    if (m_grid->SelectedId() < 0)
        return;
    // Printing takes the textual TIPID from the selected row, not the numeric id used for editing
    // and deleting.
    ShowHotTipPrint(m_context, m_grid->GetDataField(QStringLiteral("TIPID")), this);
}

// Modal: returns when the window is closed.
void ShowHotTipsManager(const HotTipContext &context, QWidget *parent)
{
    TFrmHotTipsManager manager(context, parent);
    manager.exec();
}

} // namespace kv::hottips
