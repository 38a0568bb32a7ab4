// The view of TUserDetails: four tabs (and the accounts tab when several
// outbound accounts are in use) over the page's model.

#include "changepassworddlg.h"
#include "pageviews.h"
#include "rightstreeview.h"

#include <users/userdetails.h>

#include <schema/builtins.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::config {

// Builds the widgets once from the page's current values and ends with a refresh of the state that
// can change later. Names, titles, addresses and the other plain fields are read only while
// building; the refresh lambda does not write them. The lambdas hold `page` by reference, so the
// page has to outlive the returned view.
QWidget *createUserDetailsView(TUserDetails &page, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(page.className());
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(createPageHeader(page.title(), view));
    auto *tabs = new QTabWidget(view);
    tabs->setObjectName(QStringLiteral("RzPageControl1"));
    layout->addWidget(tabs, 1);

    // General
    auto *general = new QWidget(tabs);
    auto *gf = new QFormLayout(general);
    auto *userId = new QLineEdit(page.userId(), general);
    userId->setObjectName(QStringLiteral("edUserId"));
    // The limit also cuts a longer id already in the field, since QLineEdit shortens its text when
    // the maximum length is set.
    userId->setMaxLength(TUserDetails::kMaxUserIdLength);
    auto *userName = new QLineEdit(page.userName(), general);
    userName->setObjectName(QStringLiteral("edUserName"));
    auto *password = new QPushButton(QStringLiteral("Change Password"), general);
    password->setObjectName(QStringLiteral("btnChangePassword"));
    auto *supervisor = new QCheckBox(QStringLiteral("Supervisor"), general);
    supervisor->setChecked(page.supervisor());
    auto *active = new QCheckBox(QStringLiteral("Active User"), general);
    active->setObjectName(QStringLiteral("cbActiveUser"));
    active->setChecked(page.active());
    auto *idRow = new QHBoxLayout;
    idRow->addWidget(userId, 1);
    idRow->addWidget(password);
    gf->addRow(QStringLiteral("User Id"), idRow);
    gf->addRow(QStringLiteral("Full Name"), userName);
    auto *flags = new QHBoxLayout;
    flags->addWidget(supervisor);
    flags->addWidget(active);
    flags->addStretch(1);
    gf->addRow(QString(), flags);
    auto *profile = new QGroupBox(QStringLiteral("Profile"), general);
    auto *pf = new QFormLayout(profile);
    auto *depts = new QComboBox(profile);
    depts->setObjectName(QStringLiteral("cbDepts"));
    for (const auto &d : page.departments())
        depts->addItem(d.text, d.value);
    // department() is a position in this list, not the value of an item: setDepartment() receives
    // the combo box's index in the same way. The signal is connected further down, so filling the
    // box reports nothing to the page.
    depts->setCurrentIndex(page.department());
    auto *title = new QLineEdit(page.userTitle(), profile);
    auto *ext = new QLineEdit(page.extension(), profile);
    pf->setRowWrapPolicy(QFormLayout::WrapLongRows);
    pf->addRow(QStringLiteral("Department:"), depts);
    pf->addRow(QStringLiteral("Title:"), title);
    pf->addRow(QStringLiteral("Extension:"), ext);
    auto *cm = new QGroupBox(QStringLiteral("Contact Manager Connection"), general);
    // Disabling the group box disables the fields and the test button inside it as well. The state
    // is read once here; refresh does not look at it again.
    cm->setEnabled(page.cmGroupEnabled());
    auto *cf = new QFormLayout(cm);
    auto *cmUser = new QLineEdit(page.cmUserId(), cm);
    auto *cmPassword = new QLineEdit(page.cmPassword(), cm);
    cmPassword->setEchoMode(QLineEdit::Password);
    auto *cmTest = new QPushButton(QStringLiteral("&Test Contact Manager Connection"), cm);
    cf->setRowWrapPolicy(QFormLayout::WrapAllRows);
    cf->addRow(QStringLiteral("Contact Manager User Id:"), cmUser);
    cf->addRow(QStringLiteral("Contact Manager Password:"), cmPassword);
    cf->addRow(QString(), cmTest);
    auto *groups = new QHBoxLayout;
    groups->addWidget(profile, 1);
    groups->addWidget(cm, 1);
    gf->addRow(groups);
    tabs->addTab(general, QStringLiteral("General"));

    // Security Rights
    auto *security = new QWidget(tabs);
    auto *sl = new QVBoxLayout(security);
    auto *templates = new QComboBox(security);
    templates->setObjectName(QStringLiteral("cbTemplates"));
    auto *sf = new QFormLayout;
    sf->addRow(QStringLiteral("Copy rights from user template:"), templates);
    sl->addLayout(sf);
    auto *tree = new RightsTreeView(page.rights(), [&page](int node) { page.toggleRight(node); }, security);
    sl->addWidget(tree, 1);
    auto *checks = new QHBoxLayout;
    auto *checkAll = new QPushButton(QStringLiteral("&Check All"), security);
    auto *uncheckAll = new QPushButton(QStringLiteral("&Uncheck All"), security);
    checks->addWidget(checkAll);
    checks->addWidget(uncheckAll);
    checks->addStretch(1);
    sl->addLayout(checks);
    // The client modules: a check box per module keyword.
    auto *modulesBox = new QGroupBox(QStringLiteral("Client Modules"), security);
    modulesBox->setObjectName(QStringLiteral("gbModules"));
    auto *ml = new QGridLayout(modulesBox);
    QList<QCheckBox *> modules;
    for (const schema::ModuleKeyword &m : schema::moduleKeywords()) {
        auto *box = new QCheckBox(QLatin1String(m.caption), modulesBox);
        box->setObjectName(QStringLiteral("ckModule") + QLatin1String(m.keyword));
        // The keyword travels with the box. Both refresh and the toggled handler read it back from
        // this property to ask the page about the right module, so the property name has to stay
        // the same in all three places.
        box->setProperty("keyword", QLatin1String(m.keyword));
        // Three boxes to a row, placed by the count before this box is appended: the first goes to
        // row 0, column 0, and the fourth (count 3) to row 1, column 0.
        ml->addWidget(box, int(modules.size()) / 3, int(modules.size()) % 3);
        modules << box;
    }
    sl->addWidget(modulesBox);
    tabs->addTab(security, QStringLiteral("Security Rights"));

    // E-mail
    auto *mail = new QWidget(tabs);
    auto *mf = new QFormLayout(mail);
    auto *note1 = new QLabel(QStringLiteral("The EMail address will be used as the recipent by the escalation server, or when the manual refer and "
                                            "notify by email option is used.  "),
                             mail);
    note1->setWordWrap(true);
    auto *email = new QLineEdit(page.email(), mail);
    auto *note2 = new QLabel(QStringLiteral("The EMail identiy is used when sending EMail using the post office for this user.  This identity will "
                                            "only replace the display name with what is here in the field below."),
                             mail);
    note2->setWordWrap(true);
    auto *identity = new QLineEdit(page.emailIdentity(), mail);
    mf->addRow(note1);
    mf->addRow(QStringLiteral("E-mail Address:"), email);
    mf->addRow(note2);
    mf->addRow(QStringLiteral("E-mail Identity:"), identity);
    tabs->addTab(mail, QStringLiteral("E-mail"));

    // E-Mail Accounts
    QListView *accounts = nullptr;
    // The list, its model and the default box are set together or all stay null. Later code tests
    // one of them to know whether the tab exists, so they must not be created separately. The
    // tab's visibility is asked only once, while the view is built.
    CheckListModel *accountModel = nullptr;
    QComboBox *defaults = nullptr;
    if (page.accountsTabVisible()) {
        auto *multi = new QWidget(tabs);
        auto *al = new QVBoxLayout(multi);
        auto *note = new QLabel(QStringLiteral("Please select the email accounts below that this user will be allowed to use.  If none are selected "
                                               "then the system default account will be used."),
                                multi);
        note->setWordWrap(true);
        al->addWidget(note);
        accounts = new QListView(multi);
        accounts->setObjectName(QStringLiteral("edEmailAccounts"));
        accounts->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // The model reports a changed check as a row number, which setAccountAllowed() takes as it
        // is. refresh therefore has to add the rows in the order of page.accounts(). The list view
        // owns the model.
        accountModel = new CheckListModel([&page](int row, bool allowed) { page.setAccountAllowed(row, allowed); }, accounts);
        accounts->setModel(accountModel);
        al->addWidget(accounts, 1);
        defaults = new QComboBox(multi);
        defaults->setObjectName(QStringLiteral("edDefaultEmailAccount"));
        auto *df = new QFormLayout;
        df->addRow(QStringLiteral("Default E-Mail Account:"), defaults);
        al->addLayout(df);
        tabs->addTab(multi, QStringLiteral("E-Mail Accounts"));
    }

    // Copies the page's state into the controls whose content or look depends on it. Boxes whose
    // signals lead back to a page setter are blocked while they are written, or showing a value
    // would count as an edit. The widget pointers are captured by value because the lambda
    // outlives this function.
    auto refresh = [&page, userId, password, templates, tree, checkAll, uncheckAll, modules, accountModel, defaults, tabs] {
        for (QCheckBox *box : modules) {
            // Without the block, setChecked() would emit toggled and call setModuleAllowed() for a
            // change that came from the page itself.
            QSignalBlocker block(box);
            box->setChecked(page.moduleAllowed(box->property("keyword").toString()));
        }
        userId->setReadOnly(page.userIdReadOnly());
        password->setEnabled(page.changePasswordEnabled());
        {
            // Clearing the box moves its index to -1 and the first added item moves it to 0.
            // Unblocked, each step would reach setTemplateChoice() and overwrite the choice that
            // is about to be restored.
            QSignalBlocker block(templates);
            templates->clear();
            for (const auto &t : page.templates())
                templates->addItem(t.text, t.value);
            templates->setCurrentIndex(page.templateChoice());
        }
        tree->refresh();
        // The colour is only the look. Whether a click may change a right is decided behind the
        // toggle callback, not by this call.
        tree->setReadOnlyLook(!page.rightsEditable());
        checkAll->setVisible(page.rightsEditable());
        uncheckAll->setVisible(page.rightsEditable());
        if (accountModel) {
            // Refilling would otherwise send the first item's text to setDefaultAccount(). A
            // default account that is not among the choices gives indexOf() -1, and the box then
            // shows no selection.
            QSignalBlocker blockDefaults(defaults);
            QList<CheckListModel::Row> rows;
            for (const auto &a : page.accounts())
                rows.append({a.address, a.allowed});
            accountModel->setRows(rows);
            defaults->clear();
            defaults->addItems(page.defaultChoices());
            defaults->setCurrentIndex(page.defaultChoices().indexOf(page.defaultAccount()));
        }
        // The block keeps the switch from asking changeTab() about a tab the page is already on.
        // The index is checked because the accounts tab may be absent: with three tabs, a current
        // tab of 3 is ignored.
        QSignalBlocker blockTabs(tabs);
        if (page.currentTab() < tabs->count())
            tabs->setCurrentIndex(page.currentTab());
    };
    // The view is the context object, so the connection ends with the view and refresh cannot run
    // on its deleted widgets.
    QObject::connect(&page, &WizardPage::changed, view, refresh);
    // Typing refreshes at once, so that what depends on the id, such as the password button,
    // follows each keystroke. textEdited comes only from the user, and refresh leaves the id's
    // text alone, so the cursor stays in place and no loop arises.
    QObject::connect(userId, &QLineEdit::textEdited, &page, [&page, refresh](const QString &t) {
        page.setUserId(t);
        refresh();
    });
    QObject::connect(userName, &QLineEdit::textEdited, &page, &TUserDetails::setUserName);
    // currentIndexChanged and toggled also fire for changes made by code, unlike textEdited. These
    // connections therefore come after the initial values have been set.
    QObject::connect(depts, &QComboBox::currentIndexChanged, &page, &TUserDetails::setDepartment);
    QObject::connect(supervisor, &QCheckBox::toggled, &page, &TUserDetails::setSupervisor);
    QObject::connect(active, &QCheckBox::toggled, &page, &TUserDetails::setActive);
    QObject::connect(title, &QLineEdit::textEdited, &page, &TUserDetails::setUserTitle);
    QObject::connect(ext, &QLineEdit::textEdited, &page, &TUserDetails::setExtension);
    QObject::connect(cmUser, &QLineEdit::textEdited, &page, &TUserDetails::setCmUserId);
    QObject::connect(cmPassword, &QLineEdit::textEdited, &page, &TUserDetails::setCmPassword);
    QObject::connect(email, &QLineEdit::textEdited, &page, &TUserDetails::setEmail);
    QObject::connect(identity, &QLineEdit::textEdited, &page, &TUserDetails::setEmailIdentity);
    QObject::connect(cmTest, &QPushButton::clicked, &page, &TUserDetails::testContactManager);
    // Only a choice by the user arrives here, because refresh blocks the box while it refills it.
    QObject::connect(templates, &QComboBox::currentIndexChanged, &page, &TUserDetails::setTemplateChoice);
    for (QCheckBox *box : modules)
        QObject::connect(box, &QCheckBox::toggled, &page,
                         [&page, box](bool on) { page.setModuleAllowed(box->property("keyword").toString(), on); });
    // The lambdas give the fixed value; connected directly, checkAll() would receive the button's
    // own checked flag, which is false for both buttons.
    QObject::connect(checkAll, &QPushButton::clicked, &page, [&page] { page.checkAll(true); });
    QObject::connect(uncheckAll, &QPushButton::clicked, &page, [&page] { page.checkAll(false); });
    // The page is asked before the dialog opens and may refuse. Both entries go to the page as
    // typed; nothing is compared here. A cancelled dialog changes nothing.
    QObject::connect(password, &QPushButton::clicked, &page, [&page, view] {
        if (!page.canChangePassword())
            return;
        TChangePasswordDlg dialog(view);
        if (dialog.exec() == QDialog::Accepted)
            page.setNewPassword(dialog.password(), dialog.confirmation());
    });
    QObject::connect(tabs, &QTabWidget::currentChanged, &page, [&page, tabs](int index) {
        // The tab widget has already switched when this runs. If the page refuses, the old tab is
        // put back: on page tab 0, a click on 1 with changeTab(1) false returns to 0. The block
        // keeps that step back from entering this handler again.
        if (index != page.currentTab() && !page.changeTab(index)) {
            QSignalBlocker block(tabs);
            tabs->setCurrentIndex(page.currentTab());
        }
    });
    // Without the accounts tab there is no default box, and connecting a null sender would only
    // give a warning.
    if (accounts) {
        QObject::connect(defaults, &QComboBox::currentTextChanged, &page, &TUserDetails::setDefaultAccount);
    }
    // The first fill: module checks, templates, accounts and the current tab have not been set
    // before this point. It runs after the connections, so it relies on the signal blocks inside
    // refresh to leave the page unchanged.
    refresh();
    return view;
}

} // namespace kv::config
