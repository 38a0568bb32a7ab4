/*
 * Runs the client program inside the test process against a demo server. A LoggedInClient prepares
 * the program with a scripted prompter and an automatic answer to the login dialog, and
 * startAtInquiry() then starts it and selects an inquiry. DemoServerWalk supplies the server and a
 * second connection through which a test looks at the database from outside. runWhileServing()
 * starts another program and keeps this process's event loop turning, so that the client in it can
 * respond.
 */
#include "clientprogramfixture.h"

#include <mainform/loginform.h>
#include <mainform/mainform.h>
#include <queueswidgets/currentqueueform.h>

#include <testsupport.h>

#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace kvtest {

QApplication &widgetApplication()
{
    // QApplication keeps references to argc and argv for its whole life, so they are static and
    // not locals of the call.
    static int argc = 1;
    static char name[] = "kvtest";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

void DemoServerWalk::SetUp()
{
    // Comes before everything else, as the later steps may need an application object.
    widgetApplication();
    if (GetParam() == Engine::PostgreSQL)
        KV_REQUIRE_PG();
    server = DemoServer::create(GetParam());
    ASSERT_NE(server, nullptr);
    auto c = server->connect();
    ASSERT_TRUE(c.ok()) << c.error().toStdString();
    second = *c;
}

QVariant DemoServerWalk::value(const QString &sql, const kv::db::Params &params) const
{
    // A failed query and a NULL in the database both come back as a null QVariant, so a test that
    // expects null cannot tell the two apart.
    auto v = second->scalar(sql, params);
    return v.ok() ? *v : QVariant();
}

// Only prepares the client; nothing runs until program->start() is called. The context is given
// the prompter, registry and launcher members, which are declared before it and so are destroyed
// after it.
LoggedInClient::LoggedInClient(const DemoServer &server, const QString &operId, QStringList extraArguments, QString password)
{
    widgetApplication();
    kv::client::ClientProgramOptions options;
    options.programFolder = server.programFolder();
    options.arguments = QStringList{operId} + extraArguments;
    context = std::make_unique<kv::program::ProgramContext>(QStringLiteral("KvClient"), prompter, registry, launcher);
    options.context = context.get();
    options.localDataFolder = server.dataFolder() + QStringLiteral("/QNKV4");
    if (password.isEmpty())
        password = server.password();
    // The password is captured by value, because the dialog is shown long after this constructor's
    // parameters are gone.
    options.loginShown = [password](kv::client::TLoginFrm &dialog) {
        dialog.edt_Password->setText(password);
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    };
    program = std::make_unique<kv::client::ClientProgram>(options);
}

// Goes from program to main window to queue to row, with its own message for each step that fails.
// When the start fails, the prompter's texts are printed, since they hold what the user would have
// been told.
kv::client::TMainForm *startAtInquiry(LoggedInClient &client, int id)
{
    if (!client.program->start()) {
        ADD_FAILURE() << client.prompter.texts().join(u'|').toStdString();
        return nullptr;
    }
    kv::client::TMainForm *form = client.program->mainForm();
    auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
    if (!queue) {
        ADD_FAILURE() << "the client shows no current queue";
        return nullptr;
    }
    if (!queue->page().grid().SelectId(id)) {
        ADD_FAILURE() << "inquiry " << id << " is not in the current queue";
        return nullptr;
    }
    return form;
}

// Goes through both levels and lets each match replace the one before. A department whose name
// matches is taken too, but gives way to any matching user after it; without a match the index is
// invalid.
QModelIndex userNamed(const QAbstractItemModel *tree, const QString &name)
{
    QModelIndex found;
    for (int d = 0; d < tree->rowCount(); ++d) {
        const QModelIndex dept = tree->index(d, 0);
        if (dept.data().toString().contains(name))
            found = dept;
        for (int u = 0; u < tree->rowCount(dept); ++u)
            if (tree->index(u, 0, dept).data().toString().contains(name))
                found = tree->index(u, 0, dept);
    }
    return found;
}

int runWhileServing(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment, QString *errors,
                    int ms)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    // A local loop instead of waitForFinished(), which would block this process's events and leave
    // the started program waiting for an answer.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // The loop is the timer's context object, so a timer still pending when the function returns
    // does not fire into a destroyed loop.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    process.start();
    loop.exec();
    if (errors)
        *errors = QString::fromUtf8(process.readAllStandardError()).trimmed();
    // Still running here means that the time ran out, not that the process ended. It is killed and
    // given up to five seconds to go before its QProcess is destroyed.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    // After a crash the exit code means nothing, so -1 is returned.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace kvtest
