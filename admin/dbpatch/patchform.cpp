/*
 * Builds the stacked pages of the window once and then redraws them from the controller. Buttons
 * and the two start slots call the controller or close the window; changed() leads back into
 * refresh(), which copies page, marks, progress and patch list into the widgets. The work runs on
 * the GUI thread, so refresh() also has to pump the event loop. An error arrives through failed()
 * and is shown in a message window.
 */
#include "patchform.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <prompter/widgetprompter.h>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kv::dbpatch {

namespace {

// The controller's texts break lines with a lone "\r"; a label needs "\n" for that.
QString shown(QString text) { return text.replace(QLatin1Char('\r'), QLatin1Char('\n')); }

// Wraps content and up to two buttons into one page. The layouts make the new widget the parent of
// both, and the page itself has no parent until the caller adds it to the stack. The content takes
// the spare height, and the stretch pushes the buttons to the right.
QWidget *page(QWidget *content, QPushButton *a = nullptr, QPushButton *b = nullptr)
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->addWidget(content, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    if (a)
        buttons->addWidget(a);
    if (b)
        buttons->addWidget(b);
    v->addLayout(buttons);
    return w;
}

// Marks in the lists are the user's to see, not to change.
void setMark(QListWidgetItem *item, bool done)
{
    // Without Qt::ItemIsUserCheckable the box is drawn, since a check state is set, but does not
    // react to clicks.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(done ? Qt::Checked : Qt::Unchecked);
}

} // namespace

TForm1::TForm1(PatchController &controller, QWidget *parent) : QWidget(parent), m_controller(controller)
{
    setWindowTitle(QStringLiteral("Database Update"));
    // Pages must be added in the order of PatchController::Page, because refresh() uses the enum
    // value as stack index: Patching is 2, so it is the third page added.
    m_pages = new QStackedWidget;

    m_welcome = new QLabel(shown(PatchController::welcomeText()));
    m_welcome->setWordWrap(true);
    auto *execute = new QPushButton(QStringLiteral("Execute"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    connect(execute, &QPushButton::clicked, this, &TForm1::btnExecuteClick);
    connect(cancel, &QPushButton::clicked, this, &TForm1::btnCancelClick);
    m_pages->addWidget(page(m_welcome, execute, cancel));

    auto *examining = new QWidget;
    auto *ev = new QVBoxLayout(examining);
    m_examiningHeader = new QLabel(PatchController::examiningText());
    m_progress = new QProgressBar;
    m_steps = new QListWidget;
    // Giving the list as parent appends the item, so row i belongs to step mark i.
    for (const QString &caption : DatabasePatcher::stepCaptions())
        setMark(new QListWidgetItem(caption, m_steps), false);
    ev->addWidget(m_examiningHeader);
    ev->addWidget(m_progress);
    ev->addWidget(m_steps, 1);
    m_pages->addWidget(page(examining));

    auto *patching = new QWidget;
    auto *pv = new QVBoxLayout(patching);
    m_patchHeader = new QLabel(PatchController::patchingText());
    m_patchList = new QListWidget;
    pv->addWidget(m_patchHeader);
    pv->addWidget(m_patchList, 1);
    m_finish = new QPushButton(QStringLiteral("Finish"));
    connect(m_finish, &QPushButton::clicked, this, &TForm1::btnFinishClick);
    m_pages->addWidget(page(patching, m_finish));

    m_pages->addWidget(page(new QLabel(PatchController::generatingText())));

    m_notNeeded = new QLabel(shown(PatchController::notNeededText()));
    auto *finish2 = new QPushButton(QStringLiteral("Finish"));
    connect(finish2, &QPushButton::clicked, this, &TForm1::btnFinishClick);
    m_pages->addWidget(page(m_notNeeded, finish2));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    connect(&m_controller, &PatchController::changed, this, &TForm1::refresh);
    connect(&m_controller, &PatchController::closeRequested, this, &QWidget::close);
    connect(&m_controller, &PatchController::failed, this, [this](const QString &message) {
        prompt::WidgetPrompter(this).error(windowTitle(), shown(message));
    });
    // Takes over the state the controller already has; Finish, for example, is disabled until
    // finishEnabled() says otherwise.
    refresh();
}

// Called directly from changed(), in the middle of the controller's work. The event pumping at the
// end leaves out user input, so a click cannot start a second run inside the first.
void TForm1::refresh()
{
    m_pages->setCurrentIndex(int(m_controller.page()));
    const QList<bool> &steps = m_controller.stepMarks();
    for (int i = 0; i < m_steps->count() && i < steps.size(); ++i)
        setMark(m_steps->item(i), steps[i]);
    // A range of 0 to 0 would turn the bar into Qt's busy indicator; the minimum of 1 keeps it
    // empty until a total is known.
    m_progress->setMaximum(qMax(1, m_controller.progressMaximum()));
    m_progress->setValue(m_controller.progress());
    const QStringList &lines = m_controller.patchLines();
    // Items are rebuilt only when the count differs, so the many refreshes of a run do not clear
    // the list each time.
    if (m_patchList->count() != lines.size()) {
        m_patchList->clear();
        for (const QString &line : lines)
            setMark(new QListWidgetItem(line, m_patchList), false);
    }
    const QList<bool> &marks = m_controller.patchMarks();
    for (int i = 0; i < m_patchList->count() && i < marks.size(); ++i)
        setMark(m_patchList->item(i), marks[i]);
    // The current line is -1 until the first statement starts.
    if (m_controller.currentLine() >= 0 && m_controller.currentLine() < m_patchList->count())
        m_patchList->setCurrentRow(m_controller.currentLine());
    if (m_controller.page() == PatchController::Page::Patching)
        m_patchHeader->setText(m_controller.header());
    m_finish->setEnabled(m_controller.finishEnabled());
    // The run is synchronous: let the window repaint between steps.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The result can be dropped, because failed() has already shown the error.
void TForm1::btnExecuteClick() { (void)m_controller.examineAndPatch(); }
void TForm1::btnCancelClick() { close(); }
void TForm1::btnFinishClick() { close(); }
void TForm1::wmAutoRun() { (void)m_controller.examineAndPatch(); }
void TForm1::wmGenerate() { (void)m_controller.generate(); }

} // namespace kv::dbpatch
