/*
 * Builds the wizard's pages and carries values between their widgets and the settings held by
 * TQualifyEditors. The frame manager creates a page through registerWizardFrames' factories and
 * then drives it with FrameNotifyEvent: activation fills the widgets, deactivation writes them
 * back. The filter grid writes while the user edits, and the theme page applies a theme as soon as
 * it is selected. The pages share a Context, through which they show messages, start programs and
 * ask the main window to refresh, restart or save.
 */
#include "wizardframes.h"

#include <statusconfig/ftptest.h>
#include <statusconfig/overview.h>
#include <statusconfig/qualifyeditors.h>

#include <core/productversion.h>
#include <itemviews/roledelegate.h>
#include <launcher/launcher.h>
#include <pageswidgets/loginfields.h>
#include <prompter/prompter.h>
#include <status/settings/statussettings.h>
#include <status/settings/statustheme.h>
#include <xml/xmlparser.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QStringListModel>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::status {

TWizardFrame::TWizardFrame(int page, Context context, QWidget *parent) : QWidget(parent), m_context(context), m_page(page) {}

// The editors are passed along with the page number, so the answer follows the current settings
// and should be asked for anew, not kept.
int TWizardFrame::GetNextIndex() { return wizardNextIndex(m_page, editors()); }
int TWizardFrame::GetPrevIndex() { return wizardPrevIndex(m_page, editors()); }

// Other events are ignored here. A new frame is activated before it hears fnCreating, so
// activate() cannot rely on work done for that event; a page that needs fnCreating overrides this
// method.
void TWizardFrame::FrameNotifyEvent(tFrameNotifyType eventType)
{
    if (eventType == tFrameNotifyType::fnActivating)
        activate();
    else if (eventType == tFrameNotifyType::fnDeactivating)
        deactivate();
}

// Login page.
TLoginFrame::TLoginFrame(Context context, QWidget *parent) : TWizardFrame(LoginPage, context, parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral(" Administrative Login "), this);
    auto *groupLayout = new QVBoxLayout(group);
    // The edits work on m_login, which is why ResetEdits can empty them by clearing that object.
    auto *fields = new pages::LoginFields(m_login, {QStringLiteral("User Id:"), QStringLiteral("Password:")}, group);
    groupLayout->addWidget(fields);
    m_user = fields->userEdit();
    m_user->setObjectName(QStringLiteral("userid"));
    m_password = fields->passwordEdit();
    m_password->setObjectName(QStringLiteral("password"));
    layout->addStretch();
    layout->addWidget(group);
    layout->addWidget(new QLabel(QStringLiteral("Version ") + product::version(), this));
    layout->addStretch();
}

QString TLoginFrame::GetUserId() const { return m_user->text(); }
QString TLoginFrame::GetPassword() const { return m_password->text(); }

// Returns the user id edit so that the caller can hand it to SetActiveControl and the next attempt
// starts there.
QLineEdit *TLoginFrame::ResetEdits()
{
    m_login.clear();
    return m_user;
}

// Filter pages.
TFilterFrame::TFilterFrame(int page, FilterPageModel::Kind kind, Context context, QWidget *parent)
    : TWizardFrame(page, context, parent), m_model(*context.editors, kind), m_kind(kind)
{
    // One class serves both filter pages. The kind picks the texts and the model's columns, and
    // only the inquiry page gets the closed-days box; elsewhere a null m_closedDays means the
    // contact page.
    const bool contacts = kind == FilterPageModel::Kind::Contacts;
    auto *layout = new QVBoxLayout(this);
    m_all = new QRadioButton(contacts ? QStringLiteral("Generate status for all contacts.")
                                      : QStringLiteral("Generate status for all eligible inquries."), this);
    m_fields = new QRadioButton(contacts ? QStringLiteral("Use contact field values to determine if status should be generated.")
                                         : QStringLiteral("Use inquiry field values to determine if status should be generated."), this);
    layout->addWidget(m_all);
    layout->addWidget(m_fields);
    m_rows = new FilterRowsModel(m_model, contacts, this);
    m_table = new FilterGrid(this);
    m_table->setModel(m_rows);
    // One width in pixels for each column. The loop reads ColumnCount entries, so a new column
    // needs a width here too.
    const int widths[] = {29, 17, 125, 90, 122, 17, 58};
    for (int c = 0; c < filterroles::ColumnCount; ++c)
        m_table->setColumnWidth(c, widths[c]);
    // Hiding a column belongs to the view, so the model only announces whether the and/or column
    // is wanted.
    connect(m_rows, &FilterRowsModel::andOrVisibleChanged, this,
            [this](bool visible) { m_table->setColumnHidden(filterroles::AndOr, !visible); });
    layout->addWidget(m_table);
    if (!contacts) {
        auto *line = new QHBoxLayout;
        line->addWidget(new QLabel(QStringLiteral("Include open inquiries and inquiries which have been closed within"), this));
        m_closedDays = new QComboBox(this);
        m_closedDays->setObjectName(QStringLiteral("closeddays"));
        m_closedDays->setEditable(true);
        for (const char *d : {"0", "2", "5", "7", "10", "15", "20", "25", "30", "45", "60", "90", "120"})
            m_closedDays->addItem(QString::fromLatin1(d));
        // The box is editable, so values outside the list can be typed, up to 999. Texts such as
        // "abc" or "-1" also fit, which is why setClosedDays still checks them.
        m_closedDays->lineEdit()->setMaxLength(3);
        line->addWidget(m_closedDays);
        line->addWidget(new QLabel(QStringLiteral("days."), this));
        line->addStretch();
        layout->addLayout(line);
    }
    // Choosing one button unchecks the other, so one click calls radioClick twice. It only reads
    // the present state, so the repeat gives the same result.
    connect(m_all, &QRadioButton::toggled, this, [this] { radioClick(); });
    connect(m_fields, &QRadioButton::toggled, this, [this] { radioClick(); });
}

void TFilterFrame::activate()
{
    // Holds radioClick back while the buttons are being set, or a half-finished pair could be
    // written to the model as the user's choice.
    m_loading = true;
    m_model.load();
    // Any mode other than Simple checks the first button.
    m_all->setChecked(m_model.mode() != FilterPageModel::Mode::Simple);
    m_fields->setChecked(m_model.mode() == FilterPageModel::Mode::Simple);
    m_rows->reload();
    if (m_closedDays)
        m_closedDays->setCurrentText(m_model.closedDaysText());
    m_loading = false;
    // The toggles above were ignored, so the grid's enabled state is set here once.
    radioClick();
}

void TFilterFrame::radioClick()
{
    if (m_loading)
        return;
    // With the first button chosen the rows stay visible but cannot be edited.
    m_table->setEnabled(m_fields->isChecked());
    m_model.setMode(m_fields->isChecked() ? FilterPageModel::Mode::Simple : FilterPageModel::Mode::All);
}

// Stores the closed days as well as checking them. An empty text or "30" passes; "x" is refused
// with a message and the page stays. The contact page has no such box and can always be left.
bool TFilterFrame::canLeave()
{
    if (!m_closedDays)
        return true;
    if (auto r = m_model.setClosedDays(m_closedDays->currentText()); !r) {
        if (m_context.prompter)
            m_context.prompter->error(QStringLiteral("Qualify Inquiry Records"), r.error());
        return false;
    }
    return true;
}

// Deactivation cannot be stopped, so a refused closed-days text is dropped here without a message;
// canLeave is the place that reports it.
void TFilterFrame::deactivate()
{
    // The grid's edits are in the document already.
    if (m_closedDays)
        (void)m_model.setClosedDays(m_closedDays->currentText());
    // leave() removes rows from the model behind the grid, so the grid must be reloaded to match.
    // The page may stay in view afterwards, for example when the user cancels the closing.
    m_model.leave();
    m_rows->reload();
}

// Theme page.
TSelectThemeFrame::TSelectThemeFrame(Context context, QWidget *parent) : TWizardFrame(SelectThemePage, context, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please select a theme to be used for all pages below."), this));
    auto *row = new QHBoxLayout;
    m_themes = new QListView(this);
    m_themes->setObjectName(QStringLiteral("themes"));
    m_themes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Holds only the names shown. The file of a theme is in m_files at the same row, so the two
    // must keep the same order and length.
    m_themeNames = new QStringListModel(m_themes);
    m_themes->setModel(m_themeNames);
    row->addWidget(m_themes);
    auto *previewGroup = new QGroupBox(QStringLiteral("Preview"), this);
    auto *pl = new QVBoxLayout(previewGroup);
    m_preview = new QLabel(previewGroup);
    m_preview->setMinimumSize(200, 150);
    m_preview->setAlignment(Qt::AlignCenter);
    pl->addWidget(m_preview);
    row->addWidget(previewGroup);
    layout->addLayout(row);
    auto *descriptionGroup = new QGroupBox(QStringLiteral("Description"), this);
    auto *dl = new QVBoxLayout(descriptionGroup);
    m_description = new QPlainTextEdit(descriptionGroup);
    m_description->setReadOnly(true);
    dl->addWidget(m_description);
    layout->addWidget(descriptionGroup);
    // Connected after setModel, because setting a model gives the view a new selection model and a
    // connection to the earlier one would hear nothing.
    connect(m_themes->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { lbThemesClick(); });
}

// Replaces the base handling altogether, so activation and deactivation do nothing on this page.
// Nothing needs writing on leaving, since lbThemesClick has already applied the selection.
void TSelectThemeFrame::FrameNotifyEvent(tFrameNotifyType eventType)
{
    if (eventType != tFrameNotifyType::fnCreating)
        return;
    // The list is built once per program run.
    m_loading = true;
    const QString folder = findInFolder(editors().rootDir(), themesFolderName());
    const QString current = editors().GetTemplateName();
    QStringList shown;
    int chosen = -1;
    for (const QString &name : themeNames(editors().rootDir())) {
        auto theme = readTheme(editors().rootDir(), name);
        // Each name adds one entry to both lists, even if the theme cannot be read; such a theme
        // is listed under its plain name. This keeps row numbers valid for both.
        m_files << QDir(folder).filePath(name + QStringLiteral(".xml"));
        shown << (theme ? theme->displayName : name);
        // The entry was just added, so its row is the size less one: a match on the third theme
        // finds size 3 and gives row 2.
        if (name.compare(current, Qt::CaseInsensitive) == 0)
            chosen = int(shown.size()) - 1;
    }
    m_themeNames->setStringList(shown);
    if (chosen >= 0)
        m_themes->setCurrentIndex(m_themeNames->index(chosen));
    // Selecting the stored theme above moved the current row, but lbThemesClick ignored it while
    // loading.
    m_loading = false;
    // With no stored match, selecting row 0 fires the row signal, which applies the first theme.
    // Otherwise no signal is due, so the handler is called directly to fill the description and
    // preview; for an empty list it returns at once.
    if (currentTheme() < 0 && m_themeNames->rowCount() > 0)
        m_themes->setCurrentIndex(m_themeNames->index(0));
    else
        lbThemesClick();
}

int TSelectThemeFrame::currentTheme() const
{
    const QModelIndex current = m_themes->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TSelectThemeFrame::lbThemesClick()
{
    const int row = currentTheme();
    // The row check also covers a cleared selection, for which currentTheme gives -1.
    if (m_loading || row < 0 || row >= m_files.size())
        return;
    const QFileInfo file(m_files.at(row));
    // For "classic.xml" the theme name is "classic" and the picture looked for beside it is
    // "classic.jpg".
    const QString name = file.fileName().section(QLatin1Char('.'), 0, 0);
    // After an error the description and preview are still updated, so they match the selected
    // row.
    if (auto r = editors().SetTemplate(name); !r && m_context.prompter)
        m_context.prompter->error(QStringLiteral("Select Theme"), r.error());
    auto theme = readTheme(editors().rootDir(), name);
    m_description->setPlainText(theme ? theme->description : QStringLiteral("(description unavailable)"));
    QString picture = file.absolutePath() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral(".jpg");
    // A theme without its own picture shows the shared one from the same folder.
    if (!QFileInfo::exists(picture))
        picture = findInFolder(file.absolutePath(), QStringLiteral("previewna.jpg"));
    // Scaled to fit inside 200 by 150 without distortion: a 400 by 200 picture becomes 200 by 100.
    m_preview->setPixmap(QPixmap(picture).scaled(200, 150, Qt::KeepAspectRatio));
    // The theme decides which Goto entries are offered, so the window has to look again.
    if (m_context.manager)
        m_context.manager->UpdateWizardControls();
}

// Index page.
TIndexTypesFrame::TIndexTypesFrame(Context context, QWidget *parent) : TWizardFrame(IndexTypesPage, context, parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("The publishing system will generate a separate page for each inquiry which matches the "
                                            "previous criteria.  You may optionally also generate any or all of the following summary "
                                            "lookup pages:"), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    m_email = new QCheckBox(QStringLiteral("Generate an email lookup page, and a summary of inquiries which match the same email address."), this);
    m_phone = new QCheckBox(QStringLiteral("Generate a phone number lookup page, and a summary of inquiries which contain the same phone number."), this);
    layout->addWidget(m_email);
    layout->addWidget(m_phone);
    auto *more = new QLabel(QStringLiteral("You can specify an additional message below that will be displayed below the edit fields for "
                                           "the appropriate search method."), this);
    more->setWordWrap(true);
    layout->addWidget(more);
    // One editor serves all three tabs; the texts not on display wait in m_texts.
    m_help = new QPlainTextEdit(this);
    layout->addWidget(m_help);
    m_tabs = new QTabBar(this);
    // The order of the tabs is the index into m_texts: 0 inquiry, 1 email, 2 phone.
    m_tabs->addTab(QStringLiteral("Inquiry Search Help"));
    m_tabs->addTab(QStringLiteral("Email Search Help"));
    m_tabs->addTab(QStringLiteral("Phone Search Help"));
    layout->addWidget(m_tabs);
    // Connected after the tabs are added, because adding the first one already changes the current
    // tab and would run tabChanged on an unfilled page.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int t) { tabChanged(t); });
    connect(m_email, &QCheckBox::toggled, this, [this] { checkClick(); });
    connect(m_phone, &QCheckBox::toggled, this, [this] { checkClick(); });
}

void TIndexTypesFrame::activate()
{
    const IndexOptions o = loadIndexOptions(editors());
    // The check boxes are set before the texts are loaded. Their signals can hide a tab and so
    // switch tabs, which stores the editor's old text in m_texts; the assignments below then
    // overwrite it.
    m_email->setChecked(o.email);
    m_phone->setChecked(o.phone);
    m_texts[0] = o.inquiryHelp;
    m_texts[1] = o.emailHelp;
    m_texts[2] = o.phoneHelp;
    // currentIndex() is -1 when no tab is current; the first text is used then.
    m_lastTab = std::max(0, m_tabs->currentIndex());
    m_help->setPlainText(m_texts[m_lastTab]);
    // A check box that kept its value sent no signal, so the tabs are brought into line here.
    checkClick();
}

void TIndexTypesFrame::tabChanged(int tab)
{
    if (tab < 0)
        return;
    // m_lastTab still names the tab being left, so the editor's text must be stored before it
    // changes. Going from tab 0 to tab 2 puts the text in m_texts[0] and then shows m_texts[2].
    m_texts[m_lastTab] = m_help->toPlainText();
    m_lastTab = tab;
    m_help->setPlainText(m_texts[tab]);
}

void TIndexTypesFrame::checkClick()
{
    // Hidden tabs keep their index, so the match with m_texts holds. Unchecking a lookup leaves
    // its help text in m_texts, and it is saved with the rest.
    m_tabs->setTabVisible(1, m_email->isChecked());
    m_tabs->setTabVisible(2, m_phone->isChecked());
}

void TIndexTypesFrame::deactivate()
{
    // The text of the current tab has so far been only in the editor.
    m_texts[m_lastTab] = m_help->toPlainText();
    IndexOptions o;
    o.email = m_email->isChecked();
    o.phone = m_phone->isChecked();
    // Line breaks are kept as CR LF, as the pages carry them.
    auto crlf = [](QString t) { return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n")); };
    // Every break is first reduced to LF and then widened, so "a\r\nb\nc" gets CR LF in both
    // places. Widening alone would turn an existing CR LF into CR CR LF.
    o.inquiryHelp = crlf(m_texts[0]);
    o.emailHelp = crlf(m_texts[1]);
    o.phoneHelp = crlf(m_texts[2]);
    saveIndexOptions(editors(), o);
}

// Field page.
TSelectDataFieldsFrame::TSelectDataFieldsFrame(Context context, QWidget *parent) : TWizardFrame(SelectDataFieldsPage, context, parent)
{
    auto *layout = new QHBoxLayout(this);
    auto *left = new QGroupBox(QStringLiteral("Available Fields"), this);
    auto *ll = new QVBoxLayout(left);
    m_available = new QListView(left);
    m_available->setObjectName(QStringLiteral("lbAvailable"));
    m_available->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Both lists show models owned by m_chooser, so the buttons change only the chooser and the
    // views follow.
    m_available->setModel(m_chooser.available());
    ll->addWidget(m_available);
    auto *buttons = new QVBoxLayout;
    auto *right = new QGroupBox(QStringLiteral("Fields To Display"), this);
    auto *rl = new QVBoxLayout(right);
    m_display = new QListView(right);
    m_display->setObjectName(QStringLiteral("lbDisplay"));
    m_display->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_display->setModel(m_chooser.display());
    rl->addWidget(m_display);
    auto *up = new QPushButton(QStringLiteral("Up"), right);
    auto *down = new QPushButton(QStringLiteral("Down"), right);
    rl->addWidget(up);
    rl->addWidget(down);
    auto *moveRightButton = new QPushButton(QStringLiteral("Move Right"), this);
    auto *moveLeftButton = new QPushButton(QStringLiteral("Move Left"), this);
    auto *allRight = new QPushButton(QStringLiteral("Move All Right"), this);
    auto *allLeft = new QPushButton(QStringLiteral("Move All Left"), this);
    buttons->addStretch();
    for (QPushButton *b : {moveRightButton, moveLeftButton, allRight, allLeft})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addWidget(left);
    layout->addLayout(buttons);
    layout->addWidget(right);
    connect(moveRightButton, &QPushButton::clicked, this, [this] { moveRight(); });
    connect(moveLeftButton, &QPushButton::clicked, this, [this] { moveLeft(); });
    // A double click makes its row current before the signal arrives, so moveRight and moveLeft
    // can read the row from the view.
    connect(m_available, &QListView::doubleClicked, this, [this] { moveRight(); });
    connect(m_display, &QListView::doubleClicked, this, [this] { moveLeft(); });
    // Moving everything needs a yes from the user, so without a prompter to ask, nothing moves.
    // The same holds for the button below.
    connect(allRight, &QPushButton::clicked, this, [this] {
        if (m_context.prompter
            && m_context.prompter->confirm(QStringLiteral("Fields"), QStringLiteral("Are you sure you wish to move all \r\nof the available fields?")))
            m_chooser.moveAllRight();
    });
    connect(allLeft, &QPushButton::clicked, this, [this] {
        if (m_context.prompter
            && m_context.prompter->confirm(QStringLiteral("Fields"), QStringLiteral("Are you sure you wish to remove all \r\nof the available fields?")))
            m_chooser.moveAllLeft();
    });
    connect(up, &QPushButton::clicked, this, [this] { moveInDisplay(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveInDisplay(1); });
}

void TSelectDataFieldsFrame::moveInDisplay(int delta)
{
    const QModelIndex current = m_display->currentIndex();
    // Passes -1 when nothing is selected. A result of 0 or more is the field's new row.
    const int to = m_chooser.moveInDisplay(current.isValid() ? current.row() : -1, delta);
    // The selection follows the field, so pressing Up again moves the same field further.
    if (to >= 0)
        m_display->setCurrentIndex(m_chooser.display()->index(to));
}

void TSelectDataFieldsFrame::moveRight()
{
    const QModelIndex current = m_available->currentIndex();
    if (current.isValid())
        m_chooser.moveRight(current.row());
}

void TSelectDataFieldsFrame::moveLeft()
{
    const QModelIndex current = m_display->currentIndex();
    if (current.isValid())
        m_chooser.moveLeft(current.row());
}

void TSelectDataFieldsFrame::activate()
{
    // Filled from the settings on each visit, which replaces what the chooser held from the last
    // one.
    m_chooser.load(loadDetailFields(editors()));
}

void TSelectDataFieldsFrame::deactivate()
{
    // Only the displayed names are stored, in their order on screen; the available side is worked
    // out again on loading.
    saveDetailFields(editors(), m_chooser.displayed());
}

// Theme-field page.
TTemplateFieldsFrame::TTemplateFieldsFrame(Context context, QWidget *parent) : TWizardFrame(TemplateFieldsPage, context, parent)
{
    auto *layout = new QVBoxLayout(this);
    m_editor = new QTableView(this);
    m_editor->setObjectName(QStringLiteral("grdFields"));
    // This model gets the editors themselves, so the page has no values of its own to carry back.
    m_fields = new TemplateFieldsModel(editors(), m_editor);
    m_editor->setModel(m_fields);
    m_editor->setColumnWidth(0, 246);
    m_editor->setColumnWidth(1, 243);
    m_editor->verticalHeader()->setVisible(false);
    layout->addWidget(m_editor);
}

void TTemplateFieldsFrame::activate()
{
    // Loaded on each visit, since another theme with other fields may have been selected in the
    // meantime.
    m_fields->load();
    if (m_context.manager)
        m_context.manager->SetActiveControl(m_editor);
}

// Publish location page.
TPublishLocationFrame::TPublishLocationFrame(Context context, QWidget *parent) : TWizardFrame(PublishLocationPage, context, parent)
{
    auto *layout = new QVBoxLayout(this);
    m_folderChoice = new QRadioButton(QStringLiteral("Publish to local directory / folder only."), this);
    m_ftpChoice = new QRadioButton(QStringLiteral("Publish via FTP to an existing web server."), this);
    m_folderPanel = new QWidget(this);
    auto *ff = new QFormLayout(m_folderPanel);
    m_folder = new QLineEdit(m_folderPanel);
    ff->addRow(QStringLiteral("Directory / Folder:"), m_folder);
    m_ftpPanel = new QWidget(this);
    auto *fp = new QFormLayout(m_ftpPanel);
    m_server = new QLineEdit(m_ftpPanel);
    m_user = new QLineEdit(m_ftpPanel);
    m_password = new QLineEdit(m_ftpPanel);
    m_password->setEchoMode(QLineEdit::Password);
    m_directory = new QLineEdit(m_ftpPanel);
    m_http = new QLineEdit(m_ftpPanel);
    fp->addRow(QStringLiteral("FTP Server:"), m_server);
    fp->addRow(QStringLiteral("User Name:"), m_user);
    fp->addRow(QStringLiteral("Password:"), m_password);
    fp->addRow(QStringLiteral("Publish Directory:"), m_directory);
    fp->addRow(QStringLiteral("HTTP Location:"), m_http);
    auto *test = new QPushButton(QStringLiteral("Test FTP Settings"), m_ftpPanel);
    fp->addRow(QString(), test);
    layout->addWidget(m_folderChoice);
    layout->addWidget(m_folderPanel);
    layout->addWidget(m_ftpChoice);
    layout->addWidget(m_ftpPanel);
    layout->addStretch();
    // One connection is enough for two buttons that exclude each other: whichever is clicked, the
    // folder button changes too, and by the time its signal arrives both states are settled.
    connect(m_folderChoice, &QRadioButton::toggled, this, [this] { radioClick(); });
    connect(test, &QPushButton::clicked, this, [this] {
        QStringList lines;
        // The result is not needed here, because the collected lines are shown either way.
        runFtpTest(&lines);
        if (m_context.prompter)
            m_context.prompter->information(QStringLiteral("Testing FTP Settings"), lines.join(QStringLiteral("\r\n")));
    });
}

void TPublishLocationFrame::radioClick()
{
    m_folderPanel->setEnabled(m_folderChoice->isChecked());
    m_ftpPanel->setEnabled(m_ftpChoice->isChecked());
}

void TPublishLocationFrame::activate()
{
    const TXMLElement *l = editors().PublishLocation();
    // "ftp" in any letter case selects FTP; any other mode text means the folder.
    const bool ftp = attribute(l, QStringLiteral("mode")).compare(QLatin1String("FTP"), Qt::CaseInsensitive) == 0;
    m_ftpChoice->setChecked(ftp);
    m_folderChoice->setChecked(!ftp);
    m_folder->setText(attribute(l, QStringLiteral("folder")));
    m_server->setText(attribute(l, QStringLiteral("ftpserver")));
    m_user->setText(attribute(l, QStringLiteral("ftpuser")));
    // The password is stored in protected form. If it cannot be revealed, the field is left empty
    // and the page still opens.
    m_password->setText(editors().reveal(attribute(l, QStringLiteral("ftppassword"))).valueOr(QString()));
    m_directory->setText(attribute(l, QStringLiteral("ftpdirectory")));
    m_http->setText(attribute(l, QStringLiteral("httplocation")));
    // Needed because the folder button may have kept its state and sent no signal.
    radioClick();
}

void TPublishLocationFrame::deactivate()
{
    // This is a reference into the settings document, so each SetValue changes it directly.
    TXMLAttributes &a = editors().PublishLocation()->Attributes();
    a.SetValue(QStringLiteral("mode"), m_ftpChoice->isChecked() ? QStringLiteral("FTP") : QStringLiteral("Folder"));
    // The values of both ways are stored whichever is chosen, so switching between them loses
    // nothing.
    a.SetValue(QStringLiteral("folder"), m_folder->text());
    a.SetValue(QStringLiteral("ftpserver"), m_server->text());
    a.SetValue(QStringLiteral("ftpuser"), m_user->text());
    // If protecting fails, an empty text is stored in place of the plain password.
    a.SetValue(QStringLiteral("ftppassword"), editors().protect(m_password->text()).valueOr(QString()));
    a.SetValue(QStringLiteral("ftpdirectory"), m_directory->text());
    a.SetValue(QStringLiteral("httplocation"), m_http->text());
}

// Tests what is typed in the fields now, so the settings can be tried before they are stored.
// lines may be null when only the result is wanted.
bool TPublishLocationFrame::runFtpTest(QStringList *lines)
{
    TFtpTest test;
    test.HostName = m_server->text();
    test.Username = m_user->text();
    test.Password = m_password->text();
    test.FtpDirectory = m_directory->text();
    test.HttpDirectory = m_http->text();
    test.PutToDebugLog(QStringLiteral("//"), QStringLiteral("Testing FTP Connection"));
    const bool ok = test.ExecuteTest();
    if (lines)
        *lines = test.lines();
    return ok;
}

// Overview page.
TOverviewFrame::TOverviewFrame(Context context, QWidget *parent) : TWizardFrame(OverviewPage, context, parent)
{
    auto *layout = new QVBoxLayout(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("lbOverview"));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lines = new OverviewLinesModel(m_list);
    m_list->setModel(m_lines);
    // Lines whose IsHeading role is set are drawn bold.
    m_list->setItemDelegate(new models::RoleDelegate({.boldRole = int(OverviewRole::IsHeading)}, m_list));
    layout->addWidget(m_list);
    auto *buttons = new QHBoxLayout;
    auto *restart = new QPushButton(QStringLiteral("Restart Wizard"), this);
    auto *execute = new QPushButton(QStringLiteral("Execute Now"), this);
    execute->setObjectName(QStringLiteral("executenow"));
    // The doubled ampersand shows as a single one; on its own it would mark a shortcut key.
    auto *save = new QPushButton(QStringLiteral("Save && Close"), this);
    save->setObjectName(QStringLiteral("saveandclose"));
    auto *report = new QPushButton(QStringLiteral("Display Report"), this);
    for (QPushButton *b : {restart, execute, save, report})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(restart, &QPushButton::clicked, this, [this] { m_context.manager->RestartWizard(); });
    connect(save, &QPushButton::clicked, this, [this] { m_context.manager->SaveAndExit(); });
    connect(execute, &QPushButton::clicked, this, [this] { executeNow(); });
    connect(report, &QPushButton::clicked, this, [this] { displayReport(); });
}

void TOverviewFrame::activate()
{
    // Reaching this page is enough to mark the wizard as completed in the document, though the
    // file changes only on a save.
    editors().settings().RootElement()->Attributes().SetValue(QStringLiteral("completedwizard"), QStringLiteral("true"));
    const QFontMetrics metrics(m_list->font());
    // The lower bound keeps the lines usable while the list is still narrow: a viewport of 150
    // gives 200 - 22 = 178 pixels, one of 400 gives 378.
    const int width = std::max(200, m_list->viewport()->width()) - 22;
    // The lambda tells overviewLines whether a text fits that width in the list's font, so the
    // line-making code needs no widgets.
    m_lines->setLines(overviewLines(editors(), [&](const QString &t) { return metrics.horizontalAdvance(t) <= width; }));
}

void TOverviewFrame::executeNow()
{
    // The settings are saved before the publisher starts, and a failed save stops here so that it
    // does not run on older ones.
    if (auto r = editors().SaveSettings(); !r) {
        if (m_context.prompter)
            m_context.prompter->error(QStringLiteral("Execute Now"), r.error());
        return;
    }
    // Without a launcher only the save takes place.
    if (m_context.launcher) {
        const QString program = QDir(m_context.programDir).filePath(statusGenProgramName());
        auto started = m_context.launcher->startProgram(program, {QStringLiteral("/gui")}, m_context.programDir);
        // A missing program is told in words, not as the system's error.
        if (!started && m_context.prompter)
            m_context.prompter->error(QStringLiteral("Execute Now"),
                                      QFileInfo(program).isFile()
                                          ? started.error()
                                          : QStringLiteral("Unable to locate the status publisher %1.\r\nIt is installed beside "
                                                           "this program, in the server folder's Status folder.")
                                                .arg(QDir::toNativeSeparators(program)));
    }
}

void TOverviewFrame::displayReport()
{
    // The name is appended directly, so rootDir() has to end with a separator.
    const QString report = editors().rootDir() + QStringLiteral("StatusGenReport.pdf");
    if (QFileInfo::exists(report)) {
        // An existing report is opened without checking the outcome; the message below is only for
        // a report that does not exist yet.
        if (m_context.launcher)
            (void)m_context.launcher->openDocument(report);
        return;
    }
    if (m_context.prompter)
        m_context.prompter->information(QStringLiteral("Display Report"),
                                        QStringLiteral("A report file does not exist and will be created upon \r\nsuccessfull publishing.  Press "
                                                       "the \"Execute Now\" \r\nbutton to publish now."));
}

// The names must equal "T" plus what wizardFrameClass gives for the page, or SetFrameAsClass
// reports the class as not found. The factories run later, when a page is first shown, so they
// capture the context by value; the caller passes a temporary that is gone by then.
void registerWizardFrames(TFrameManager &frames, const TWizardFrame::Context &c)
{
    frames.RegisterFrameClass(QStringLiteral("TLoginFrame"), [c](QWidget *p) { return new TLoginFrame(c, p); });
    // Both filter pages are built from TFilterFrame but under separate names, so the manager keeps
    // a frame with its own model for each.
    frames.RegisterFrameClass(QStringLiteral("TQualifyContactRecordsFrame"),
                              [c](QWidget *p) { return new TFilterFrame(ContactFilterPage, FilterPageModel::Kind::Contacts, c, p); });
    frames.RegisterFrameClass(QStringLiteral("TQualifyInquiryRecordsFrame"),
                              [c](QWidget *p) { return new TFilterFrame(InquiryFilterPage, FilterPageModel::Kind::Inquiries, c, p); });
    frames.RegisterFrameClass(QStringLiteral("TSelectThemeFrame"), [c](QWidget *p) { return new TSelectThemeFrame(c, p); });
    frames.RegisterFrameClass(QStringLiteral("TIndexTypesFrame"), [c](QWidget *p) { return new TIndexTypesFrame(c, p); });
    frames.RegisterFrameClass(QStringLiteral("TSelectDataFieldsFrame"), [c](QWidget *p) { return new TSelectDataFieldsFrame(c, p); });
    frames.RegisterFrameClass(QStringLiteral("TTemplateFieldsFrame"), [c](QWidget *p) { return new TTemplateFieldsFrame(c, p); });
    frames.RegisterFrameClass(QStringLiteral("TPublishLocationFrame"), [c](QWidget *p) { return new TPublishLocationFrame(c, p); });
    frames.RegisterFrameClass(QStringLiteral("TOverviewFrame"), [c](QWidget *p) { return new TOverviewFrame(c, p); });
}

} // namespace kv::status
