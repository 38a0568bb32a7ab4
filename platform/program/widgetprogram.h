#pragma once

#include "programcontext.h"

#include <prompter/widgetprompter.h>

#include <QApplication>

namespace kv::program {

// The start of a window program: the application object under the program's
// name, the message-box prompter and the program context over the user's
// registry, made in that order and kept for the whole run.
class WidgetProgram {
public:
    WidgetProgram(int &argc, char **argv, const QString &title);

    ProgramContext &context() { return m_context; }
    prompt::WidgetPrompter &prompter() { return m_prompter; }
    // Boxes open over `window` from now on; shows it and runs the event loop.
    int run(QWidget &window);

private:
    QApplication m_app;
    prompt::WidgetPrompter m_prompter;
    ProgramContext m_context;
};

} // namespace kv::program
