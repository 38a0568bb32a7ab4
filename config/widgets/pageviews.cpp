/*
 * Builds the widgets for a wizard page. createPageView() asks the registered factories first, then
 * tries the known page classes in turn and passes the page to its builder, which starts from a
 * common frame with a title header. Builders copy the page's values into widgets and connect user
 * input straight back to the page's methods, so the page remains the owner of the data. Just some
 * views listen to the page's change signal; the others show what the page held when they were
 * built. Views refer to their page by reference, so the page must stay alive while its view is in
 * use.
 */
#include "pageviews.h"

#include "changepassworddlg.h"
#include "rightstreeview.h"

#include <config/core/entrymenu.h>
#include <config/core/kelvarodata.h>
#include <config/core/loginpage.h>
#include <core/productversion.h>
#include <itemviews/roledelegate.h>
#include <pageswidgets/loginfields.h>
#include <users/templatedetails.h>
#include <users/userdetails.h>
#include <users/usersdeptsmain.h>
#include <users/usersmodels.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHash>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::config {

QWidget *createUserDetailsView(TUserDetails &page, QWidget *parent); // userdetailsview.cpp

// Brings a combo box in line with the page without reporting it as a user's choice, which is why
// its signals are blocked. If the box already lists "A" and "B" and the same items come in with
// current 1, the list is left alone and only the selection moves to "B".
void showChoices(QComboBox &box, const QStringList &items, int current)
{
    QSignalBlocker block(&box);
    QStringList shown;
    for (int i = 0; i < box.count(); ++i)
        shown << box.itemText(i);
    if (shown != items) {
        box.clear();
        box.addItems(items);
    }
    // This comes after the refill, since clearing the box and adding items both move the current
    // index. An index of -1 leaves nothing selected.
    box.setCurrentIndex(current);
}

QWidget *createPageHeader(const QString &title, QWidget *parent)
{
    auto *header = new QLabel(title, parent);
    header->setObjectName(QStringLiteral("pnlTitle"));
    header->setMinimumHeight(30);
    header->setStyleSheet(QStringLiteral("QLabel { color: white; font-weight: bold; font-size: 13pt;"
                                         " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1c3f7a, stop:1 #8fb3e8); }"));
    return header;
}

namespace {

// Returns the view and, through the reference, its layout with the header already in place, so
// whatever a builder adds lands below the title. The view is named after the page's class, which
// lets it be found by that name.
QWidget *pageFrame(WizardPage &page, QWidget *parent, QVBoxLayout *&layout)
{
    auto *view = new QWidget(parent);
    view->setObjectName(page.className());
    layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(createPageHeader(page.title(), view));
    return view;
}

QWidget *loginView(TfrmLoginKelvaro &page, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *view = pageFrame(page, parent, layout);
    auto *splash = new QLabel(product::name() + QLatin1Char(' ') + QString::number(product::kMajorVersion), view);
    splash->setAlignment(Qt::AlignCenter);
    splash->setMinimumHeight(120);
    splash->setStyleSheet(QStringLiteral("QLabel { font-size: 24pt; color: #1c3f7a; background: #e8eef8; }"));
    layout->addWidget(splash);
    layout->addWidget(new QLabel(TfrmLoginKelvaro::prompt(), view));
    // The fields object is given the page's own field data; the edits are taken from it afterwards
    // to name them and to set the focus.
    auto *fields = new kv::pages::LoginFields(page.fields(), {QStringLiteral("&User Id:"), QStringLiteral("&Password:")}, view);
    QLineEdit *user = fields->userEdit();
    user->setObjectName(QStringLiteral("edOperId"));
    fields->passwordEdit()->setObjectName(QStringLiteral("edPassword"));
    layout->addWidget(fields);
    auto *version = new QLabel(TfrmLoginKelvaro::versionText(QCoreApplication::applicationVersion()), view);
    version->setAlignment(Qt::AlignRight);
    layout->addWidget(version);
    layout->addStretch(1);
    // The edit is the connection's context, so the connection ends with the view even if the page
    // lives on, and the captured pointer is not used after its deletion.
    QObject::connect(&page, &WizardPage::changed, user, [user] { user->setFocus(); });
    user->setFocus();
    return view;
}

QPushButton *bigButton(const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setMinimumSize(150, 40);
    return b;
}

// Labels, colours and visibility are read once, and nothing here listens for changes of the page,
// so a later state appears only in a newly built view. The Contact Manager box is always present;
// below it comes either the welcome text or the grid of areas.
QWidget *hubView(TEntryMenuForm &page, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *view = pageFrame(page, parent, layout);
    auto *cm = new QGroupBox(view);
    auto *cmLayout = new QGridLayout(cm);
    auto *cmButton = bigButton(QStringLiteral("Contact Manager"), cm);
    auto *cmLabel = new QLabel(page.contactManagerLabel(), cm);
    cmLabel->setObjectName(QStringLiteral("lblContactManager"));
    if (page.contactManagerLabelRed())
        cmLabel->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    auto *verify = new QLabel(page.verificationLabel(), cm);
    verify->setVisible(page.verificationVisible());
    if (page.verificationRed())
        verify->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    auto *reVerify = new QPushButton(QStringLiteral("Re-Verify"), cm);
    reVerify->setVisible(page.reVerifyVisible());
    // The two labels are stacked in the middle column, while the buttons on both sides span the
    // two rows.
    cmLayout->addWidget(cmButton, 0, 0, 2, 1);
    cmLayout->addWidget(cmLabel, 0, 1);
    cmLayout->addWidget(verify, 1, 1);
    cmLayout->addWidget(reVerify, 0, 2, 2, 1);
    layout->addWidget(cm);
    QObject::connect(cmButton, &QPushButton::clicked, &page, &TEntryMenuForm::openContactManager);
    QObject::connect(reVerify, &QPushButton::clicked, &page, &TEntryMenuForm::reVerify);

    // The welcome panel takes the place of the area buttons, so the function returns before any of
    // them is created.
    if (page.welcomeVisible()) {
        // The bold tags make the label show rich text, where a carriage return counts as mere
        // white space, so each one is turned into a line break tag.
        auto *welcome = new QLabel(QStringLiteral("<b>") + TEntryMenuForm::welcomeHeading() + QStringLiteral("</b><br><br>") +
                                       QString(TEntryMenuForm::welcomeText()).replace(QLatin1Char('\r'), QStringLiteral("<br>")),
                                   view);
        welcome->setObjectName(QStringLiteral("pnlWelcome"));
        welcome->setWordWrap(true);
        welcome->setStyleSheet(QStringLiteral("QLabel { background: #2e8b57; color: white; padding: 8px; }"));
        layout->addWidget(welcome, 1);
        return view;
    }
    auto *areas = new QGridLayout;
    // Holding the page method as a member pointer lets one loop create and connect all the areas;
    // a new area needs just another entry in the list.
    struct Area {
        QString button;
        QString text;
        void (TEntryMenuForm::*open)();
    };
    const Area list[] = {
        {QStringLiteral("Users and Departments"), page.userCounts(), &TEntryMenuForm::openUsersAndDepartments},
        {QStringLiteral("Priorities and Escalation"),
         QStringLiteral("Priorities are used by inquiries and known issues.  Determine the path escalation will take here."),
         &TEntryMenuForm::openPriorities},
        {QStringLiteral("Kelvaro Services"),
         QStringLiteral("Provides access to additional services such as Kelvaro Post Office and Priority Escalation."),
         &TEntryMenuForm::openServices},
        {QStringLiteral("Categories and Products"), QStringLiteral("Configure the Categories and Products to best fit your business."),
         &TEntryMenuForm::openCategories},
        {QStringLiteral("Optional Features"),
         QStringLiteral("Various optional features such as time tracking, contract tracking, RMA, Bulletin Boards and My Kelvaro."),
         &TEntryMenuForm::openOptionalFeatures},
        {QStringLiteral("Advanced Settings"),
         QStringLiteral("Additional configuration items such as prompts, directory locations, or features which are considered advanced."),
         &TEntryMenuForm::openAdvanced},
    };
    int row = 0;
    for (const Area &a : list) {
        auto *button = bigButton(a.button, view);
        button->setEnabled(page.areasEnabled());
        // The entry is const and replace() edits in place, so a copy is changed. It reduces CR LF
        // pairs to the single line feed a plain text label needs.
        auto *text = new QLabel(QString(a.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), view);
        text->setWordWrap(true);
        areas->addWidget(button, row, 0);
        areas->addWidget(text, row, 1);
        // connect() stores its own copy of the member pointer, so the local list may go out of
        // scope when the function returns.
        QObject::connect(button, &QPushButton::clicked, &page, a.open);
        ++row;
    }
    layout->addLayout(areas, 1);
    return view;
}

QWidget *configSelectView(TConfigSelectForm &page, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *view = pageFrame(page, parent, layout);
    auto *list = new QListView(view);
    list->setObjectName(QStringLiteral("lbAreas"));
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not own its model, so the list is made the model's parent and both are deleted
    // together.
    list->setModel(new QStringListModel(TConfigSelectForm::items(), list));
    layout->addWidget(list, 1);
    // setModel() creates the selection model, so this connection has to follow it. With no current
    // row the page is told -1.
    QObject::connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, &page,
                     [&page](const QModelIndex &current) { page.select(current.isValid() ? current.row() : -1); });
    return view;
}

// The page holds the rows, the focused node and the button states. User actions call the page, its
// change signal runs refresh, and refresh copies everything back into the widgets.
QWidget *usersDeptsView(TUsersDeptsMain &page, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *view = pageFrame(page, parent, layout);
    auto *body = new QHBoxLayout;
    auto *tree = new QTreeView(view);
    tree->setObjectName(QStringLiteral("vstList"));
    tree->setHeaderHidden(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *model = new UsersDeptsModel(page, tree);
    tree->setModel(model);
    // The delegate learns from these roles which rows to draw as disabled or bold. The tree is its
    // parent because setItemDelegate() takes no ownership.
    tree->setItemDelegate(new models::RoleDelegate(
        {.iconRole = 0, .enabledRole = int(UsersDeptsRole::Enabled), .boldRole = int(UsersDeptsRole::IsGroup)}, tree));
    body->addWidget(tree, 1);
    auto *side = new QVBoxLayout;
    auto *addDept = new QPushButton(QStringLiteral("Add &Department"), view);
    auto *addUser = new QPushButton(QStringLiteral("Add &User"), view);
    auto *addTemplate = new QPushButton(QStringLiteral("Add User &Template"), view);
    auto *addSales = new QPushButton(QStringLiteral("Add &Sales Person"), view);
    auto *edit = new QPushButton(view);
    edit->setObjectName(QStringLiteral("btnEdit"));
    auto *remove = new QPushButton(view);
    remove->setObjectName(QStringLiteral("btnDelete"));
    auto *disabled = new QCheckBox(QStringLiteral("Show Disabled Users"), view);
    // The element type is spelled out because a list mixing push buttons and a check box has no
    // single type for the compiler to deduce.
    for (QWidget *w : std::initializer_list<QWidget *>{addDept, addUser, addTemplate, addSales, edit, remove, disabled})
        side->addWidget(w);
    side->addStretch(1);
    body->addLayout(side);
    layout->addLayout(body, 1);

    // The widget pointers are captured by value because the lambda outlives this function: it is
    // kept by the connection to the page's change signal.
    auto refresh = [&page, tree, model, addDept, addUser, addTemplate, addSales, edit, remove, disabled] {
        // Reloading and setting the current index would otherwise emit currentChanged and call
        // page.focus() in the middle of the update, overwriting the focus that is about to be
        // restored.
        QSignalBlocker block(tree->selectionModel());
        model->reload();
        // The model reset loses the expanded state, so the tree is opened again before the focused
        // node is made current. A negative focus means no node is selected.
        tree->expandAll();
        if (page.focused() >= 0)
            tree->setCurrentIndex(model->indexOfNode(page.focused()));
        for (QPushButton *b : {addDept, addUser, addTemplate})
            b->setEnabled(page.addButtonsEnabled());
        addSales->setEnabled(page.addSalesPersonEnabled());
        edit->setText(page.editCaption());
        remove->setText(page.deleteCaption());
        edit->setEnabled(page.editEnabled());
        // Delete follows the same condition as Edit; just their captions are asked for separately.
        remove->setEnabled(page.editEnabled());
        // setChecked() would emit toggled and call setShowDisabled() from within the refresh that
        // the page itself started.
        QSignalBlocker blockBox(disabled);
        disabled->setChecked(page.showDisabled());
    };
    // The view is the context, so refresh stops being called once the view is destroyed, together
    // with the widgets it points to.
    QObject::connect(&page, &WizardPage::changed, view, refresh);
    // Like any connection to the selection model, this must come after setModel(). It passes the
    // page a node number, which is also the row number in page.rows().
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, &page,
                     [&page, model](const QModelIndex &current) { page.focus(model->nodeOf(current)); });
    // The clicked index is dropped, as edit() also serves the Edit button. It therefore depends on
    // the focus the page received through currentChanged.
    QObject::connect(tree, &QTreeView::doubleClicked, &page, &TUsersDeptsMain::edit);
    QObject::connect(addDept, &QPushButton::clicked, &page, &TUsersDeptsMain::addDepartment);
    QObject::connect(addUser, &QPushButton::clicked, &page, &TUsersDeptsMain::addUser);
    QObject::connect(addTemplate, &QPushButton::clicked, &page, &TUsersDeptsMain::addTemplate);
    QObject::connect(addSales, &QPushButton::clicked, &page, &TUsersDeptsMain::addSalesPerson);
    QObject::connect(edit, &QPushButton::clicked, &page, &TUsersDeptsMain::edit);
    QObject::connect(remove, &QPushButton::clicked, &page, &TUsersDeptsMain::remove);
    QObject::connect(disabled, &QCheckBox::toggled, &page, &TUsersDeptsMain::setShowDisabled);
    // The first call is needed to fill the tree and to give the Edit and Delete buttons their
    // captions, which they were created without.
    refresh();
    return view;
}

// The fields are filled from the page once, and later typing flows one way, from the fields to the
// page.
QWidget *deptDetailsView(TDeptDetails &page, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *view = pageFrame(page, parent, layout);
    auto *rule1 = new QLabel(QStringLiteral("Each department must have a unique identifier (limited to 8 characters) which identifies it as well as a "
                                            "department name.  The department id must be unique not only between departments, but users as well."),
                             view);
    rule1->setWordWrap(true);
    layout->addWidget(rule1);
    auto *form = new QFormLayout;
    auto *id = new QLineEdit(page.deptId(), view);
    id->setObjectName(QStringLiteral("edDeptId"));
    // Setting the limit also cuts a longer id already in the field, and the page is not told of
    // that.
    id->setMaxLength(TDeptDetails::kMaxIdLength);
    auto *name = new QLineEdit(page.deptName(), view);
    name->setObjectName(QStringLiteral("edDeptName"));
    auto *email = new QLineEdit(page.deptEmail(), view);
    email->setObjectName(QStringLiteral("edDeptEmail"));
    form->addRow(QStringLiteral("Department Id:"), id);
    form->addRow(QStringLiteral("Department Name:"), name);
    form->addRow(QStringLiteral("Department E-mail:"), email);
    layout->addLayout(form);
    auto *rule2 = new QLabel(QStringLiteral("Each department can optionally have a department E-mail address.  If this E-mail address is available, it "
                                            "will be used when using the refer inquiry and notify by email option.  If this E-mail is not available and "
                                            "that feature is used, a separate E-mail will be delivered to all members of that department if thier "
                                            "E-mail address is available."),
                             view);
    rule2->setWordWrap(true);
    layout->addWidget(rule2);
    layout->addStretch(1);
    // textEdited fires for the user's typing but not for setText(), so text set by the program
    // would not be sent to the page.
    QObject::connect(id, &QLineEdit::textEdited, &page, &TDeptDetails::setDeptId);
    QObject::connect(name, &QLineEdit::textEdited, &page, &TDeptDetails::setDeptName);
    QObject::connect(email, &QLineEdit::textEdited, &page, &TDeptDetails::setDeptEmail);
    return view;
}

// Two tabs edit one page: the general tab has the name and the attached users, the other the
// rights tree. Both pass each change to the page as it happens.
QWidget *templateDetailsView(TTemplateDetails &page, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *view = pageFrame(page, parent, layout);
    auto *tabs = new QTabWidget(view);
    auto *general = new QWidget(tabs);
    auto *g = new QVBoxLayout(general);
    auto *form = new QFormLayout;
    auto *name = new QLineEdit(page.name(), general);
    name->setObjectName(QStringLiteral("edTemplateName"));
    form->addRow(QStringLiteral("Template Name:"), name);
    g->addLayout(form);
    auto *box = new QGroupBox(QStringLiteral("Attached Users:"), general);
    auto *boxLayout = new QVBoxLayout(box);
    auto *users = new QListView(box);
    users->setObjectName(QStringLiteral("lbUsers"));
    users->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The callback identifies a user by row number alone, so the rows must be in the same order as
    // page.users(): ticking the third row calls setAttached(2, true).
    auto *attached = new CheckListModel([&page](int row, bool checked) { page.setAttached(row, checked); }, users);
    QList<CheckListModel::Row> rows;
    for (const auto &u : page.users())
        rows.append({u.text, u.checked});
    attached->setRows(rows);
    users->setModel(attached);
    boxLayout->addWidget(users);
    g->addWidget(box, 1);
    tabs->addTab(general, QStringLiteral("General"));
    auto *rights = new RightsTreeView(page.rights(), [&page](int node) { page.toggleRight(node); }, tabs);
    tabs->addTab(rights, QStringLiteral("Access Rights"));
    layout->addWidget(tabs, 1);
    QObject::connect(name, &QLineEdit::textEdited, &page, &TTemplateDetails::setName);
    return view;
}

} // namespace

// Returns null when neither a registered factory nor a known class fits, and the caller must then
// supply a view of its own, as the main form does with bareView().
QWidget *createPageView(const PageViews &views, WizardPage &page, QWidget *parent)
{
    // Registered factories are looked up by exact class name and win over the built-in views, so
    // registering a known page's name replaces its view.
    if (views.contains(page.className()))
        return views.create(page.className(), page, parent);
    // Unlike the name lookup, qobject_cast also accepts derived classes, so a page derived from
    // one of these gets its base's view. If one listed class ever derived from another, the
    // derived one would have to be tested first.
    if (auto *p = qobject_cast<TfrmLoginKelvaro *>(&page))
        return loginView(*p, parent);
    if (auto *p = qobject_cast<TEntryMenuForm *>(&page))
        return hubView(*p, parent);
    if (auto *p = qobject_cast<TConfigSelectForm *>(&page))
        return configSelectView(*p, parent);
    if (auto *p = qobject_cast<TUsersDeptsMain *>(&page))
        return usersDeptsView(*p, parent);
    if (auto *p = qobject_cast<TDeptDetails *>(&page))
        return deptDetailsView(*p, parent);
    if (auto *p = qobject_cast<TUserDetails *>(&page))
        return createUserDetailsView(*p, parent);
    if (auto *p = qobject_cast<TTemplateDetails *>(&page))
        return templateDetailsView(*p, parent);
    return nullptr;
}

// Shows just the title header. The property marks the view so that code can tell this stand-by
// from a real page view, and the stretch keeps the header at the top.
QWidget *bareView(WizardPage &page, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *view = pageFrame(page, parent, layout);
    view->setProperty(bareViewProperty(), true);
    layout->addStretch(1);
    return view;
}

} // namespace kv::config
