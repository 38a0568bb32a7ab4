/*
 * Builds the wizard's pages by name and joins their widgets to the data module and the tool
 * classes. Control runs from the login to the menu and on to a tool, each step asking the wizard
 * manager to show the next page by its name. The manager arrives through SetWizardManager after
 * construction, so slots that can fire earlier test the pointer first. Constructors that read the
 * database do so once and report a failure through the context's prompter, leaving the page up but
 * without its data. The settings editor turns the wizard's Next button into its Save button.
 */
#include "dbutilpages.h"

#include <core/atomicfile.h>
#include <pageswidgets/loginfields.h>
#include <prompter/prompter.h>

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringListModel>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::dbutil {

namespace {

// Word wrap lets long notices follow the page's width; the parent given here owns the label.
QLabel *text(const QString &t, QWidget *parent)
{
    auto *label = new QLabel(t, parent);
    label->setWordWrap(true);
    return label;
}

// The order matters: TMainMenuForm makes its radio buttons from this list, and disables positions
// 0 and 3 when the database is not Access. Moving an entry means changing those numbers too, as
// well as kMenuPages.
const QStringList kMenuItems{QStringLiteral("View Attached Users"), QStringLiteral("Contact Manager Path Replace (GoldMine Only)"),
                             QStringLiteral("Unique Number Maintenance"), QStringLiteral("Compact and Repair Database"),
                             QStringLiteral("Global Settings Editor"), QStringLiteral("Technical Support Information")};
// Runs parallel to kMenuItems: the button at position i opens the page at position i. With
// position 2 checked, "Unique Number Maintenance" leads to "UniqueNumsForm". An entry added to one
// list needs its partner at the same place in the other.
const QStringList kMenuPages{QStringLiteral("OnlineUsersForm"), QStringLiteral("CMPathReplaceForm"), QStringLiteral("UniqueNumsForm"),
                             QStringLiteral("CompactAndRepairForm"), QStringLiteral("ConfirmConfigForm"),
                             QStringLiteral("TechSupportInfo")};

} // namespace

// The names are matched with their case, so the strings passed to ShowPage must be spelled exactly
// as they are registered here. Each factory makes a page without a parent, so whoever asks for it
// has to take care of its lifetime.
PageFactories dbutilPages()
{
    PageFactories t(Qt::CaseSensitive);
    t.add(QStringLiteral("LoginForm"), [](PageContext &c) -> QWidget * { return new TLoginForm(c); });
    t.add(QStringLiteral("MainMenuForm"), [](PageContext &c) -> QWidget * { return new TMainMenuForm(c); });
    t.add(QStringLiteral("CMPathReplaceForm"), [](PageContext &c) -> QWidget * { return new TCMPathReplaceForm(c); });
    t.add(QStringLiteral("UniqueNumsForm"), [](PageContext &c) -> QWidget * { return new TUniqueNumsForm(c); });
    t.add(QStringLiteral("ConfirmConfigForm"), [](PageContext &c) -> QWidget * { return new TConfirmConfigForm(c); });
    t.add(QStringLiteral("ConfigForm"), [](PageContext &c) -> QWidget * { return new TConfigForm(c); });
    t.add(QStringLiteral("TechSupportInfo"), [](PageContext &c) -> QWidget * { return new TTechSupportInfo(c); });
    return t;
}

// Written out by hand rather than taken from the factories, so a page registered in dbutilPages()
// has to be added here as well.
QStringList pageNames()
{
    return {QStringLiteral("LoginForm"), QStringLiteral("MainMenuForm"), QStringLiteral("CMPathReplaceForm"), QStringLiteral("UniqueNumsForm"),
            QStringLiteral("ConfirmConfigForm"), QStringLiteral("ConfigForm"), QStringLiteral("TechSupportInfo")};
}

// --- login

TLoginForm::TLoginForm(PageContext &context) : m_context(context)
{
    setObjectName(QStringLiteral("TLoginForm"));
    // Typed text is shown (and sent) in upper case.
    auto *fields = new pages::LoginFields(m_login, {QStringLiteral("User Name:"), QStringLiteral("Password:")}, this);
    Edit1 = fields->userEdit();
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = fields->passwordEdit();
    Edit2->setObjectName(QStringLiteral("Edit2"));
    // The password may be blank as far as the button is concerned: Next depends on the user name
    // alone. The test of m_manager covers text that changes before the page has been given its
    // manager.
    auto update = [this] {
        if (m_manager)
            m_manager->EnableNext(!Edit1->text().isEmpty());
    };
    connect(Edit1, &QLineEdit::textChanged, this, update);
    connect(Edit2, &QLineEdit::textChanged, this, update);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text(QStringLiteral("This utility has been designed to simpilfy some of the administrative\ntasks with the Quenlix "
                                          "Kelvaro product.\n\nPlease enter your username and password below (Supervisor Only):"),
                           this));
    layout->addWidget(fields);
    layout->addStretch();
}

// Sets the button from the text already there, because textChanged reports later edits only and
// the button may still be in the state another page left it in.
void TLoginForm::SetWizardManager(IWizardManager *manager)
{
    m_manager = manager;
    m_manager->EnableNext(!Edit1->text().isEmpty());
}

QWidget *TLoginForm::initialFocus() { return Edit1; }

// Moves on to the menu when ValidLogin accepts the user. The name goes out in upper case and the
// password just as the field holds it. For an unknown user ValidLogin shows nothing, so the
// general message below is the one that tells them the login failed. The focus then returns to the
// user name for another try.
void TLoginForm::GetNextPage()
{
    if (m_context.data->ValidLogin(Edit1->text().toUpper(), Edit2->text(), *m_context.prompter)) {
        m_manager->ShowPage(QStringLiteral("MainMenuForm"), false, true);
        return;
    }
    m_context.prompter->error(dbutiltexts::title(), dbutiltexts::invalidLogin());
    Edit1->setFocus();
}

// --- menu

TMainMenuForm::TMainMenuForm(PageContext &context) : m_context(context)
{
    setObjectName(QStringLiteral("TMainMenuForm"));
    auto *group = new QGroupBox(QStringLiteral("Administrative Operations"), this);
    auto *groupLayout = new QVBoxLayout(group);
    const bool access = m_context.data->isAccessDatabase();
    const QString engine = m_context.data->connection().dataLink().providerName;
    // Buttons are appended to items in the order of kMenuItems, which is what lets GetNextPage use
    // the same index for kMenuPages.
    for (int i = 0; i < kMenuItems.size(); ++i) {
        auto *item = new QRadioButton(kMenuItems[i], group);
        // The roster of attached machines and the compaction are Access's own.
        if ((i == 0 || i == 3) && !access) {
            item->setEnabled(false);
            item->setToolTip(tooltexts::accessOnly().arg(engine));
        }
        // Choosing another operation toggles two buttons, the old one off and the new one on; only
        // the one going on enables Next.
        connect(item, &QRadioButton::toggled, this, [this](bool on) {
            if (on && m_manager)
                m_manager->EnableNext(true);
        });
        groupLayout->addWidget(item);
        items << item;
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text(QStringLiteral("Please select the operation you wish to perform:"), this));
    layout->addWidget(group);
    // The disabled entries are explained in the page itself as well as in their tool tips, with
    // the provider's name filled in as the engine.
    if (!access) {
        auto *reason = text(QStringLiteral("\"%1\" and \"%2\": ").arg(kMenuItems[0], kMenuItems[3]) + tooltexts::accessOnly().arg(engine), this);
        reason->setObjectName(QStringLiteral("lblAccessOnly"));
        layout->addWidget(reason);
    }
    layout->addStretch();
}

// Next starts disabled and is enabled by the toggled handler of the constructor once an operation
// is chosen.
void TMainMenuForm::SetWizardManager(IWizardManager *manager)
{
    m_manager = manager;
    m_manager->EnableNext(false);
}

// The radio buttons share one parent and so exclude each other, which means at most one is checked
// and the loop can stop there. With none checked nothing happens and the menu stays.
void TMainMenuForm::GetNextPage()
{
    for (int i = 0; i < items.size(); ++i) {
        if (!items[i]->isChecked())
            continue;
        // The settings editor's notice is not remembered: Back from the editor returns here.
        m_manager->ShowPage(kMenuPages[i], false, kMenuPages[i] != QLatin1String("ConfirmConfigForm"));
        return;
    }
}

// --- path replace

TCMPathReplaceForm::TCMPathReplaceForm(PageContext &context) : m_context(context), m_tool(*context.data)
{
    setObjectName(QStringLiteral("TCMPathReplaceForm"));
    srcList = new QListView(this);
    srcList->setObjectName(QStringLiteral("lbSource"));
    srcList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // paths() fills this model further down through a static_cast, so a different model class here
    // needs that cast changed too. The list does not own a model it is given; the parent passed to
    // the constructor does.
    srcList->setModel(new QStringListModel(srcList));
    destItem = new QComboBox(this);
    destItem->setEditable(true);
    auto *browse = new QPushButton(QStringLiteral("&Browse"), this);
    auto *replace = new QPushButton(QStringLiteral("Replace"), this);
    connect(browse, &QPushButton::clicked, this, &TCMPathReplaceForm::RzBitBtn1Click);
    connect(replace, &QPushButton::clicked, this, &TCMPathReplaceForm::RzBitBtn2Click);
    auto *dest = new QHBoxLayout;
    dest->addWidget(destItem, 1);
    dest->addWidget(browse);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Path to replace"), this));
    layout->addWidget(srcList, 1);
    layout->addWidget(new QLabel(QStringLiteral("New path"), this));
    layout->addLayout(dest);
    layout->addWidget(replace, 0, Qt::AlignRight);
    // Read after the layout is complete, so that a failed query still leaves a properly laid out
    // page, though with both lists empty.
    auto paths = m_tool.paths();
    if (!paths) {
        m_context.prompter->error(dbutiltexts::title(), paths.error());
        return;
    }
    static_cast<QStringListModel *>(srcList->model())->setStringList(*paths);
    destItem->addItems(*paths);
    // addItems selects the first path of an empty combo box. Clearing the selection empties the
    // field, so that an existing path is not offered as the new one without the user having picked
    // it.
    destItem->setCurrentIndex(-1);
}

// The page works through its own Browse and Replace buttons and has no Next step, so it keeps no
// manager.
void TCMPathReplaceForm::SetWizardManager(IWizardManager *) {}

// The prompt starts from the text now in the field; a prompt that returns no value leaves the
// field as it was.
void TCMPathReplaceForm::RzBitBtn1Click()
{
    if (auto folder = m_context.prompter->askText(dbutiltexts::title(), QStringLiteral("New path"), destItem->currentText()))
        destItem->setEditText(*folder);
}

void TCMPathReplaceForm::RzBitBtn2Click()
{
    const QModelIndex current = srcList->currentIndex();
    // Having no row selected differs from having selected the row with the empty path. The first
    // gives nullopt, which replace() refuses; the second gives an empty string, which it takes as
    // the inquiries without a location.
    const std::optional<QString> selected = current.isValid() ? std::optional<QString>(current.data().toString()) : std::nullopt;
    const QString typed = destItem->currentText();
    // Shows the path in the form in which it will be stored, even if the user then declines the
    // confirmation. An empty field is left out because storedPath would turn it into a lone
    // backslash and hide that nothing was typed. The typed text goes to replace(), which applies
    // storedPath itself; a second pass changes nothing, as "D:\Data\" already ends in a separator.
    if (!typed.isEmpty())
        destItem->setEditText(CMPathReplace::storedPath(typed));
    m_tool.replace(selected, typed, *m_context.prompter);
}

// --- unique numbers

TUniqueNumsForm::TUniqueNumsForm(PageContext &context)
    : m_context(context), m_model(new UniqueNumbersModel(*context.data, this))
{
    setObjectName(QStringLiteral("TUniqueNumsForm"));
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grdUniqueNums"));
    // The view does not take ownership of the model, which was made with this page as its parent.
    grid->setModel(m_model);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Unique Numbers"), this));
    layout->addWidget(grid, 1);
    // Each change is written at once; only the next numbers of existing
    // counters change, and a refused one shows its reason.
    connect(m_model, &UniqueNumbersModel::failed, this,
            [this](const QString &message) { m_context.prompter->error(dbutiltexts::title(), message); });
    (void)m_model->load();
}

void TUniqueNumsForm::SetWizardManager(IWizardManager *) {}

// --- settings editor

TConfirmConfigForm::TConfirmConfigForm(PageContext &)
{
    setObjectName(QStringLiteral("TConfirmConfigForm"));
    auto *agree = new QPushButton(QStringLiteral("&I Agree"), this);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    connect(agree, &QPushButton::clicked, this, &TConfirmConfigForm::Button1Click);
    connect(cancel, &QPushButton::clicked, this, &TConfirmConfigForm::Button2Click);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(agree);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text(QStringLiteral("NOTICE: This is an advanced feature. \n\nThis utility is designed for advanced users who are "
                                          "very familiar with Quenlix Kelvaro and System Administration. There are no safeguards "
                                          "against user error. \n\nIf you are not completely familiar with both this utility and "
                                          "Quenlix Kelvaro, do not proceed. You should make a backup of of your Kelvaro database "
                                          "before using this utility!"),
                           this));
    layout->addLayout(buttons);
    layout->addStretch();
}

// Both buttons use this pointer without a test, so it has to be set before the page can be
// clicked.
void TConfirmConfigForm::SetWizardManager(IWizardManager *manager) { m_manager = manager; }

void TConfirmConfigForm::Button1Click() { m_manager->ShowPage(QStringLiteral("ConfigForm"), false, true); }

void TConfirmConfigForm::Button2Click() { m_manager->ShowPage(QStringLiteral("MainMenuForm"), false, false); }

TConfigForm::TConfigForm(PageContext &context) : m_context(context), m_rows(*context.data)
{
    setObjectName(QStringLiteral("TConfigForm"));
    cbKey = new QComboBox(this);
    edData = new QPlainTextEdit(this);
    edData->setLineWrapMode(QPlainTextEdit::NoWrap);
    edData->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Configuration Section:"), this));
    layout->addWidget(cbKey);
    layout->addWidget(new QLabel(QStringLiteral("Configuration Settings:"), this));
    layout->addWidget(edData, 1);
    auto entries = m_rows.entries();
    if (!entries)
        m_context.prompter->error(dbutiltexts::title(), entries.error());
    else
        cbKey->addItems(*entries);
    // Done before the signals are connected, so that filling the list and clearing the choice do
    // not run cbKeyChange and load a section nobody picked.
    cbKey->setCurrentIndex(-1);
    connect(cbKey, &QComboBox::currentIndexChanged, this, &TConfigForm::cbKeyChange);
    // modificationChanged fires when the document's modified flag flips, not on every keystroke,
    // so edDataChange runs on the first edit and again when the flag is cleared or undo returns to
    // the unmodified text.
    connect(edData, &QPlainTextEdit::modificationChanged, this, &TConfigForm::edDataChange);
}

// Gives the Next button its Save caption and keeps it disabled until there is an edit to save.
void TConfigForm::SetWizardManager(IWizardManager *manager)
{
    m_manager = manager;
    m_manager->SetNextButton(QStringLiteral("&Save"), 6);
    m_manager->EnableNext(false);
}

void TConfigForm::cbKeyChange()
{
    auto text = m_rows.load(cbKey->currentText());
    if (!text) {
        m_context.prompter->error(dbutiltexts::title(), text.error());
        return;
    }
    edData->setPlainText(*text);
    // Freshly loaded text is the state that later edits are measured against. Without this reset,
    // Save could be on offer for a section that was merely opened.
    edData->document()->setModified(false);
    if (m_manager)
        m_manager->EnableNext(false);
}

void TConfigForm::edDataChange()
{
    if (m_manager)
        m_manager->EnableNext(edData->document()->isModified());
}

// Writes the text back and stays on the page. The modified flag is cleared only after a successful
// save; on a failure the early return leaves the edit marked as modified and Save enabled, so the
// user can try again.
void TConfigForm::GetNextPage()
{
    if (auto saved = m_rows.save(cbKey->currentText(), edData->toPlainText()); !saved) {
        m_context.prompter->error(dbutiltexts::title(), saved.error());
        return;
    }
    edData->document()->setModified(false);
    m_manager->EnableNext(false);
}

// --- support report

TTechSupportInfo::TTechSupportInfo(PageContext &context) : m_context(context)
{
    setObjectName(QStringLiteral("TTechSupportInfo"));
    memo = new QPlainTextEdit(this);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *save = new QPushButton(QStringLiteral("Save to File"), this);
    connect(save, &QPushButton::clicked, this, &TTechSupportInfo::RzBitBtn1Click);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(memo, 1);
    layout->addWidget(save, 0, Qt::AlignRight);
    // The report is built once, when the page is made; what is saved later is the text shown, not
    // a fresh report.
    auto report = buildTechSupportReport(*m_context.data, m_context.report);
    if (!report)
        m_context.prompter->error(dbutiltexts::title(), report.error());
    else
        memo->setPlainText(report->join(u'\n'));
}

void TTechSupportInfo::SetWizardManager(IWizardManager *) {}

void TTechSupportInfo::RzBitBtn1Click()
{
    auto path = m_context.prompter->saveFileName(QStringLiteral("Save Report As"), QString(), QStringLiteral("Text Files (*.txt)"));
    if (!path)
        return;
    QString file = *path;
    // A name without a suffix gets one, so "report" becomes "report.txt", while "report.log" is
    // kept. The test looks for text after the last dot, so "site1.2" counts as having the suffix
    // "2" and is kept too.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".txt");
    QString text = memo->toPlainText();
    // toPlainText separates lines with a bare line feed; the file gets the carriage return and
    // line feed pairs of Windows text files.
    text.replace(u'\n', QStringLiteral("\r\n"));
    if (auto written = writeFileAtomically(file, text.toUtf8()); !written) {
        m_context.prompter->error(dbutiltexts::title(), written.error());
        return;
    }
    m_context.prompter->information(dbutiltexts::title(), tooltexts::reportSaved().arg(file));
}

} // namespace kv::dbutil
