#include "widgetprompter.h"

#include "transcriptprompter.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace kv::prompt {

namespace {

void startWindowTranscript();

// Writes each top-level window to the window transcript when it is shown.
class WindowTranscript : public QObject {
public:
    WindowTranscript(QString path, QObject *parent) : QObject(parent), m_path(std::move(path)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            const Qt::WindowType type = widget->windowType();
            if (widget->isWindow() && type != Qt::ToolTip && type != Qt::Popup && type != Qt::Desktop) {
                const auto *box = qobject_cast<QMessageBox *>(widget);
                TranscriptPrompter::appendLine(m_path, QStringLiteral("window"), QString::fromLatin1(widget->metaObject()->className()),
                                               widget->windowTitle() + (box ? QStringLiteral(": ") + box->text() : QString()));
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString m_path;
};

void startWindowTranscript() { installWindowTranscript(); }

} // namespace

void installWindowTranscript()
{
    const QString path = TranscriptPrompter::windowPathFromEnvironment();
    auto *app = QCoreApplication::instance();
    if (path.isEmpty() || !qobject_cast<QApplication *>(app) || app->property("kvWindowTranscript").toBool())
        return;
    app->setProperty("kvWindowTranscript", true);
    app->installEventFilter(new WindowTranscript(path, app));
}

// Every program that shows boxes through this prompter links this file, so
// the window transcript is set up with its application object.
Q_COREAPP_STARTUP_FUNCTION(startWindowTranscript)

QWidget *WidgetPrompter::parent() const
{
    return m_parent ? m_parent.data() : QApplication::activeWindow();
}

Answer WidgetPrompter::message(Kind kind, const QString &caption, const QString &text, Buttons buttons)
{
    // Unattended runs of the real program: the box goes to the transcript.
    if (const QString transcript = TranscriptPrompter::pathFromEnvironment(); !transcript.isEmpty())
        return TranscriptPrompter(transcript).message(kind, caption, text, buttons);
    QMessageBox box(parent());
    box.setWindowTitle(caption);
    // Texts of the system carry Windows line ends; a box shows them as one break.
    QString shown = text;
    box.setText(shown.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    switch (kind) {
    case Kind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Kind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Kind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Kind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        return escapeAnswer(buttons);
    }
}

int WidgetPrompter::choose(Kind kind, const QString &caption, const QString &text, const Choice &choice)
{
    QMessageBox box(parent());
    box.setWindowTitle(caption);
    QString shown = text;
    box.setText(shown.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    box.setIcon(kind == Kind::Error         ? QMessageBox::Critical
                : kind == Kind::Warning     ? QMessageBox::Warning
                : kind == Kind::Information ? QMessageBox::Information
                                            : QMessageBox::Question);
    QList<QAbstractButton *> buttons;
    for (const QString &label : choice.buttons)
        buttons << box.addButton(label, QMessageBox::ActionRole);
    if (choice.defaultButton >= 0 && choice.defaultButton < buttons.size())
        box.setDefaultButton(qobject_cast<QPushButton *>(buttons.at(choice.defaultButton)));
    if (choice.escapeButton >= 0 && choice.escapeButton < buttons.size())
        box.setEscapeButton(buttons.at(choice.escapeButton));
    box.exec();
    const int chosen = int(buttons.indexOf(box.clickedButton()));
    return chosen >= 0 ? chosen : choice.escapeButton;
}

std::optional<QString> WidgetPrompter::askText(const QString &caption, const QString &prompt, const QString &initial)
{
    if (const QString transcript = TranscriptPrompter::pathFromEnvironment(); !transcript.isEmpty())
        return TranscriptPrompter(transcript).askText(caption, prompt, initial);
    bool ok = false;
    const QString text = QInputDialog::getText(parent(), caption, prompt, QLineEdit::Normal, initial, &ok);
    return ok ? std::optional<QString>(text) : std::nullopt;
}

std::optional<QString> WidgetPrompter::openFileName(const QString &caption, const QString &folder, const QString &filter)
{
    if (const QString transcript = TranscriptPrompter::pathFromEnvironment(); !transcript.isEmpty())
        return TranscriptPrompter(transcript).openFileName(caption, folder, filter);
    const QString name = QFileDialog::getOpenFileName(parent(), caption, folder, filter);
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

std::optional<QString> WidgetPrompter::saveFileName(const QString &caption, const QString &folder, const QString &filter)
{
    if (const QString transcript = TranscriptPrompter::pathFromEnvironment(); !transcript.isEmpty())
        return TranscriptPrompter(transcript).saveFileName(caption, folder, filter);
    const QString name = QFileDialog::getSaveFileName(parent(), caption, folder, filter);
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

} // namespace kv::prompt
