/*
 * Sets the application name while m_context is being initialized, after m_app exists and before
 * the context is built, then runs the event loop with prompts parented to the window.
 */
#include "widgetprogram.h"

namespace kv::program {

namespace {

QString named(const QString &title)
{
    QApplication::setApplicationName(title);
    return title;
}

} // namespace

WidgetProgram::WidgetProgram(int &argc, char **argv, const QString &title)
    : m_app(argc, argv), m_context(named(title), m_prompter)
{
}

int WidgetProgram::run(QWidget &window)
{
    m_prompter.setParent(&window);
    window.show();
    return QApplication::exec();
}

} // namespace kv::program
