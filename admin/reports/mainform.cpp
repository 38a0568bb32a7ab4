/*
 * Drives the report manager's window, four stacked pages for login, the report tree, one report's
 * settings and one report's parameters. The form holds little state of its own: the click handlers
 * read the focused position, pass it to the ReportManager, show its error if there is one, and
 * refill the view from the manager's data. Position pairs (group, report) link the tree to the
 * manager's lists, and they go stale when reports are added, moved or removed, so the tree is
 * rebuilt after such changes. Preview and designer work through the engine module, or through the
 * manager for engines with a driver of their own.
 */
#include "mainform.h"

#include "paramedit.h"
#include "reportdesigner.h"

#include <itemviews/roledelegate.h>
#include <prompter/prompter.h>
#include <reportpreview/getrptparamsdlg.h>
#include <reportpreview/reportpreviewwindow.h>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::reports {

namespace {
// The values are indices into m_pages, so they must keep the order in which the constructor adds
// the pages.
enum Page { LoginPage, MainPage, ReportEditPage, ParametersPage };
} // namespace

// Builds the pages and leaves the login page showing. The manager, the engine module and the
// prompter are kept by reference and must outlive the form. Connections are made after the widgets
// their slots use exist: updateReportOk() reads the fields of the whole report page, so it is
// connected only when the last of them is there.
TMainForm::TMainForm(ReportManager &manager, TFastReportsEngine &engine, prompt::Prompter &prompter, QWidget *parent)
    : QMainWindow(parent), m_manager(manager), m_engineModule(engine), m_prompter(prompter)
{
    setWindowTitle(managertexts::title());
    m_pages = new QStackedWidget(this);
    setCentralWidget(m_pages);

    // Login page
    auto *login = new QWidget;
    auto *loginForm = new QFormLayout(login);
    loginForm->setContentsMargins(40, 40, 40, 40);
    loginForm->addRow(new QLabel(QStringLiteral("<b>Kelvaro Reports Configuration</b>")));
    m_user = new QLineEdit(login);
    m_user->setObjectName(QStringLiteral("edUserId"));
    m_password = new QLineEdit(login);
    m_password->setEchoMode(QLineEdit::Password);
    loginForm->addRow(QStringLiteral("User ID:"), m_user);
    loginForm->addRow(QStringLiteral("Password:"), m_password);
    auto *loginButton = new QPushButton(QStringLiteral("Login"), login);
    loginForm->addRow(loginButton);
    connect(loginButton, &QPushButton::clicked, this, [this] { loginClick(); });
    m_pages->addWidget(login);

    // Main page
    auto *main = new QWidget;
    auto *mainLayout = new QVBoxLayout(main);
    auto *bar = new QToolBar(main);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The buttons are collected in m_actions, where action() looks them up again by their text.
    auto add = [&](const QString &text, auto slot) {
        QAction *a = bar->addAction(text);
        connect(a, &QAction::triggered, this, slot);
        m_actions.append(a);
    };
    add(QStringLiteral("Add Report"), [this] { addReportClick(); });
    add(QStringLiteral("Remove Report"), [this] { removeReportClick(); });
    add(QStringLiteral("Parameters"), [this] { parametersClick(); });
    add(QStringLiteral("Preview"), [this] { previewClick(); });
    add(QStringLiteral("Edit Report"), [this] { editReportClick(); });
    add(QStringLiteral("Designer"), [this] { designerClick(); });
    add(QStringLiteral("Move Up"), [this] { moveClick(-1); });
    add(QStringLiteral("Move Down"), [this] { moveClick(1); });
    // Stays hidden until updateButtons() learns from the manager whether to show it.
    action(QStringLiteral("Designer"))->setVisible(false);
    m_tree = new QTreeView(main);
    m_tree->setObjectName(QStringLiteral("tvReports"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_treeModel = new ReportTreeModel(m_manager, m_tree);
    m_tree->setModel(m_treeModel);
    m_tree->setItemDelegate(new models::RoleDelegate(
        {.iconRole = int(ReportTreeRole::IsGroup), .enabledRole = int(ReportTreeRole::Enabled)}, m_tree));
    // The selection model exists only after setModel(), so this connection must follow it.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateButtons(); });
    connect(m_tree, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        // A group row has a report number below 0 and keeps the tree's own double-click, which
        // opens or closes it.
        if (m_treeModel->position(index).second >= 0)
            editReportClick();
    });
    mainLayout->addWidget(bar);
    mainLayout->addWidget(m_tree);
    m_pages->addWidget(main);

    // Report page
    auto *report = new QWidget;
    auto *reportForm = new QFormLayout(report);
    m_reportCaption = new QLabel(report);
    reportForm->addRow(m_reportCaption);
    m_engine = new QComboBox(report);
    reportForm->addRow(QStringLiteral("Please select the reporting engine:"), m_engine);
    m_type = new QComboBox(report);
    // The position in this list is the number that goes into ReportPage::type and comes back from
    // it, so the order is part of the data.
    m_type->addItems({QStringLiteral("Main Menu Report"), QStringLiteral("Single Inquiry Report"),
                      QStringLiteral("Single RMA Report"), QStringLiteral("Single Known Issues Report")});
    reportForm->addRow(QStringLiteral("Report type:"), m_type);
    m_name = new QLineEdit(report);
    reportForm->addRow(QStringLiteral("Displayed name of report:"), m_name);
    auto *fileRow = new QWidget(report);
    auto *fileLayout = new QHBoxLayout(fileRow);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    m_file = new QLineEdit(fileRow);
    auto *browse = new QToolButton(fileRow);
    browse->setText(QStringLiteral("..."));
    fileLayout->addWidget(m_file);
    fileLayout->addWidget(browse);
    reportForm->addRow(QStringLiteral("Report filename:"), fileRow);
    connect(browse, &QToolButton::clicked, this, [this] {
        // A cancelled dialog returns no value and leaves the field as it was.
        if (auto path = m_prompter.openFileName(QStringLiteral("Report filename"), m_manager.ServerDir() + "Reports"))
            m_file->setText(*path);
    });
    m_title = new QLineEdit(report);
    reportForm->addRow(QStringLiteral("Report title:"), m_title);
    m_private = new QCheckBox(report);
    reportForm->addRow(QStringLiteral("Private Report:"), m_private);
    reportForm->addRow(new QLabel(QStringLiteral("(Private reports are only visible to Supervisor accounts)")));
    m_enabled = new QCheckBox(report);
    reportForm->addRow(QStringLiteral("Report Enabled:"), m_enabled);
    auto *reportButtons = new QHBoxLayout;
    m_reportOk = new QPushButton(QStringLiteral("OK"), report);
    auto *reportCancel = new QPushButton(QStringLiteral("Cancel"), report);
    reportButtons->addStretch();
    reportButtons->addWidget(m_reportOk);
    reportButtons->addWidget(reportCancel);
    reportForm->addRow(reportButtons);
    connect(m_reportOk, &QPushButton::clicked, this, [this] { reportOkClick(); });
    connect(reportCancel, &QPushButton::clicked, this, [this] { showMainPage(); });
    // These signals also fire when code changes a field, as when buildTree() refills the engine
    // list, so the handler must be fit to run while another page is showing.
    for (QComboBox *c : {m_engine, m_type})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { updateReportOk(); });
    for (QLineEdit *e : {m_name, m_file, m_title})
        connect(e, &QLineEdit::textChanged, this, [this] { updateReportOk(); });
    m_pages->addWidget(report);

    // Parameters page
    auto *params = new QWidget;
    auto *paramsLayout = new QVBoxLayout(params);
    paramsLayout->addWidget(new QLabel(QStringLiteral("<b>Report Parameters</b>")));
    m_paramHeader = new QLabel(params);
    paramsLayout->addWidget(m_paramHeader);
    m_params = new QTreeView(params);
    m_params->setObjectName(QStringLiteral("lvParams"));
    m_params->setRootIsDecorated(false);
    m_params->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_paramModel = new ParameterListModel(m_params);
    m_params->setModel(m_paramModel);
    connect(m_params, &QTreeView::doubleClicked, this, [this] { editParamClick(); });
    paramsLayout->addWidget(m_params);
    auto *paramButtons = new QHBoxLayout;
    auto button = [&](const QString &text, auto slot) {
        auto *b = new QPushButton(text, params);
        connect(b, &QPushButton::clicked, this, slot);
        paramButtons->addWidget(b);
        return b;
    };
    button(QStringLiteral("&Reload Parameters"), [this] { reloadParamsClick(); });
    // The manager changes its rows first, and the view is then refilled from them. With no row
    // focused the manager is given -1.
    button(QStringLiteral("&Delete Parameter"), [this] {
        if (m_manager.deleteParameter(currentParameter()))
            fillParamList();
    });
    button(QStringLiteral("&Edit Parameter"), [this] { editParamClick(); });
    button(QStringLiteral("Move &Up"), [this] {
        m_manager.moveParameter(currentParameter(), -1);
        fillParamList();
    });
    button(QStringLiteral("Move D&own"), [this] {
        m_manager.moveParameter(currentParameter(), 1);
        fillParamList();
    });
    paramButtons->addStretch();
    button(QStringLiteral("&Save"), [this] { paramSaveClick(); });
    // Goes back without calling saveParameters().
    button(QStringLiteral("&Cancel"), [this] { showMainPage(); });
    paramsLayout->addLayout(paramButtons);
    m_pages->addWidget(params);

    m_pages->setCurrentIndex(LoginPage);
    m_user->setFocus();
}

// Returns null for a text that no button carries. The callers in this class use the result
// directly, so their texts must match the ones given in the constructor exactly.
QAction *TMainForm::action(const QString &text) const
{
    for (QAction *a : m_actions)
        if (a->text() == text)
            return a;
    return nullptr;
}

// Unless the id is empty, this runs the login as if the button had been pressed, with the password
// field as it stands. A refused login leaves the login page up.
void TMainForm::applyCommandLine(const QString &userId)
{
    m_user->setText(userId);
    if (!userId.isEmpty())
        loginClick();
}

// No password is asked for, so this may be called only with an id that has already been verified,
// as main does when the ticket check has succeeded. If the manager declines, the login page stays
// with the id filled in.
void TMainForm::applyVerifiedLogin(const QString &userId)
{
    m_user->setText(userId);
    if (m_manager.loginVerified(userId))
        showMainPage();
}

void TMainForm::loginClick()
{
    // The typed password is wiped once the login succeeds; after a refusal both it and the page
    // stay.
    if (m_manager.login(m_user->text(), m_password->text())) {
        m_password->clear();
        showMainPage();
    }
}

// The way back from a login, a cancelled page and a parameter save. Rebuilding the tree each time
// makes changes from the other pages visible.
void TMainForm::showMainPage()
{
    buildTree();
    m_pages->setCurrentIndex(MainPage);
}

void TMainForm::buildTree()
{
    // Noted as plain numbers before the reload, since a model index is not to be relied on across
    // one.
    const auto current = focused();
    m_engine->clear();
    // The user sees the caption, while the name is stored as item data, which findData() and
    // currentData() work with.
    for (const tReportEngine &e : m_manager.engines())
        m_engine->addItem(e.Caption, e.Name);
    m_treeModel->reload();
    m_tree->expandAll();
    // The focus returns to the report now at the old position, or to the group if there is none.
    // When the last of three reports (number 2) has been removed, its group gets the focus.
    if (const QModelIndex group = m_treeModel->indexOf(current.first); group.isValid()) {
        const QModelIndex report = m_treeModel->indexOf(current.first, current.second);
        m_tree->setCurrentIndex(current.second >= 0 && report.isValid() ? report : group);
    }
    updateButtons();
}

// Gives the group and report numbers of the focused row. The report number is below 0 on a group
// row, and the handlers test for that before they index the manager's lists.
std::pair<int, int> TMainForm::focused() const
{
    return m_treeModel->position(m_tree->currentIndex());
}

// Also runs when a group or nothing is focused; the manager decides from the numbers. "Add Report"
// is not touched here and so stays available.
void TMainForm::updateButtons()
{
    const auto [g, r] = focused();
    const ReportButtons b = m_manager.buttons(g, r);
    action(QStringLiteral("Remove Report"))->setEnabled(b.remove);
    action(QStringLiteral("Edit Report"))->setEnabled(b.edit);
    action(QStringLiteral("Move Up"))->setEnabled(b.moveUp);
    action(QStringLiteral("Move Down"))->setEnabled(b.moveDown);
    action(QStringLiteral("Designer"))->setEnabled(b.designer);
    action(QStringLiteral("Designer"))->setVisible(b.designerVisible);
    action(QStringLiteral("Parameters"))->setEnabled(b.parameters);
    action(QStringLiteral("Preview"))->setEnabled(b.preview);
}

// `newReport` is the one value that no control holds: it carries over whether addReportClick() or
// editReportClick() opened the page. The engine is the item data and is empty when nothing is
// selected.
ReportPage TMainForm::pageFromControls() const
{
    ReportPage page;
    page.newReport = m_newReport;
    page.engine = m_engine->currentData().toString();
    page.type = m_type->currentIndex();
    page.name = m_name->text();
    page.fileName = m_file->text();
    page.title = m_title->text();
    page.isPrivate = m_private->isChecked();
    page.enabled = m_enabled->isChecked();
    return page;
}

void TMainForm::updateReportOk()
{
    m_reportOk->setEnabled(ReportManager::okEnabled(pageFromControls()));
}

void TMainForm::addReportClick()
{
    const auto [g, r] = focused();
    // The focused group's type is offered to the manager as a starting point, and -1 stands for no
    // group.
    const ReportPage page = m_manager.addReport(g >= 0 ? m_manager.groups()[g].type : -1);
    m_newReport = true;
    m_reportCaption->setText(page.caption);
    m_engine->setEnabled(page.engineEnabled);
    // An empty engine name clears the selection, so that pageFromControls() gives an empty engine
    // until the user picks one.
    m_engine->setCurrentIndex(page.engine.isEmpty() ? -1 : m_engine->findData(page.engine));
    m_type->setEnabled(true);
    m_type->setCurrentIndex(page.type);
    m_enabled->setChecked(true);
    m_name->clear();
    m_file->clear();
    m_file->setReadOnly(false);
    updateReportOk();
    m_pages->setCurrentIndex(ReportEditPage);
    (page.engineEnabled ? static_cast<QWidget *>(m_engine) : m_type)->setFocus();
}

void TMainForm::editReportClick()
{
    const auto [g, r] = focused();
    if (r < 0)
        return;
    auto page = m_manager.editReport(g, r);
    if (!page) {
        m_prompter.error(windowTitle(), page.error());
        return;
    }
    m_newReport = false;
    // The position is kept for reportOkClick(), which passes it to acceptReport() without looking
    // at the tree again.
    m_editing = {g, r};
    m_reportCaption->setText(page->caption);
    m_engine->setCurrentIndex(m_engine->findData(page->engine));
    // Engine and type can be chosen for a new report only, so both are locked here;
    // addReportClick() sets them free again.
    m_engine->setEnabled(false);
    m_type->setCurrentIndex(page->type);
    m_type->setEnabled(false);
    m_name->setText(page->name);
    m_file->setText(page->fileName);
    m_file->setReadOnly(page->fileNameReadOnly);
    m_title->setText(page->title);
    m_private->setChecked(page->isPrivate);
    m_enabled->setChecked(page->enabled);
    // Comes last because the setters above can fire updateReportOk(). It goes by the stored page,
    // not by the controls, and the next change to a connected field hands the decision back to
    // okEnabled().
    m_reportOk->setEnabled(!page->engine.isEmpty() && !page->name.trimmed().isEmpty()
                           && !page->fileName.trimmed().isEmpty());
    m_pages->setCurrentIndex(ReportEditPage);
    m_name->setFocus();
}

void TMainForm::reportOkClick()
{
    const ReportPage page = pageFromControls();
    // On an error the page stays open with what was entered, so it can be corrected and accepted
    // again.
    if (auto accepted = m_manager.acceptReport(page, m_editing.first, m_editing.second); !accepted) {
        m_prompter.error(windowTitle(), accepted.error());
        return;
    }
    m_pages->setCurrentIndex(MainPage);
    buildTree();
}

void TMainForm::removeReportClick()
{
    const auto [g, r] = focused();
    // A false result leaves the tree and its focus as they are.
    if (r >= 0 && m_manager.removeReport(g, r))
        buildTree();
}

void TMainForm::moveClick(int delta)
{
    const auto [g, r] = focused();
    if (r < 0)
        return;
    m_manager.moveReport(g, r, delta);
    // The rebuild puts the focus back on the old position, where the neighbour now stands, so the
    // focus must follow the moved report afterwards. Moving report 2 up focuses 2 first and then
    // 1. For report 0 moved up, the test for a negative number keeps the focus from jumping.
    buildTree();
    if (const QModelIndex moved = m_treeModel->indexOf(g, r + delta); r + delta >= 0 && moved.isValid())
        m_tree->setCurrentIndex(moved);
}

void TMainForm::parametersClick()
{
    const auto [g, r] = focused();
    if (r < 0)
        return;
    // A failure is shown before the page is switched, so the parameter page appears only with rows
    // that openParameters() has accepted.
    if (auto opened = m_manager.openParameters(g, r); !opened) {
        m_prompter.error(windowTitle(), opened.error());
        return;
    }
    // QDomElement is a handle, not a copy: m_paramReport refers to the same node as the manager's
    // list, and reloading and saving work on that node.
    m_paramReport = m_manager.reports()[g][r].element;
    m_paramHeader->setText(m_manager.parametersHeader(g, r));
    fillParamList();
    m_pages->setCurrentIndex(ParametersPage);
}

void TMainForm::fillParamList()
{
    // The row number is read before setRows() and applied again afterwards, so the focus stays at
    // the same place in the list.
    const int current = currentParameter();
    m_paramModel->setRows(m_manager.parameterRows());
    setCurrentParameter(current);
}

int TMainForm::currentParameter() const
{
    const QModelIndex current = m_params->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TMainForm::setCurrentParameter(int row)
{
    // A row that no longer exists is ignored: after row 2 of three has been deleted, only 0 and 1
    // are left and nothing is set.
    if (row >= 0 && row < m_paramModel->rowCount())
        m_params->setCurrentIndex(m_paramModel->index(row, 0));
}

void TMainForm::reloadParamsClick()
{
    // For the standard engine the engine module updates the element and the rows are read from it
    // anew, even after an error has been shown. Rows edited but not yet saved are replaced by
    // this. For other engines the manager does the reloading.
    if (m_paramReport.attribute(QStringLiteral("engine")) == standardEngine()) {
        auto added = m_engineModule.ReloadParams(m_paramReport);
        if (!added)
            m_prompter.error(windowTitle(), added.error());
        m_manager.parameterRows() = ReportCatalogue::parameters(m_paramReport);
    } else {
        m_manager.reloadOutsideParameters(m_paramReport);
    }
    fillParamList();
}

void TMainForm::editParamClick()
{
    const int row = currentParameter();
    if (row < 0)
        return;
    TfrmParamEdit dialog(FormatSettings::system(), this);
    // The dialog works on its own parameter, and the manager's row is overwritten only after OK,
    // so a cancel changes nothing.
    dialog.setParameter(m_manager.parameterRows()[row]);
    if (dialog.exec() == QDialog::Accepted) {
        m_manager.parameterRows()[row] = dialog.parameter();
        fillParamList();
    }
}

void TMainForm::paramSaveClick()
{
    // Saving must come before showMainPage(), which rebuilds the tree from the manager's data.
    m_manager.saveParameters(m_paramReport);
    showMainPage();
}

void TMainForm::previewClick()
{
    const auto [g, r] = focused();
    if (r < 0)
        return;
    const QDomElement item = m_manager.reports()[g][r].element;
    const QString engineName = item.attribute(QStringLiteral("engine"));
    // The standard engine prepares and shows the report in this program; other engines go through
    // the manager further down. Both paths ask for the parameters first.
    if (engineName == standardEngine()) {
        if (!m_engineModule.layoutExists(item))
            return;
        TGetRptParamsDlg dialog{ReportParamsModel()};
        // The inputs are built from the report's parameters before the dialog runs, so a parameter
        // that cannot be shown ends the preview with a message.
        if (auto rendered = dialog.RenderParams(item); !rendered) {
            m_prompter.error(windowTitle(), rendered.error());
            return;
        }
        if (dialog.exec() != QDialog::Accepted)
            return;
        // Loaded only after the dialog was accepted, so a cancel costs no loading. Title and
        // values must be set before prepare(), which produces the finished model from them.
        auto engine = m_engineModule.load(item);
        if (!engine) {
            m_prompter.error(windowTitle(), engine.error());
            return;
        }
        (*engine)->setTitle(dialog.GetReportTitle());
        if (auto set = dialog.SetFastReportValues(**engine); !set) {
            m_prompter.error(windowTitle(), set.error());
            return;
        }
        auto model = (*engine)->prepare();
        if (!model) {
            m_prompter.error(windowTitle(), model.error());
            return;
        }
        // show() returns at once and the window outlives this method, so it is made on the heap,
        // takes over the model and deletes itself when closed. The window flag keeps it a window
        // of its own although the form is its parent.
        auto *preview = new report::ReportPreviewWindow(m_prompter, this);
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->setWindowFlag(Qt::Window);
        preview->resize(900, 1000);
        preview->setReport(std::move(*model), {dialog.GetReportTitle(), item.attribute(QStringLiteral("name")), {}});
        preview->show();
        return;
    }
    const tReportEngine *en = m_manager.engine(engineName);
    // An engine that is not in the manager's list and one without a driver end the same way, with
    // a message that names the engine.
    if (!en || en->Driver.isEmpty()) {
        m_prompter.error(windowTitle(), managertexts::previewNotInstalled(engineName));
        return;
    }
    TGetRptParamsDlg dialog{ReportParamsModel()};
    if (auto rendered = dialog.RenderParams(item); !rendered) {
        m_prompter.error(windowTitle(), rendered.error());
        return;
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The manager gets the entered values together with the report's element, and here only a
    // failure is left to be shown.
    if (auto shown = m_manager.previewOutside(item, dialog.GetValues()); !shown)
        m_prompter.error(windowTitle(), shown.error());
}

void TMainForm::designerClick()
{
    const auto [g, r] = focused();
    if (r < 0)
        return;
    // Runs modally on the report's own element, so the tree cannot be changed under the designer
    // while it is open.
    TReportDesigner designer(m_engineModule, m_manager.reports()[g][r].element, m_prompter, this);
    designer.exec();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // A failure is shown but does not keep the window open: the event is accepted in either case.
    if (auto closed = m_manager.close(); !closed)
        m_prompter.error(windowTitle(), closed.error());
    event->accept();
}

} // namespace kv::reports
