/*
 * Shows the manager's templates or signatures in a list and runs the commands on them. The manager
 * holds the documents, the selection and the texts; the window passes the list's current row to it
 * with syncSelection(), lets it act, and then calls refresh() to reload the list and restore the
 * manager's selection. The constructor only builds the widgets, so startUp() has to be called
 * before there is anything to see. While refresh() fills the list, m_filling keeps its own row
 * changes from being taken for the user's.
 */
#include "templatemainform.h"

#include "designerform.h"

#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::authoring {

TfrmMain::TfrmMain(Tdm &store, TemplateManager &manager, prompt::Prompter &prompter, PictureFetcher &fetcher,
                   qint64 operatorId, QWidget *parent)
    : QMainWindow(parent), m_store(store), m_manager(manager), m_prompter(prompter), m_fetcher(fetcher),
      m_operatorId(operatorId)
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    m_title = new QLabel(central);
    m_title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    m_list = new QTreeView(central);
    m_list->setObjectName(QStringLiteral("lvTemplates"));
    m_list->setRootIsDecorated(false);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_model = new DocumentListModel(m_manager, m_list);
    // The selection model connected to below comes with this call, so the model has to be set
    // first.
    m_list->setModel(m_model);
    // The context menu consists of the actions that buildActions() adds to the list.
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    // A header view emits sectionClicked only when its sections are clickable, which they are not
    // by default.
    m_list->header()->setSectionsClickable(true);
    layout->addWidget(m_title);
    layout->addWidget(m_list);
    setCentralWidget(central);
    buildActions();
    connect(m_list, &QTreeView::doubleClicked, this, &TfrmMain::actOpenTemplateExecute);
    // Keeps the manager's selection and the status bar in step with the list as the user moves
    // through it.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (m_filling)
            return;
        syncSelection();
        statusBar()->showMessage(m_manager.statusText());
    });
    // The section number is cast directly to ManagerColumn, so the model's columns have to be in
    // the order of that enum.
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        m_manager.headerClicked(ManagerColumn(section));
        refresh();
    });
}

void TfrmMain::buildActions()
{
    const bool t = m_manager.kind() == DocumentKind::Template;
    struct Item {
        QString text, hint;
        QKeySequence key;
        void (TfrmMain::*slot)();
    };
    // The menus and bars below pick the actions by position: 0 New, 1 Open, 2 Properties, 3 Copy,
    // 4 Delete, 5 Defaults, 6 Set Inquiry, 7 Set General. An entry added before the end shifts
    // those numbers, and they all have to be adjusted.
    const QList<Item> items{
        {tr("New"), t ? tr("Create a New Template") : tr("Make New Signature"), QKeySequence(tr("Ctrl+N")), &TfrmMain::actNewTemplateExecute},
        {tr("Open"), tr("Open an existing Template"), QKeySequence(tr("Ctrl+O")), &TfrmMain::actOpenTemplateExecute},
        {tr("Properties"), t ? tr("Show the Template properties.") : tr("Show Signature Properties"), QKeySequence(tr("Ctrl+P")),
         &TfrmMain::actTemplatePropertiesExecute},
        {tr("Copy"), t ? tr("Copy the current Template") : tr("Copy Signature"), QKeySequence(tr("Ctrl+C")), &TfrmMain::actCopyTemplateExecute},
        {tr("Delete"), t ? tr("Delete the currently highlighted Template") : tr("Delete Signature"), QKeySequence(),
         &TfrmMain::actDeleteTemplateExecute},
        {tr("Defaults"), t ? tr("Show the Template Defaults") : tr("Show Defaults"), QKeySequence(tr("Ctrl+S")), &TfrmMain::actShowDefaultsExecute},
        {tr("Set Inquiry"), t ? tr("Set as Default Template for Inquiries.") : tr("Set Signature as Default for Inquiries."),
         QKeySequence(tr("Ctrl+I")), &TfrmMain::actSetInquiryExecute},
        {tr("Set General"), t ? tr("Set as Default Template for General Use.") : tr("Set Signature as Default for Gerneral Use."),
         QKeySequence(tr("Ctrl+G")), &TfrmMain::actSetGeneralExecute},
    };
    QList<QAction *> actions;
    for (const Item &i : items) {
        auto *a = new QAction(i.text, this);
        a->setToolTip(i.hint);
        a->setStatusTip(i.hint);
        // Delete has no shortcut in the table; its key is handled in keyReleaseEvent(), where it
        // counts only while the list has the focus.
        if (!i.key.isEmpty())
            a->setShortcut(i.key);
        connect(a, &QAction::triggered, this, i.slot);
        actions << a;
    }
    auto *exit = new QAction(tr("Exit"), this);
    exit->setToolTip(tr("Exit Template Manager"));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    auto *bar = addToolBar(tr("Commands"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(exit);
    bar->addSeparator();
    for (int i = 0; i < 3; ++i)
        bar->addAction(actions[i]);
    bar->addSeparator();
    bar->addAction(actions[3]);
    bar->addAction(actions[4]);
    bar->addSeparator();
    for (int i = 5; i < 8; ++i)
        bar->addAction(actions[i]);

    auto *file = menuBar()->addMenu(tr("File"));
    file->addActions({actions[0], actions[1], actions[2]});
    file->addSeparator();
    file->addAction(exit);
    auto *edit = menuBar()->addMenu(tr("Edit"));
    edit->addActions({actions[3], actions[4]});
    auto *options = menuBar()->addMenu(tr("Options"));
    options->addAction(actions[5]);
    // Templates list General before Inquiry, signatures the other way round; the toolbar and the
    // context menu put Inquiry first for both.
    if (t)
        options->addActions({actions[7], actions[6]});
    else
        options->addActions({actions[6], actions[7]});

    // Makes a new separator for each place, because a widget holds an action only once and adding
    // the same one again would move it.
    auto sep = [this] {
        auto *s = new QAction(this);
        s->setSeparator(true);
        return s;
    };
    m_list->addActions({actions[0], actions[1], actions[2], sep(), actions[3], actions[4], sep(), actions[5], actions[6], actions[7]});
}

// The manager is started first, since the caption, the title and the rows all come from it. Also
// runs after the designer has closed, to read everything anew.
void TfrmMain::startUp()
{
    m_manager.start();
    setWindowTitle(m_manager.windowCaption(QCoreApplication::applicationVersion()));
    m_title->setText(m_manager.listTitle());
    refresh();
}

void TfrmMain::refresh()
{
    // setCurrentIndex() emits currentChanged, whose handler would otherwise select in the manager
    // while the list is still being filled. The status bar is muted with it and is therefore
    // updated at the end.
    m_filling = true;
    m_model->reload();
    // With -1, for no selection, no row is made current.
    if (m_manager.selected() >= 0)
        m_list->setCurrentIndex(m_model->index(m_manager.selected(), 0));
    m_filling = false;
    statusBar()->showMessage(m_manager.statusText());
}

// Passes the current row to the manager, or -1 when the list has none.
void TfrmMain::syncSelection()
{
    const QModelIndex current = m_list->currentIndex();
    m_manager.select(current.isValid() ? current.row() : -1);
}

void TfrmMain::actNewTemplateExecute()
{
    syncSelection();
    m_manager.newDocument();
    refresh();
}

// Opens the selected document in the designer, or passes no id when none is selected. The designer
// lives only for this call.
void TfrmMain::actOpenTemplateExecute()
{
    syncSelection();
    const DocumentRow *row = m_manager.selectedRow();
    TfrmDesigner designer(m_store, m_manager.kind(), m_prompter, m_fetcher);
    // Loading comes before hide(), so after an error this window is still visible and the list
    // unchanged.
    auto loaded = designer.load(row ? std::optional<qint64>(row->id) : std::nullopt);
    if (!loaded) {
        m_prompter.error(QStringLiteral("Template Designer"), tr("Error loading the designer form!") + QStringLiteral("\r\n") + loaded.error());
        return;
    }
    designer.setOperatorId(m_operatorId);
    designer.setTools(m_designerTools);
    // exec() returns only when the designer is closed, so the window stays hidden until then.
    // startUp() afterwards brings in what was saved meanwhile.
    hide();
    designer.exec();
    show();
    startUp();
}

void TfrmMain::actTemplatePropertiesExecute()
{
    syncSelection();
    m_manager.properties();
    refresh();
}

void TfrmMain::actCopyTemplateExecute()
{
    syncSelection();
    m_manager.copyDocument();
    refresh();
}

void TfrmMain::actDeleteTemplateExecute()
{
    syncSelection();
    m_manager.deleteDocument();
    refresh();
}

// The defaults belong to no row, so the selection is not passed on first.
void TfrmMain::actShowDefaultsExecute()
{
    m_manager.defaults();
    refresh();
}

void TfrmMain::actSetInquiryExecute()
{
    syncSelection();
    m_manager.setInquiryDefault();
    refresh();
}

void TfrmMain::actSetGeneralExecute()
{
    syncSelection();
    m_manager.setGeneralDefault();
    refresh();
}

// The focus check keeps a Delete released elsewhere in the window from deleting a document. The
// event goes on to the base class in either case.
void TfrmMain::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && m_list->hasFocus())
        actDeleteTemplateExecute();
    QMainWindow::keyReleaseEvent(event);
}

} // namespace kv::authoring
