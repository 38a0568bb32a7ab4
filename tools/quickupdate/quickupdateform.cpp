/*
 * Drives the quick update as a wizard of stacked pages that run in one direction. Next on the
 * welcome page starts a timer that runs the inspection, and its outcome either ends the wizard,
 * shows a final page or starts a second timer that runs the installation. Both jobs run inside a
 * slot on the GUI thread, and their callbacks move the bars and let pending events through. A
 * click on Cancel can therefore arrive in the middle of a job, so each slot tests m_cancelled
 * before it touches the pages again.
 */
#include "quickupdateform.h"

#include "downloader.h"
#include "quickupdate.h"

#include <launcher/launcher.h>
#include <prompter/prompter.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace kv::quickupdate {

namespace {

// Adds a page with a bold heading to the stack. The object name is the page's identity for
// showPage and currentPage, so it must be unique within the stack. Callers cast the page's layout
// back to QVBoxLayout, so the layout type here must not change alone.
QWidget *page(QStackedWidget *stack, const QString &name, const QString &title)
{
    auto *w = new QWidget(stack);
    w->setObjectName(name);
    auto *layout = new QVBoxLayout(w);
    auto *heading = new QLabel(title, w);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 3);
    heading->setFont(font);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    stack->addWidget(w);
    return w;
}

} // namespace

// Builds all pages up front. The update, downloader, prompter and launcher are held by reference
// and must outlive the dialog. Pages are found by name, so the order in which they are added
// carries no meaning.
TForm1::TForm1(QuickUpdate &update, Downloader &downloader, prompt::Prompter &prompter, launch::Launcher &launcher,
               Pages pages, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_update(update), m_downloader(downloader),
      m_prompter(prompter), m_launcher(launcher), m_links(std::move(pages))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quenlix Kelvaro 5.0 - Quick Update"));
    auto *outer = new QHBoxLayout(this);
    auto *side = new QLabel(this);
    side->setObjectName(QStringLiteral("imgWizardSide"));
    side->setFixedWidth(150);
    side->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1f4e79, stop:1 #5b9bd5);"
                                       "color: white; font-weight: bold; padding: 8px;"));
    side->setText(QStringLiteral("Quenlix\nKelvaro"));
    side->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    outer->addWidget(side);
    auto *right = new QVBoxLayout;
    outer->addLayout(right, 1);
    m_pages = new QStackedWidget(this);
    right->addWidget(m_pages, 1);

    QWidget *welcome = page(m_pages, QStringLiteral("tsWelcome"), QStringLiteral("Welcome to the Quenlix Kelvaro Quick Update Wizard"));
    auto *welcomeText = new QLabel(QStringLiteral("This wizard fetches the latest files from the update server and brings "
                                                  "your server directory up to date. Every file replaced is backed up first.\n\n"
                                                  "Click Next to continue."),
                                   welcome);
    welcomeText->setWordWrap(true);
    welcome->layout()->addWidget(welcomeText);
    // QLayout has no addStretch, hence the cast to the type that page() creates.
    static_cast<QVBoxLayout *>(welcome->layout())->addStretch();

    QWidget *getControl = page(m_pages, QStringLiteral("tsGetControl"), QStringLiteral("Inspecting available updates"));
    m_inspectProgress = new QProgressBar(getControl);
    // The upper end matches the 9 inspection steps that fetchAndInspect reports.
    m_inspectProgress->setRange(0, 9);
    m_inspectProgress->setValue(0);
    getControl->layout()->addWidget(m_inspectProgress);
    static_cast<QVBoxLayout *>(getControl->layout())->addStretch();

    QWidget *confirm = page(m_pages, QStringLiteral("tsConfirmUpdate"), QStringLiteral("Updating your server directory"));
    m_status = new QLabel(confirm);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_file = new QLabel(confirm);
    m_file->setObjectName(QStringLiteral("lblFile"));
    m_fileProgress = new QProgressBar(confirm);
    m_totalProgress = new QProgressBar(confirm);
    for (QWidget *w : {static_cast<QWidget *>(m_status), static_cast<QWidget *>(m_file), static_cast<QWidget *>(m_fileProgress),
                       static_cast<QWidget *>(m_totalProgress)})
        confirm->layout()->addWidget(w);
    static_cast<QVBoxLayout *>(confirm->layout())->addStretch();

    QWidget *none = page(m_pages, QStringLiteral("tsNoUpdateNeeded"), QStringLiteral("No update is needed."));
    m_noUpdate = new QTextBrowser(none);
    m_noUpdate->setPlainText(QStringLiteral("No update is needed.  Your server directory already contains the latest version."));
    none->layout()->addWidget(m_noUpdate);

    QWidget *complete = page(m_pages, QStringLiteral("tsUpdateComplete"), QStringLiteral("Update complete"));
    auto *completeText = new QLabel(
        QStringLiteral("Your server directory was updated with the latest version of the following files:"), complete);
    completeText->setWordWrap(true);
    complete->layout()->addWidget(completeText);
    m_summary = new QTextBrowser(complete);
    m_summary->setObjectName(QStringLiteral("wbSummary"));
    complete->layout()->addWidget(m_summary);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_next = new QPushButton(QStringLiteral("&Next"), this);
    m_next->setObjectName(QStringLiteral("btnNext"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(m_next);
    buttons->addWidget(m_cancel);
    right->addLayout(buttons);
    connect(m_next, &QPushButton::clicked, this, &TForm1::btnNextClick);
    connect(m_cancel, &QPushButton::clicked, this, &TForm1::btnCancelClick);

    setFixedSize(560, 380);
    showPage(QStringLiteral("tsWelcome"));
    m_next->setDefault(true);
    m_next->setFocus();
}

TForm1::~TForm1() = default;

QString TForm1::currentPage() const { return m_pages->currentWidget()->objectName(); }

// A name that no page carries leaves the current page showing.
void TForm1::showPage(const QString &name)
{
    for (int i = 0; i < m_pages->count(); ++i)
        if (m_pages->widget(i)->objectName() == name)
            m_pages->setCurrentIndex(i);
}

// Acts on the welcome page only, so a further call cannot start a second inspection. The work
// begins from a timer, which lets the event loop show the new page before the long call occupies
// this thread.
void TForm1::btnNextClick()
{
    if (currentPage() != QLatin1String("tsWelcome"))
        return;
    showPage(QStringLiteral("tsGetControl"));
    m_next->hide();
    QTimer::singleShot(m_delay, this, &TForm1::tsGetControlShow);
}

// Only the label changes: the button still runs btnCancelClick, so Finish also closes the window
// and removes the downloaded files.
void TForm1::finishButtons()
{
    m_next->hide();
    m_cancel->setText(QStringLiteral("Finish"));
    m_cancel->setDefault(true);
}

void TForm1::tsGetControlShow()
{
    // The call returns only when the inspection is over. processEvents in the callback repaints
    // the bar and delivers clicks, so btnCancelClick or closeEvent may already have run by the
    // time the outcome is here.
    const auto outcome = m_update.fetchAndInspect([this](int step) {
        m_inspectProgress->setValue(step);
        QApplication::processEvents();
    });
    // After a cancel the window has been closed, so the outcome is dropped without a message or a
    // page change.
    if (m_cancelled)
        return;
    switch (outcome) {
    // The warning names the support page, while the browser is sent to the download page. A
    // failure to open it is ignored, since the user has already read where to go.
    case QuickUpdate::ListOutcome::Expired:
        m_prompter.message(prompt::Kind::Warning, quickUpdateCaption(),
                           QStringLiteral("This quick update program has expired and is no longer current.  \r\n"
                                          "Please download the latest version from the Orvanel \r\n"
                                          "support page.\r\n\r\n") +
                               m_links.supportPage.toString());
        (void)m_launcher.openUrl(m_links.downloadPage);
        close();
        return;
    case QuickUpdate::ListOutcome::Failed:
        // The user reads why and ends the wizard with Cancel.
        m_prompter.error(quickUpdateCaption(), m_update.error());
        return;
    case QuickUpdate::ListOutcome::NoUpdateNeeded:
        showPage(QStringLiteral("tsNoUpdateNeeded"));
        finishButtons();
        return;
    case QuickUpdate::ListOutcome::Planned:
        showPage(QStringLiteral("tsConfirmUpdate"));
        QTimer::singleShot(m_delay, this, &TForm1::tsConfirmUpdateShow);
        return;
    }
}

// Installs the planned files and then shows the summary. With 3 files planned, the first callback
// has index 0: the label reads "Updating 1 of 3" and the total bar stands at 0, because it counts
// files finished before the current one.
void TForm1::tsConfirmUpdateShow()
{
    const int count = int(m_update.planned().size());
    m_totalProgress->setRange(0, count);
    auto done = m_update.update(
        [this, count](int index, const QString &target) {
            m_status->setText(QStringLiteral("Updating %1 of %2").arg(index + 1).arg(count));
            m_file->setText(QStringLiteral("Downloading ") + QFileInfo(target).fileName());
            m_totalProgress->setValue(index);
            QApplication::processEvents();
        },
        [this](qint64 received, qint64 total) {
            // An unknown total gives the range 0 to 0, which Qt draws as a busy indicator instead
            // of a percentage.
            m_fileProgress->setRange(0, total > 0 ? int(total) : 0);
            m_fileProgress->setValue(int(received));
        });
    if (m_cancelled)
        return;
    // The page stays as it is after an error. Next is already hidden, so the button left to the
    // user is Cancel.
    if (!done) {
        m_prompter.error(quickUpdateCaption(), done.error());
        return;
    }
    // The callback's last index is one below the count, so the bar is filled here.
    m_totalProgress->setValue(count);
    m_summary->setHtml(m_update.summaryPage(palette().color(QPalette::Button).name()));
    showPage(QStringLiteral("tsUpdateComplete"));
    finishButtons();
}

// Stops a running download and sets the flag first, so that the slot waiting for the download
// finds it set when control returns there.
void TForm1::btnCancelClick()
{
    m_downloader.cancel();
    m_cancelled = true;
    close();
}

// Repeats the cancel steps because the window can also be closed by its title bar or by the expiry
// branch, without btnCancelClick. The download is cancelled before cleanUp removes the files it
// may be writing.
void TForm1::closeEvent(QCloseEvent *event)
{
    m_downloader.cancel();
    m_cancelled = true;
    m_update.cleanUp();
    QDialog::closeEvent(event);
}

} // namespace kv::quickupdate
