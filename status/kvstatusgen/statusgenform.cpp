/*
 * Shows the current step of a run in a small fixed-size window and appends the run's lines to a
 * log file. A step text is stored, put in the label, logged through WriteLogLine and followed by a
 * short turn of the event loop, while the work module's lines go straight to the log. All of this
 * happens on the thread that runs the generator, so the window stays responsive only as often as
 * the run reports or asks for events.
 */
#include "statusgenform.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kv::statusgen {

using namespace kv::status;

TForm1::TForm1(Options options, QWidget *parent) : QWidget(parent), m_options(std::move(options))
{
    setWindowTitle(QStringLiteral("Inquiry Status Publisher"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    auto *product = new QLabel(QStringLiteral("Quenlix Kelvaro"), this);
    QFont big = product->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    product->setFont(big);
    auto *name = new QLabel(QStringLiteral("Inquiry Status Publisher"), this);
    QFont mid = name->font();
    mid.setPointSize(mid.pointSize() + 2);
    name->setFont(mid);
    auto *version = new QLabel(QStringLiteral("ver ") + m_options.version, this);
    m_status = new QLabel(QStringLiteral("Opening Contact Manager Connection"), this);
    m_status->setObjectName(QStringLiteral("status"));
    m_animation = new QProgressBar(this);
    // A range of 0 to 1 draws a still bar, while Qt shows 0 to 0 as a moving busy indicator.
    m_animation->setRange(0, 1);
    m_animation->setTextVisible(false);
    layout->addWidget(product);
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addSpacing(8);
    layout->addWidget(m_status);
    layout->addWidget(m_animation);
    setFixedSize(360, 190);
    if (m_options.gui)
        m_animation->setRange(0, 0); // runs
}

TForm1::Options TForm1::parseSwitches(const QStringList &arguments)
{
    Options o;
    // Unknown arguments are ignored, and "-a" is one of them: only the slash form turns on
    // unattended mode.
    for (const QString &a : arguments) {
        if (a.compare(QLatin1String("-gui"), Qt::CaseInsensitive) == 0 || a.compare(QLatin1String("/gui"), Qt::CaseInsensitive) == 0)
            o.gui = true;
        else if (a.compare(QLatin1String("/a"), Qt::CaseInsensitive) == 0)
            o.unattended = true;
    }
    return o;
}

QString TForm1::statusText() const { return m_status->text(); }

void TForm1::appendLog(const QString &line)
{
    // An empty path turns logging off.
    if (m_options.logPath.isEmpty())
        return;
    // The file is opened and closed for each line, so earlier lines are already written out if the
    // run ends abruptly.
    QFile file(m_options.logPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line.toUtf8() + "\r\n");
}

void TForm1::WriteLogLine(const QString &text, bool quiet)
{
    // An empty text gives a blank separator line without a time, and it is not sent to the
    // scheduler.
    appendLog(text.isEmpty() ? QString()
                             : QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat)
                                   + QStringLiteral("  ") + text);
    if (m_options.unattended && !quiet && m_options.notifyScheduler && !text.isEmpty())
        m_options.notifyScheduler(text, 1);
}

void TForm1::WorkLogLine(const QString &text)
{
    appendLog(text.isEmpty() ? QString()
                             : QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat)
                                   + QStringLiteral("  : ") + text);
}

void TForm1::ShowStatus(bool quiet)
{
    // Only the label is cut: a text of 40 characters loses its last 5 there, but the log and the
    // scheduler get it whole.
    m_status->setText(m_message.left(35).trimmed());
    WriteLogLine(m_message, quiet);
    ProcessMessages();
}

void TForm1::StatusMessage(const QString &text, bool quiet)
{
    m_message = text;
    ShowStatus(quiet);
}

void TForm1::ProcessMessages()
{
    // Handles pending events for up to about 5 ms. User input is included, so the window can be
    // minimized or closed in the middle of a run.
    QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void TForm1::changeEvent(QEvent *event)
{
    // The busy animation stops while the window is minimized and starts again when it is restored.
    if (event->type() == QEvent::WindowStateChange)
        m_animation->setRange(0, isMinimized() ? 1 : 0);
    QWidget::changeEvent(event);
}

} // namespace kv::statusgen
