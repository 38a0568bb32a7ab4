/*
 * Runs the import as four stacked pages, with Next and Back acting according to the page in view.
 * Leaving the welcome page loads the archive into the importer, the confirmation page edits the
 * importer's items through the list model, and showing the progress page starts the installation
 * by a timer. goOn() records the page it leaves and showPage() sets the new page with its captions
 * and button states. Automatic mode skips the confirmation and closes the window after the
 * installation instead of showing the results.
 */
#include "importform.h"

#include "archivetexts.h"

#include <itemviews/roledelegate.h>
#include <pageswidgets/pagebuttonswidgets.h>
#include <prompter/prompter.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kv::reportarchive {

namespace {

// "\r\n" is replaced before the lone "\r"; the other order would turn each pair into two line
// breaks.
QLabel *wrapped(const QString &text, QWidget *parent)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    auto *label = new QLabel(shown, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

TfrmReportImport::TfrmReportImport(ReportImporter &importer, prompt::Prompter &prompter, QWidget *parent)
    : QWidget(parent), m_importer(importer), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TfrmReportImport"));
    setWindowTitle(texts::importCaption());
    // The pages must be added in the order of the Page enum, because its values serve as indexes
    // into this stack.
    m_pages = new QStackedWidget(this);

    auto *welcome = new QWidget(m_pages);
    auto *title = wrapped(texts::welcomeTitle(), welcome);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    title->setFont(big);
    m_file = new QLineEdit(welcome);
    auto *browse = new QToolButton(welcome);
    browse->setText(QStringLiteral("..."));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("KVZ Filename:"), welcome));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    auto *welcomeLayout = new QVBoxLayout(welcome);
    welcomeLayout->addWidget(title);
    welcomeLayout->addWidget(wrapped(texts::welcomeText(), welcome));
    welcomeLayout->addLayout(fileRow);
    welcomeLayout->addStretch();
    m_pages->addWidget(welcome);

    auto *confirm = new QWidget(m_pages);
    m_list = new QListView(confirm);
    m_list->setObjectName(QStringLiteral("lvReports"));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Check marks go directly into the importer's items, so install() needs no list of chosen rows
    // from the window.
    m_listModel = new ImportListModel(m_importer, m_list);
    m_list->setModel(m_listModel);
    m_list->setItemDelegate(new models::RoleDelegate({.boldRole = int(ImportListRole::IsHeading)}, m_list));
    m_replace = new QCheckBox(texts::replaceOption(), confirm);
    auto *confirmLayout = new QVBoxLayout(confirm);
    confirmLayout->addWidget(wrapped(texts::confirmText(), confirm));
    confirmLayout->addWidget(m_list, 1);
    confirmLayout->addWidget(m_replace);
    m_pages->addWidget(confirm);

    auto *progress = new QWidget(m_pages);
    m_processing = new QLabel(progress);
    m_progress = new QProgressBar(progress);
    auto *progressLayout = new QVBoxLayout(progress);
    progressLayout->addWidget(wrapped(texts::progressText(), progress));
    progressLayout->addWidget(m_processing);
    progressLayout->addWidget(m_progress);
    progressLayout->addStretch();
    m_pages->addWidget(progress);

    auto *finished = new QWidget(m_pages);
    m_results = new QListView(finished);
    m_results->setObjectName(QStringLiteral("lvResults"));
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_resultModel = new QStringListModel(m_results);
    m_results->setModel(m_resultModel);
    auto *finishedLayout = new QVBoxLayout(finished);
    finishedLayout->addWidget(wrapped(texts::complete(), finished));
    finishedLayout->addWidget(m_results, 1);
    m_pages->addWidget(finished);

    m_buttons.next.isDefault = true;
    m_next = new QPushButton(QStringLiteral("Next"), this);
    m_next->setDefault(true);
    m_back = new QPushButton(QStringLiteral("Cancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);

    connect(m_next, &QPushButton::clicked, this, &TfrmReportImport::btnNextClick);
    connect(m_back, &QPushButton::clicked, this, &TfrmReportImport::btnBackClick);
    connect(browse, &QToolButton::clicked, this, &TfrmReportImport::btnBrowseClick);
    // The signal also fires when the program sets the text. The page test keeps such a change from
    // enabling Next on another page, such as the progress page, where it must stay disabled.
    connect(m_file, &QLineEdit::textChanged, this, [this] {
        if (page() != Welcome)
            return;
        m_buttons.next.enabled = !m_file->text().isEmpty();
        pages::applyButton(m_next, m_buttons.next);
    });
    // Has to come after the widgets are built, since showPage() reads the file edit and updates
    // both buttons.
    showPage(Welcome);
}

int TfrmReportImport::page() const { return m_pages->currentIndex(); }

// The order must match the Page enum: goOn() looks up a name by page index, and btnBackClick()
// turns a name back into an index.
QStringList TfrmReportImport::pageNames()
{
    return {QStringLiteral("Welcome"), QStringLiteral("Confirm"), QStringLiteral("Progress"), QStringLiteral("Finished")};
}

void TfrmReportImport::goOn(Page page)
{
    // The page is recorded before showPage() changes the current index. The parameter hides the
    // method of the same name, hence the this->.
    m_history.push(pageNames().value(this->page()));
    showPage(page);
}

void TfrmReportImport::showPage(Page page)
{
    m_pages->setCurrentIndex(page);
    m_buttons.next.caption = page == Finished ? QStringLiteral("Finish") : QStringLiteral("Next");
    m_buttons.back.caption = page == Welcome ? QStringLiteral("Cancel") : QStringLiteral("Back");
    m_buttons.back.visible = page != Finished;
    switch (page) {
    case Welcome:
        m_buttons.next.enabled = !m_file->text().isEmpty();
        m_buttons.back.enabled = true;
        break;
    case Confirm:
        m_buttons.next.enabled = true;
        m_buttons.back.enabled = true;
        break;
    case Progress:
        m_buttons.next.enabled = false;
        m_buttons.back.enabled = false;
        // The installation starts from the event loop and not inside this call, so the page and
        // its disabled buttons are set up first. With this window as the context, the timer does
        // nothing once the window is destroyed.
        QTimer::singleShot(m_before, this, &TfrmReportImport::install);
        break;
    case Finished:
        // Back is hidden on this page, so its enabled state is left alone.
        m_buttons.next.enabled = true;
        break;
    }
    pages::applyButtons(m_next, m_back, m_buttons);
}

void TfrmReportImport::applySwitches(const ImportSwitches &switches)
{
    // Must be set before loadArchive(), which chooses the next page by it.
    m_automatic = switches.automatic;
    m_replace->setChecked(switches.replace);
    m_file->setText(switches.archive);
    // An empty name or one that is no existing file leaves the welcome page open, with the name in
    // the edit, even in automatic mode.
    if (!switches.archive.isEmpty() && QFileInfo(switches.archive).isFile())
        loadArchive();
}

void TfrmReportImport::btnBrowseClick()
{
    // The dialog starts in the folder of the name entered so far; a relative name is resolved
    // against the current directory.
    const QString folder = m_file->text().isEmpty() ? QString() : QFileInfo(m_file->text()).absolutePath();
    if (auto path = m_prompter.openFileName(texts::importTitle(), folder, texts::importFilter()))
        m_file->setText(*path);
}

void TfrmReportImport::btnNextClick()
{
    switch (page()) {
    case Welcome:
        loadArchive();
        break;
    case Confirm:
        goOn(Progress);
        break;
    case Finished:
        close();
        break;
    // Next is disabled during the installation, and a direct call of this slot does nothing then.
    default:
        break;
    }
}

// The name taken from the history is turned into its index, so "Welcome" gives 0. An unknown name
// gives -1, which std::max raises to 0, the welcome page. showPage() is called instead of goOn(),
// so that going back records nothing.
void TfrmReportImport::btnBackClick()
{
    // Only the confirmation goes back; the pages after it cannot be left.
    if (page() == Welcome)
        close();
    else if (page() == Confirm)
        showPage(Page(std::max(0, int(pageNames().indexOf(m_history.pop())))));
}

void TfrmReportImport::loadArchive()
{
    // A failed load stays on the current page, where the name can be corrected and tried again.
    if (auto loaded = m_importer.load(m_file->text()); !loaded) {
        m_prompter.error(texts::importTitle(), loaded.error());
        return;
    }
    m_listModel->reload();
    goOn(m_automatic ? Progress : Confirm);
}

void TfrmReportImport::install()
{
    // The box is read only here, so changes made to it on the confirmation page need no handler.
    m_importer.replace = m_replace->isChecked();
    m_resultModel->setStringList({});
    auto result = m_importer.install([this](const QString &text, int done, int total) {
        m_processing->setText(text);
        m_progress->setMaximum(total);
        m_progress->setValue(done);
        // The installation runs in the window's own thread, so pending events must be handled here
        // for the label and the bar to be repainted. User input is excluded to keep clicks and
        // keys from acting on the window halfway through.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    if (!result) {
        // Both buttons are disabled on the progress page, so after an error the window closes
        // instead of staying there.
        m_prompter.error(texts::importTitle(), result.error());
        close();
        return;
    }
    m_resultModel->setStringList(*result);
    // The pause keeps the end of the progress in view before the page changes or the window
    // closes.
    QTimer::singleShot(m_after, this, [this] {
        if (m_automatic)
            close();
        else
            goOn(Finished);
    });
}

} // namespace kv::reportarchive
