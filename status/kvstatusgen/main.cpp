// KvStatusGen: builds the inquiry status site and publishes it, once.
#include "statusgenform.h"
#include "statusgenprogram.h"

#include <services/common/schedulerlink.h>
#include <services/common/schedulernotices.h>
#include <prompter/widgetprompter.h>
#include <program/programcontext.h>

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

// The exit code is the one runStatusGenProgram returns, or 1 if the event loop ends before the
// timer has fired.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KvStatusGen"));
    kv::prompt::WidgetPrompter prompter;
    const kv::program::ProgramContext context(QStringLiteral("Inquiry Status Publisher"), prompter);
    auto options = kv::statusgen::TForm1::parseSwitches(QApplication::arguments().mid(1));
    const QFileInfo self(QApplication::applicationFilePath());
    // completeBaseName drops only the last suffix, so KvStatusGen.exe logs to KvStatusGen.log in
    // the program's own folder.
    options.logPath = self.absolutePath() + QLatin1Char('/') + self.completeBaseName() + QStringLiteral(".log");
    options.version = QStringLiteral(KV_STATUSGEN_VERSION);
    std::shared_ptr<kv::services::SchedulerNotifier> notifier;
    if (options.unattended) {
        notifier = std::make_shared<kv::services::SchedulerNotifier>(
            kv::services::SchedulerNotifier::forServerFolder(context.serverFolder().valueOr(kv::ServerFolder())));
        notifier->setJobType(kv::services::JobTypeIsp);
        // The lambda holds its own share of the notifier, which therefore lives as long as any
        // copy of these options, including the form's. Without "/a" the function stays empty, and
        // callers test for that.
        options.notifyScheduler = [notifier](const QString &text, int level) { (void)notifier->sendLog(text, level); };
    }
    kv::statusgen::TForm1 form(options);
    prompter.setParent(&form);
    if (options.gui)
        form.show();
    else
        form.showMinimized();
    int code = 1;
    // The zero timer fires once exec() is running, because a quit() before that would have no
    // effect. The run then occupies this thread, and the window reacts only when ProcessMessages
    // is called.
    QTimer::singleShot(0, &form, [&] {
        code = kv::statusgen::runStatusGenProgram(*context.registry(), form, prompter);
        form.close();
        app.quit();
    });
    app.exec();
    return code;
}
