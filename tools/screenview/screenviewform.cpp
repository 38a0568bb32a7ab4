/*
 * Builds the viewer window and keeps its widgets in step with a ScreenViewer. A file action calls
 * the viewer and hands the result to run(), which reports a failure and then redraws through
 * showState(). Switching between the normal and the fitted view changes the visible page alone,
 * since showState() fills both pages each time. Actions are looked up by object name, so the names
 * given in the constructor are part of how the window works.
 */
#include "screenviewform.h"

#include "captioneditdlg.h"

#include <prompter/prompter.h>
#include <registry/registry.h>

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace kv::screenview {

namespace {

// The picture scaled into the page, keeping its proportions, never enlarged.
class FitView : public QWidget {
public:
    explicit FitView(QWidget *parent) : QWidget(parent) {}
    // Nothing is drawn here: update() queues a repaint, and paintEvent() uses the stored image
    // both then and after each resize.
    void setPicture(const QImage &image)
    {
        m_image = image;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_image.isNull())
            return;
        QPainter painter(this);
        // Shrinks just when a side is too long. On an 800x600 page a 400x300 picture keeps its
        // size and lands at (200, 150); a 1600x900 one is scaled to 800x450 and lands at (0, 75).
        const bool fits = m_image.width() <= width() && m_image.height() <= height();
        const QSize size = fits ? m_image.size() : m_image.size().scaled(this->size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

} // namespace

// The viewer gets the same prompter as the window, so its questions and the window's error
// messages take the same route. The capture file isn't opened here but in FormShow().
TForm1::TForm1(const QString &path, prompt::Prompter &prompter, QWidget *parent)
    : QMainWindow(parent), m_prompter(prompter), m_viewer(std::make_unique<ScreenViewer>(path, prompter))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(viewerCaption());
    auto *bar = addToolBar(QStringLiteral("Tools"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->setMovable(false);
    // Makes one text button, wired to a slot. The object name must match the string that
    // showState() passes to action().
    const auto add = [&](const QString &name, const QString &text, void (TForm1::*slot)()) {
        auto *a = bar->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStringLiteral("SaveAs1"), QStringLiteral("Save As"), &TForm1::SaveAs1Click);
    add(QStringLiteral("First1"), QStringLiteral("First"), &TForm1::First1Click);
    add(QStringLiteral("Previous1"), QStringLiteral("Previous"), &TForm1::Previous1Click);
    add(QStringLiteral("Next1"), QStringLiteral("Next"), &TForm1::Next1Click);
    add(QStringLiteral("Last1"), QStringLiteral("Last"), &TForm1::Last1Click);
    // View is a tool button with a menu rather than a plain action; InstantPopup opens the menu on
    // a single press.
    m_view = new QToolButton(bar);
    m_view->setObjectName(QStringLiteral("View1"));
    m_view->setText(QStringLiteral("View"));
    m_view->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_view);
    auto *normal = menu->addAction(QStringLiteral("Normal"));
    normal->setObjectName(QStringLiteral("Normal1"));
    connect(normal, &QAction::triggered, this, &TForm1::Normal1Click);
    auto *fit = menu->addAction(QStringLiteral("Fit to Screen"));
    fit->setObjectName(QStringLiteral("FitToScreen1"));
    connect(fit, &QAction::triggered, this, &TForm1::FitToScreen1Click);
    m_view->setMenu(menu);
    bar->addWidget(m_view);
    add(QStringLiteral("Edit1"), QStringLiteral("Edit"), &TForm1::Edit1Click);
    add(QStringLiteral("Delete1"), QStringLiteral("Delete"), &TForm1::Delete1Click);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    // Page order matters: the scroll area is page 0 and the FitView page 1. fitToScreen(), the two
    // view slots and the cast in showState() depend on these indexes.
    m_pages = new QStackedWidget(splitter);
    m_scroll = new QScrollArea(m_pages);
    m_normal = new QLabel(m_scroll);
    m_normal->setObjectName(QStringLiteral("imgNormal"));
    m_normal->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_scroll->setWidget(m_normal);
    m_scroll->setWidgetResizable(false);
    m_pages->addWidget(m_scroll);
    auto *fitView = new FitView(m_pages);
    fitView->setObjectName(QStringLiteral("imgFit"));
    m_pages->addWidget(fitView);
    m_comment = new QPlainTextEdit(splitter);
    m_comment->setObjectName(QStringLiteral("memComment"));
    m_comment->setReadOnly(true);
    splitter->addWidget(m_pages);
    splitter->addWidget(m_comment);
    // Extra height goes to the picture pages; the comment pane keeps its own when the window
    // grows.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({460, 100});
    setCentralWidget(splitter);
    resize(800, 600);

    // The default asker runs the modal dialog. setCaptionAsker() can replace it, so Edit1Click()
    // goes through this member and doesn't create the dialog itself.
    m_askCaption = [this](const QString &current) -> std::optional<QString> {
        TCaptionEditDlg dialog(current, this);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.text();
    };
    // Brings the buttons in line with the still empty viewer, so the navigation, edit and delete
    // buttons start disabled.
    showState();
}

TForm1::~TForm1() = default;

// Returns null for an unknown name. The two view actions belong to the menu of the View button, so
// they are looked up there.
QAction *TForm1::action(const QString &name) const
{
    if (name == QLatin1String("Normal1") || name == QLatin1String("FitToScreen1"))
        return m_view->menu()->findChild<QAction *>(name);
    return findChild<QAction *>(name);
}

bool TForm1::fitToScreen() const { return m_pages->currentIndex() == 1; }

namespace {
const QString kPlacementKey = QStringLiteral("\\Software\\Orvanel\\QNKV4\\KvScreenView\\Settings");
}

// Has an effect just after setPlacementStore() was given a store. The rectangle is applied when
// all four values are present and both sides exceed 100: a stored 100x400 is ignored, and the
// window keeps the size it has.
void TForm1::restorePlacement()
{
    if (!m_placement)
        return;
    const auto left = m_placement->readInteger(kPlacementKey, QStringLiteral("Left"));
    const auto top = m_placement->readInteger(kPlacementKey, QStringLiteral("Top"));
    const auto width = m_placement->readInteger(kPlacementKey, QStringLiteral("Width"));
    const auto height = m_placement->readInteger(kPlacementKey, QStringLiteral("Height"));
    if (left && top && width && height && *width > 100 && *height > 100)
        setGeometry(*left, *top, *width, *height);
    // Read apart from the rectangle, so a window can come back maximized even if its geometry was
    // rejected. 2 is what closeEvent() writes for maximized; a missing value counts as 0.
    if (m_placement->readInteger(kPlacementKey, QStringLiteral("State")).value_or(0) == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (m_placement) {
        // The geometry the window has when not maximized. Storing the maximized rectangle instead
        // would lose the size to which the user expects to restore it.
        const QRect r = normalGeometry();
        (void)m_placement->writeInteger(kPlacementKey, QStringLiteral("Left"), r.x());
        (void)m_placement->writeInteger(kPlacementKey, QStringLiteral("Top"), r.y());
        (void)m_placement->writeInteger(kPlacementKey, QStringLiteral("Width"), r.width());
        (void)m_placement->writeInteger(kPlacementKey, QStringLiteral("Height"), r.height());
        (void)m_placement->writeInteger(kPlacementKey, QStringLiteral("State"), isMaximized() ? 2 : 0);
    }
    QMainWindow::closeEvent(event);
}

// The close is queued with a zero timer, so this slot returns before the window closes. Without a
// path the viewer's open() is never reached from here.
void TForm1::FormShow()
{
    if (m_viewer->path().isEmpty()) {
        m_prompter.error(viewerCaption(), QStringLiteral("Missing parameter.  Unable to launch viewer."));
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    run(m_viewer->open());
}

// The state is shown after a failure too. A cancelled question comes back as success, so it raises
// no message.
void TForm1::run(const Result<void> &result)
{
    if (!result)
        m_prompter.error(viewerCaption(), result.error());
    showState();
}

void TForm1::showState()
{
    const QImage &picture = m_viewer->picture();
    m_normal->setPixmap(QPixmap::fromImage(picture));
    // The scroll area doesn't resize its widget, so the label must be given the picture's size
    // here; otherwise the scroll range would stay that of an earlier picture.
    m_normal->resize(picture.size());
    static_cast<FitView *>(m_pages->widget(1))->setPicture(picture);
    m_comment->setPlainText(m_viewer->comment());
    const ButtonStates b = m_viewer->buttons();
    action(QStringLiteral("First1"))->setEnabled(b.first);
    action(QStringLiteral("Previous1"))->setEnabled(b.previous);
    action(QStringLiteral("Next1"))->setEnabled(b.next);
    action(QStringLiteral("Last1"))->setEnabled(b.last);
    action(QStringLiteral("Edit1"))->setEnabled(b.edit);
    action(QStringLiteral("Delete1"))->setEnabled(b.remove);
    // Without a path there is no list to count, and the plain title from the constructor stays.
    if (!m_viewer->path().isEmpty())
        setWindowTitle(m_viewer->caption());
}

void TForm1::SaveAs1Click() { run(m_viewer->saveAs()); }
// Going to the first capture is the same as opening: the list is read again and the position
// returns to 0.
void TForm1::First1Click() { run(m_viewer->open()); }
void TForm1::Previous1Click() { run(m_viewer->previous()); }
void TForm1::Next1Click() { run(m_viewer->next()); }
void TForm1::Last1Click() { run(m_viewer->last()); }
void TForm1::Normal1Click() { m_pages->setCurrentIndex(0); }
void TForm1::FitToScreen1Click() { m_pages->setCurrentIndex(1); }

void TForm1::Edit1Click()
{
    // Cancel gives nullopt and changes nothing. An empty string is a different answer: it goes on
    // to editComment() as the new text.
    const auto text = m_askCaption(m_comment->toPlainText());
    if (!text)
        return;
    run(m_viewer->editComment(*text));
}

void TForm1::Delete1Click() { run(m_viewer->deleteCurrent()); }

} // namespace kv::screenview
