/*
 * Leads the user through the migration as a chain of pages: welcome, analysis, options, the chosen
 * moves and the finish. TForm1 creates each page by class name, sets default buttons and then
 * calls the page's SetWizardManager, from which the page adjusts the buttons and starts its work.
 * The analysis and the moves run from a timer after that call and go on by themselves when they
 * succeed; a failure stops them and leaves Back as the way out. The options page stores its choice
 * in the context, and goOn() of the move pages reads it to pick the next move.
 */
#include "migratewizard.h"

#include <pageswidgets/pagebuttonswidgets.h>
#include <prompter/prompter.h>

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace kv::migrate {

namespace {

// The index is the number that pages pass to SetNextType and SetPrevType, so the order of the
// captions is fixed: 2 gives "Finish" and 4 "&Cancel". A number outside 0 to 8 gives an empty
// caption.
QString buttonCaption(int type)
{
    static const char *captions[] = {"&Next", "&Back", "Finish", "Return", "&Cancel", "E&xit", "&First", "&Save", "Ok"};
    return type >= 0 && type <= 8 ? QString::fromLatin1(captions[type]) : QString();
}

// Each list entry becomes one line of the label; wrapping is off, so the breaks stay exactly where
// the texts put them.
QLabel *lines(const QStringList &text, QWidget *parent)
{
    auto *label = new QLabel(text.join(u'\n'), parent);
    label->setWordWrap(false);
    return label;
}

const QString kTitle = QStringLiteral("KvMigrate");

} // namespace

// --- indicator

TIndicator::TIndicator(const QString &caption, QWidget *parent) : QWidget(parent)
{
    m_lamp = new QLabel(this);
    m_lamp->setFixedSize(14, 14);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_lamp);
    layout->addWidget(new QLabel(caption, this), 1);
    setState(Waiting);
}

void TIndicator::setState(State state)
{
    m_state = state;
    // Indexed by the state's value, so the colours must keep the order of the State enum, and a
    // new state needs an entry here.
    static const char *colours[] = {"silver", "yellow", "lime", "red", "gray"};
    m_lamp->setStyleSheet(QStringLiteral("background: %1; border: 1px solid #555; border-radius: 7px;").arg(QLatin1String(colours[state])));
}

// --- host

TForm1::TForm1(WizardContext context, QWidget *parent) : QWidget(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("TMigrateForm"));
    setWindowTitle(kTitle);
    m_banner = new QWidget(this);
    m_banner->setStyleSheet(QStringLiteral("background: white;"));
    bannerCaption = new QLabel(m_banner);
    QFont bold = bannerCaption->font();
    bold.setBold(true);
    bannerCaption->setFont(bold);
    m_bannerComment = new QLabel(m_banner);
    auto *bannerLayout = new QVBoxLayout(m_banner);
    bannerLayout->addWidget(bannerCaption);
    bannerLayout->addWidget(m_bannerComment);
    auto *embed = new QWidget(this);
    m_embed = new QVBoxLayout(embed);
    btnPrev = new QPushButton(this);
    btnNext = new QPushButton(this);
    connect(btnNext, &QPushButton::clicked, this, &TForm1::btnNextClick);
    connect(btnPrev, &QPushButton::clicked, this, &TForm1::btnPrevClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnPrev);
    buttons->addWidget(btnNext);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_banner);
    layout->addWidget(embed, 1);
    layout->addLayout(buttons);
    // Has to come last, because navigation uses the panel, the buttons and the banner created
    // above.
    NavigateToPage(QStringLiteral("TWelcomeForm"), false);
}

// Cuts "kv::migrate::TAnalyzeForm" down to "TAnalyzeForm", the key under which migratePages()
// registers the page. This is the name put on the stack, so a page class needs its own
// meta-object, or Back would look for its base class.
QString TForm1::currentClass() const { return m_current ? QString::fromLatin1(m_current->metaObject()->className()).section(QStringLiteral("::"), -1) : QString(); }

// Replaces the current page. With pushToStack the page being left becomes the target of Back;
// without it that page is skipped on the way back.
void TForm1::NavigateToPage(const QString &className, bool pushToStack)
{
    // Created before the old page is touched, so an unknown name only shows a message and the
    // current page stays usable.
    QWidget *page = m_pages.create(className, m_context);
    if (!page) {
        m_context.prompter->error(kTitle, QStringLiteral("Unable to locate the form class ") + className);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setUpdatesEnabled(false);
    if (m_current) {
        if (pushToStack)
            m_stack.push(currentClass());
        // Freed once the event that replaced it has ended.
        m_current->hide();
        m_current->deleteLater();
    }
    m_current = page;
    m_embed->addWidget(page);
    page->show();
    m_buttons.setCaption(m_buttons.next, buttonCaption(0), 0);
    // Each page starts with Next disabled and has to enable it itself, at once or when its work is
    // done.
    m_buttons.next.enabled = false;
    m_buttons.setCaption(m_buttons.back, buttonCaption(1), 1);
    m_buttons.back.enabled = !m_stack.isEmpty();
    m_buttons.next.visible = dynamic_cast<IWizardNextPage *>(page) != nullptr;
    // A page that handles Back itself gets the button even when the stack is empty. It is still
    // disabled then, until the page calls SetPrevEnabled(true), as the welcome page does for its
    // Cancel.
    m_buttons.back.visible = !m_stack.isEmpty() || dynamic_cast<IWizardPrevPage *>(page) != nullptr;
    updateButtons();
    // Drawing and the cursor are restored before the page gets its manager, since that call may
    // navigate again, as TSelectOptions does when nothing can be moved. Nothing may follow that
    // call here, because the page could already have been replaced.
    setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
    // The page may set the buttons, and may itself go on.
    if (auto *wizardPage = dynamic_cast<IWizardPage *>(page))
        wizardPage->SetWizardManager(this);
}

void TForm1::PopStackToPage(const QString &className)
{
    // The stack is trimmed first because NavigateToPage works out the state of Back from what is
    // left on it.
    m_stack.popThrough(className);
    NavigateToPage(className, false);
}

void TForm1::updateButtons() { pages::applyButtons(btnNext, btnPrev, m_buttons); }

void TForm1::SetNextEnabled(bool enabled)
{
    m_buttons.next.enabled = enabled;
    updateButtons();
}

void TForm1::SetNextType(int type)
{
    // The type serves both as the index of the caption and as the image index; whether the button
    // is enabled stays unchanged.
    m_buttons.setCaption(m_buttons.next, buttonCaption(type), type);
    updateButtons();
}

void TForm1::SetPrevEnabled(bool enabled)
{
    m_buttons.back.enabled = enabled;
    updateButtons();
}

void TForm1::SetPrevType(int type)
{
    m_buttons.setCaption(m_buttons.back, buttonCaption(type), type);
    updateButtons();
}

void TForm1::SetBanner(bool show, const QString &caption, const QString &comment)
{
    m_banner->setVisible(show);
    bannerCaption->setText(caption);
    m_bannerComment->setText(comment);
}

void TForm1::btnNextClick()
{
    if (auto *next = dynamic_cast<IWizardNextPage *>(m_current))
        next->NextPageEvent();
}

void TForm1::btnPrevClick()
{
    // The page may veto the step by clearing the flag, as TAnalyzeForm does while it works.
    // Otherwise the name on top of the stack is shown and not pushed again, and with an empty
    // stack nothing happens.
    bool pop = true;
    if (auto *prev = dynamic_cast<IWizardPrevPage *>(m_current))
        prev->PrevPageEvent(pop);
    if (pop && !m_stack.isEmpty())
        NavigateToPage(m_stack.pop(), false);
}

MigratePages migratePages()
{
    // The keys are case-sensitive and must equal the class names without their namespace, because
    // currentClass() supplies the names that Back looks up here.
    MigratePages t(Qt::CaseSensitive);
    t.add(QStringLiteral("TWelcomeForm"), [](WizardContext &c) -> QWidget * { return new TWelcomeForm(c); });
    t.add(QStringLiteral("TAnalyzeForm"), [](WizardContext &c) -> QWidget * { return new TAnalyzeForm(c); });
    t.add(QStringLiteral("TSelectOptions"), [](WizardContext &c) -> QWidget * { return new TSelectOptions(c); });
    t.add(QStringLiteral("TMoveDatabase"), [](WizardContext &c) -> QWidget * { return new TMoveDatabase(c); });
    t.add(QStringLiteral("TMoveLinks"), [](WizardContext &c) -> QWidget * { return new TMoveLinks(c); });
    t.add(QStringLiteral("TMoveEmail"), [](WizardContext &c) -> QWidget * { return new TMoveEmail(c); });
    t.add(QStringLiteral("TFinishedWizard"), [](WizardContext &c) -> QWidget * { return new TFinishedWizard(c); });
    return t;
}

QWidget *createMigratePage(const QString &className, WizardContext &context) { return migratePages().create(className, context); }

// --- welcome

TWelcomeForm::TWelcomeForm(WizardContext &)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lines({QStringLiteral("This program will move your existing Kelvaro database and"),
                             QStringLiteral("suplemental files/directories into the new Kelvaro 5.0 location"),
                             QStringLiteral("from a previous Kelvaro 4.1 installation."), QString(),
                             QStringLiteral("When this process is completed, your old installation will no"),
                             QStringLiteral("longer function and all clients and utilities will have to be re-"), QStringLiteral("installed."),
                             QString(), QStringLiteral("Before running this procedure, make sure that ALL users are"),
                             QStringLiteral("currently out of Kelvaro.  If you are running the KvScheduler"),
                             QStringLiteral("program, then also exit it."), QString(),
                             QStringLiteral("If you do not wish to run this procedure now, then please"),
                             QStringLiteral("select the cancel button below.")},
                            this));
    layout->addStretch();
}

void TWelcomeForm::SetWizardManager(IWizardManager *manager)
{
    m_manager = manager;
    m_manager->SetBanner(false, QString(), QString());
    m_manager->SetNextEnabled(true);
    // Turns Back into Cancel. The host has left the button disabled, as the stack is empty on this
    // page, so it must be enabled explicitly.
    m_manager->SetPrevType(4);
    m_manager->SetPrevEnabled(true);
}

void TWelcomeForm::NextPageEvent() { m_manager->NavigateToPage(QStringLiteral("TAnalyzeForm"), true); }

// The flag stays true, but this page is shown with an empty stack, so the host navigates nowhere
// after the window was closed.
void TWelcomeForm::PrevPageEvent(bool &)
{
    if (QWidget *host = window())
        host->close();
}

// --- analysis

TAnalyzeForm::TAnalyzeForm(WizardContext &context) : m_context(context)
{
    status = new QLabel(this);
    progress = new QProgressBar(this);
    // The bar counts to 6, though the steps set only 1, 2 and, after the links were counted, 6.
    progress->setMaximum(6);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(status);
    layout->addWidget(progress);
    layout->addStretch();
}

void TAnalyzeForm::SetWizardManager(IWizardManager *manager)
{
    m_manager = manager;
    m_manager->SetBanner(true, QStringLiteral("Analyzing Installation"), QStringLiteral("Please wait while your system is inspected."));
    m_manager->SetNextEnabled(false);
    m_manager->SetPrevType(4);
    // Set before the timer starts, so that a click on Cancel is already refused while the analysis
    // is waiting to begin.
    m_working = true;
    // The work starts from the event loop, after NavigateToPage has returned, so the page can be
    // drawn first. The timer is bound to the page and doesn't fire once the page is gone.
    QTimer::singleShot(m_context.stepDelay, this, &TAnalyzeForm::analyze);
}

void TAnalyzeForm::PrevPageEvent(bool &popPageStack)
{
    if (m_working)
        popPageStack = false; // no leaving while the analysis runs
}

void TAnalyzeForm::analyze()
{
    // Common exit for a failed step: it lets the page be left again and turns Cancel into Back.
    // Next stays disabled, and as the steps run in a fixed order, none of the later ones is tried.
    auto failed = [this](const QString &message) {
        m_working = false;
        m_context.prompter->error(kTitle, message);
        m_manager->SetPrevType(1);
        m_manager->SetPrevEnabled(true);
    };
    status->setText(QStringLiteral("Obtaining registry information"));
    // Lets the new status text be painted before the step blocks the thread. User input is held
    // back, so no click is handled between the steps.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (auto read = m_context.data->readRegistry(); !read)
        return failed(read.error());
    progress->setValue(1);
    status->setText(QStringLiteral("Loading Configuration Paths"));
    if (auto loaded = m_context.data->loadConfigurationPaths(); !loaded)
        return failed(loaded.error());
    progress->setValue(2);
    status->setText(QStringLiteral("Analyzing Inquiry Links"));
    if (auto counted = m_context.data->countOldLinks(); !counted)
        return failed(counted.error());
    progress->setValue(6);
    m_context.data->closeAnalysis();
    m_working = false;
    m_manager->SetPrevType(1);
    m_manager->SetNextEnabled(true);
    // The analysis isn't pushed, and the stack still holds only the welcome page, so Back on the
    // options page returns there instead of running the analysis again.
    m_manager->NavigateToPage(QStringLiteral("TSelectOptions"), false);
}

// --- options

TSelectOptions::TSelectOptions(WizardContext &context) : m_context(context)
{
    cbDatabase = new QCheckBox(QStringLiteral("Move Kelvaro Database (Access Version Only)"), this);
    cbLinks = new QCheckBox(QStringLiteral("Move Kelvaro Links"), this);
    cbEmail = new QCheckBox(QStringLiteral("Move E-Mail Boxes"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lines({QStringLiteral("Moving the database will copy the Kelvaro4.mdb to Kelvaro5.mdb in the new Kelvaro5"),
                             QStringLiteral("server directory then rename the old Kelvaro4.mdb to insure that no clients will function"),
                             QStringLiteral("against this old data.")},
                            this));
    layout->addWidget(cbDatabase);
    layout->addWidget(lines({QStringLiteral("Moving the Kelvaro links will walk thru every inquiry link in the database, and if any are"),
                             QStringLiteral("linked in a directory belonging to the Kelvaro4 install, then they will be copied to the "),
                             QStringLiteral("new Kelvaro5 location and the database will be updated.")},
                            this));
    layout->addWidget(cbLinks);
    layout->addWidget(lines({QStringLiteral("Moving the Kelvaro E-Mail boxes will not only make the changes in the database, but"),
                             QStringLiteral("will also copy any existing E-Mail messsages in the old boxes to the new location.")},
                            this));
    layout->addWidget(cbEmail);
    layout->addStretch();
    // Each box is enabled and ticked exactly when the analysis found that its part can be moved,
    // so everything possible is selected at first.
    const TData &data = *m_context.data;
    cbDatabase->setEnabled(data.databaseMovable());
    cbDatabase->setChecked(data.databaseMovable());
    cbLinks->setEnabled(data.linksMovable());
    cbLinks->setChecked(data.linksMovable());
    cbEmail->setEnabled(data.emailMovable());
    cbEmail->setChecked(data.emailMovable());
    // Connected only after the ticks were set, because update() uses m_manager, which has no value
    // before SetWizardManager.
    for (QCheckBox *box : {cbDatabase, cbLinks, cbEmail})
        connect(box, &QCheckBox::toggled, this, &TSelectOptions::update);
}

void TSelectOptions::SetWizardManager(IWizardManager *manager)
{
    m_manager = manager;
    m_manager->SetBanner(true, QStringLiteral("Migration Options"), QStringLiteral("Select the migration options to use."));
    // With nothing to move, the wizard goes straight to the finish page. The tick of the e-mail
    // box serves as its enabled state here, since the constructor has just set both from the same
    // value. The return matters: the buttons now belong to the finish page, and update() would
    // change them.
    if (!cbDatabase->isEnabled() && !cbLinks->isEnabled() && !cbEmail->isChecked()) {
        m_manager->NavigateToPage(QStringLiteral("TFinishedWizard"), false);
        return;
    }
    update();
}

// Sets the Next button and hides QWidget's update(), so a call to update() in this class doesn't
// request a repaint.
void TSelectOptions::update()
{
    // The database must move when it can.
    m_manager->SetNextEnabled(!cbDatabase->isEnabled() || cbDatabase->isChecked());
}

void TSelectOptions::NextPageEvent()
{
    int options = 0;
    if (cbDatabase->isChecked())
        options |= int(MoveOption::Database);
    if (cbLinks->isChecked())
        options |= int(MoveOption::Links);
    if (cbEmail->isChecked())
        options |= int(MoveOption::Email);
    // Stored before navigating, as goOn() of the move pages reads it to find the next move.
    m_context.options = options;
    // Only the first selected move is opened here, in the order database, links, e-mail. The
    // options page is pushed, so Back on a failed move page returns to it.
    if (options & int(MoveOption::Database))
        m_manager->NavigateToPage(QStringLiteral("TMoveDatabase"), true);
    else if (options & int(MoveOption::Links))
        m_manager->NavigateToPage(QStringLiteral("TMoveLinks"), true);
    else if (options & int(MoveOption::Email))
        m_manager->NavigateToPage(QStringLiteral("TMoveEmail"), true);
}

// --- move pages

TMovePage::TMovePage(WizardContext &context) : m_context(context)
{
    status = new QLabel(this);
    progress = new QProgressBar(this);
    progress->hide();
}

void TMovePage::SetWizardManager(IWizardManager *manager)
{
    m_manager = manager;
    // Both buttons are off while a move runs, so the page can't be left through them halfway; only
    // fail() enables Back again.
    m_manager->SetNextEnabled(false);
    m_manager->SetPrevEnabled(false);
    // run() is put off to the event loop, so the page is on screen before the work blocks the
    // thread. Derived pages supply run() and finish it with goOn() or fail().
    QTimer::singleShot(m_context.stepDelay, this, [this] { run(); });
}

// The indicator may be null, for a page without lamps such as TMoveLinks; the message then appears
// in the status line and the prompt only.
void TMovePage::fail(TIndicator *indicator, const QString &message)
{
    if (indicator)
        indicator->setState(TIndicator::Failed);
    status->setText(message);
    m_context.prompter->error(kTitle, message);
    // Nothing more runs here; Back returns to the options (what is done stays
    // done, and a second try stops at the first target that exists).
    m_manager->SetPrevEnabled(true);
}

// Makes the lamp just set visible before a blocking step starts. The optional sleep of stepPause
// milliseconds comes after the painting, so the lamp can be seen during it.
void TMovePage::pause()
{
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (m_context.stepPause > 0)
        QThread::msleep(m_context.stepPause);
}

void TMovePage::goOn(int after)
{
    const int options = m_context.options;
    QString next = QStringLiteral("TFinishedWizard");
    // The comparison relies on the option values rising in the order database, links, e-mail.
    // After the database move with only Database and Email selected, the Links bit is missing, so
    // TMoveEmail is next; after Email neither test holds and the finish page remains.
    if (after < int(MoveOption::Links) && (options & int(MoveOption::Links)))
        next = QStringLiteral("TMoveLinks");
    else if (after < int(MoveOption::Email) && (options & int(MoveOption::Email)))
        next = QStringLiteral("TMoveEmail");
    // Not pushed, so a finished move never becomes a target of Back.
    m_manager->NavigateToPage(next, false);
}

TMoveDatabase::TMoveDatabase(WizardContext &context) : TMovePage(context)
{
    // The lamps are matched to the steps in run() by position, so both lists must keep the same
    // order and length.
    indicators << new TIndicator(QStringLiteral("Copying KELVARO4.MDB to KELVARO5.MDB"), this)
               << new TIndicator(QStringLiteral("Rename KELVARO4.MDB to ") + m_context.data->renamedDatabaseName(), this)
               << new TIndicator(QStringLiteral("Update database connection strings to point to new database."), this);
    auto *layout = new QVBoxLayout(this);
    for (TIndicator *i : indicators)
        layout->addWidget(i);
    layout->addWidget(status);
    layout->addStretch();
}

void TMoveDatabase::run()
{
    m_manager->SetBanner(true, QStringLiteral("Moving Kelvaro Database"), QStringLiteral("Please wait while the database is moved to the new location."));
    // The order matters: the copy needs the old file under its old name, and the connection
    // strings change only once the new database is in place. The first failure ends the loop, and
    // the steps already done aren't undone.
    const std::function<Result<void>()> steps[] = {[this] { return m_context.data->copyDatabase(); },
                                                   [this] { return m_context.data->renameOldDatabase(); },
                                                   [this] { return m_context.data->updateConnectionStrings(); }};
    for (int i = 0; i < 3; ++i) {
        indicators[i]->setState(TIndicator::Working);
        pause();
        if (auto done = steps[i](); !done)
            return fail(indicators[i], done.error());
        indicators[i]->setState(TIndicator::Done);
    }
    goOn(int(MoveOption::Database));
}

TMoveLinks::TMoveLinks(WizardContext &context) : TMovePage(context)
{
    // The base class creates the bar hidden; this page is the one that reports its progress with
    // it.
    progress->show();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(status);
    layout->addWidget(progress);
    layout->addStretch();
}

void TMoveLinks::run()
{
    m_manager->SetBanner(true, QStringLiteral("Moving Inquiry Links"), QStringLiteral("Please wait while the inquiry links are moved to the new location."));
    // The callback reports each link from inside the move. Events are processed there so the bar
    // keeps moving, but user input stays excluded.
    auto moved = m_context.data->moveLinks([this](qint64 id, int done, int total) {
        // The maximum goes first, because QProgressBar ignores a value outside its current range.
        progress->setMaximum(total);
        progress->setValue(done);
        status->setText(QStringLiteral("Processing Link %1").arg(id));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    if (!moved)
        return fail(nullptr, moved.error());
    goOn(int(MoveOption::Links));
}

TMoveEmail::TMoveEmail(WizardContext &context) : TMovePage(context)
{
    // The position of each lamp is the number converted to Folder in this class, so this order
    // must match that enum.
    indicators << new TIndicator(QStringLiteral("Processing INBOX "), this) << new TIndicator(QStringLiteral("Processing OUTBOX"), this)
               << new TIndicator(QStringLiteral("Processing SENTBOX"), this) << new TIndicator(QStringLiteral("Processing DELETED"), this)
               << new TIndicator(QStringLiteral("Processing LINKED"), this);
    auto *layout = new QVBoxLayout(this);
    for (TIndicator *i : indicators)
        layout->addWidget(i);
    layout->addWidget(status);
    layout->addStretch();
}

void TMoveEmail::SetWizardManager(IWizardManager *manager)
{
    // Folders that don't lie under the old installation are marked before the base class starts
    // the timer, as run() handles only the lamps still in Waiting.
    for (int i = 0; i < 5; ++i)
        if (!m_context.data->folderUnderOld(Folder(i)))
            indicators[i]->setState(TIndicator::Skipped);
    TMovePage::SetWizardManager(manager);
}

void TMoveEmail::run()
{
    m_manager->SetBanner(true, QStringLiteral("Moving E-Mail Boxes"), QStringLiteral("Please wait while your E-Mail is migrated"));
    for (int i = 0; i < 5; ++i) {
        if (indicators[i]->state() != TIndicator::Waiting)
            continue;
        indicators[i]->setState(TIndicator::Working);
        pause();
        // A failure stops at this folder and leaves the later lamps in Waiting. Another try starts
        // with a new page, so its lamps are worked out afresh.
        if (auto moved = m_context.data->moveFolder(Folder(i)); !moved)
            return fail(indicators[i], moved.error());
        indicators[i]->setState(TIndicator::Done);
    }
    // The last lamp stays visible for half a second before the next page comes; with a stepDelay
    // of 0 the wizard goes on at the next pass of the event loop.
    QTimer::singleShot(m_context.stepDelay > 0 ? 500 : 0, this, [this] { goOn(int(MoveOption::Email)); });
}

// --- finish

TFinishedWizard::TFinishedWizard(WizardContext &context) : m_context(context)
{
    auto *title = new QLabel(QStringLiteral("Upgrade Complete"), this);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    title->setFont(big);
    cbRemove = new QCheckBox(QStringLiteral("Remove from Kelvaro Tools Menu"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(lines({QStringLiteral("The moving of your previous installation is now complete."), QString(),
                             QStringLiteral("To insure that all clients can properly access the new system, you"),
                             QStringLiteral("will need to run the Client Install from the Kelvaro 4.0 server "),
                             QStringLiteral("directory on each client."), QString(),
                             QStringLiteral("Any previous versions can also be uninstalled at this time as they "),
                             QStringLiteral("will no longer function properly.")},
                            this));
    layout->addWidget(cbRemove);
    layout->addStretch();
}

// The tick takes effect when the page is destroyed, however the window was closed. The checkbox is
// still alive here, since child widgets go later, in QWidget's destructor, but the data and the
// prompter must outlive the page.
TFinishedWizard::~TFinishedWizard()
{
    if (cbRemove->isChecked())
        if (auto marked = m_context.data->markMoved(m_context.computer, m_context.user); !marked)
            m_context.prompter->error(kTitle, marked.error());
}

void TFinishedWizard::SetWizardManager(IWizardManager *manager)
{
    manager->SetBanner(false, QString(), QString());
    // There is no way back once the moves are done; the remaining button becomes "Finish" and
    // closes the window.
    manager->SetPrevEnabled(false);
    manager->SetNextType(2);
    manager->SetNextEnabled(true);
}

void TFinishedWizard::NextPageEvent()
{
    if (QWidget *host = window())
        host->close();
}

} // namespace kv::migrate
