/*
 * Collects what a run needs, in order: the status root, the server folder, the database connection
 * and the secret box. Each of the first three ends the program with code 2 and a message if it is
 * missing. The environment holds pointers and reference captures to locals of this function, which
 * works because RunStatusGeneration does its work before it returns.
 */
#include "statusgenprogram.h"

#include "statusgenform.h"

#include <db/connection.h>
#include <prompter/prompter.h>
#include <registry/registry.h>
#include <secrets/secretbox.h>
#include <program/programcontext.h>
#include <serverfolder/serverfolder.h>

#include <QDir>

namespace kv::statusgen {

using namespace kv::status;

int runStatusGenProgram(const registry::Registry &registry, TForm1 &form, prompt::Prompter &prompter)
{
    const bool unattended = form.options().unattended;
    // Takes two wordings because the dialog and the scheduler may need different texts. Unattended
    // without a scheduler function, the message is dropped and no dialog opens.
    auto report = [&](const QString &attendedText, const QString &unattendedText) {
        if (unattended) {
            if (form.options().notifyScheduler)
                form.options().notifyScheduler(unattendedText, 5);
        } else {
            prompter.error(QStringLiteral("Inquiry Status Publisher"), attendedText);
        }
    };
    // A missing value, an empty one and one of blanks only all end up as an empty root.
    QString root = registry.readString(registry::productKey(), rootDirValue()).value_or(QString()).trimmed();
    if (root.isEmpty()) {
        report(QStringLiteral("Unable to start Quenlix Kelvaro Inquiry Status publisher.\r\nIt does not appear that the program is properly installed on this machine."),
               QStringLiteral("Unable to start Inquiry Status Publisher.\r\n|  It does not appear that the program is properly installed on this machine."));
        return 2;
    }
    auto server = ServerFolder::fromRegistry(registry);
    if (!server) {
        const QString text = QStringLiteral("Unable to start Quenlix Kelvaro Inquiry Status wizard.\r\nIt does not appear that Kelvaro is installed on this machine.");
        report(text, text);
        return 2;
    }
    // The server folder has to be known first, since it translates the root. The closing slash
    // matters because buildDir() appends the folder name directly: on Windows, D:\Status becomes
    // D:/Status/.
    root = server->localPath(root);
    root = QDir::fromNativeSeparators(root);
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    const auto link = program::findDataLink(*server);
    // A failed link lookup is carried over as a failed connection, so the one check below reports
    // either error.
    auto connection = link ? db::Connection::openUdl(*link) : Result<std::shared_ptr<db::Connection>>(link.failure());
    if (!connection) {
        report(connection.error(), connection.error());
        return 2;
    }
    auto box = secrets::SecretBox::forServerFolder(server->path());
    WorkEnvironment env;
    env.rootDir = root;
    env.serverDir = server->path();
    env.connection = *connection;
    env.registry = &registry;
    // Failing to open the box does not stop the run; it goes on with a null pointer.
    env.secretBox = box ? &*box : nullptr;
    env.unattended = unattended;
    env.reportError = [&](const QString &text) { report(text, text); };
    env.notifyScheduler = form.options().notifyScheduler;
    env.confirmFolder = [&](const QString &folder) {
        return prompter.confirm(QStringLiteral("Inquiry Status Publisher"),
                                QStringLiteral("The folder %1 holds files but does not look like a published status "
                                               "site.\r\nPublishing removes every file in it. Publish there anyway?")
                                    .arg(QDir::toNativeSeparators(folder)));
    };
    // 1 means the run started but did not reach its end, as opposed to 2 for a run that could not
    // start.
    return RunStatusGeneration(env, form) ? 0 : 1;
}

} // namespace kv::statusgen
