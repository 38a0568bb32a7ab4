// KvNewDatabase: creates a new, empty Kelvaro 5 database, a demo server folder,
// or checks an existing database against the schema.
//
//   KvNewDatabase <udl-file> --admin-password-file F [--admin-id ID] [--admin-name NAME]
//   KvNewDatabase --demo-server <folder> --admin-password-file F [--register] [--demo-data N] [...]
//   KvNewDatabase --check <udl-file>
//   KvNewDatabase --seal <udl-file>
//   KvNewDatabase --attach <folder> <udl-file> [--register]
//   KvNewDatabase --machine-registry <file> --server-dir <folder> [--client-dir <folder>]
//
// The supervisor's first password is read from the first line of F ("-" reads
// standard input); it never travels on the command line.

#include <newdb/demodata.h>
#include <newdb/demofiles.h>
#include <newdb/demoserver.h>
#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>

#include <db/connection.h>
#include <db/datalink.h>
#include <program/programcontext.h>
#include <registry/registry.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

// Uses fputs rather than a printf call, so a percent sign in a path or an error text is printed as
// it is. qPrintable converts to the local 8-bit encoding.
void print(FILE *to, const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), to);
}

// Reads one line as UTF-8 and strips only its line end. Blanks are kept, as they may belong to the
// password: "my pass \r\n" gives "my pass " with the last blank.
kv::Result<QString> readPassword(const QString &file)
{
    QFile f;
    bool opened = false;
    if (file == QLatin1String("-"))
        opened = f.open(stdin, QIODevice::ReadOnly);
    else {
        f.setFileName(file);
        opened = f.open(QIODevice::ReadOnly);
    }
    if (!opened)
        return kv::makeError(QStringLiteral("The password file %1 cannot be read: %2").arg(file, f.errorString()));
    QString line = QString::fromUtf8(f.readLine());
    // A loop, because a file with CR LF line ends leaves two characters to remove: first the LF,
    // then the CR.
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    // An empty file and a blank first line both end here, even when later lines hold text.
    if (line.isEmpty())
        return kv::makeError(QStringLiteral("The password file %1 holds no password on its first line.").arg(file));
    return line;
}

// The exit code tells a script the outcome: 0 when the schema matches, 1 when there are
// differences, 2 when the comparison could not be made. Differences go to standard output and
// errors to standard error, so a report can be redirected cleanly.
int check(const QString &udl)
{
    auto c = kv::db::Connection::openUdl(udl);
    if (!c) {
        print(stderr, c.error());
        return 2;
    }
    auto diff = kv::schema::compareWithSchema(**c);
    if (!diff) {
        print(stderr, diff.error());
        return 2;
    }
    if (diff->isEmpty()) {
        print(stdout, QStringLiteral("The database matches the schema."));
        return 0;
    }
    for (const QString &line : diff->lines())
        print(stdout, line);
    return 1;
}

// Opens the database anew through its data link, so the link file must already be written. A
// failure returns 1 but leaves the database that was created before the call. Both folders are
// optional; only the demo server run passes them.
int addDemoData(const QString &udl, int scale, const QString &password, const QString &attachmentFolder = {},
                const QString &inboxFolder = {})
{
    auto c = kv::db::Connection::openUdl(udl);
    if (!c) {
        print(stderr, c.error());
        return 1;
    }
    kv::newdb::DemoDataOptions options;
    options.scale = scale;
    options.operatorPassword = password;
    options.inboxFolder = inboxFolder;
    // The files are made before the rows, because fillDemoData gets their paths through the
    // options. Without a folder the list of attachments stays as the options default it.
    if (!attachmentFolder.isEmpty()) {
        auto files = kv::newdb::writeDemoTipAttachments(attachmentFolder);
        if (!files) {
            print(stderr, files.error());
            return 1;
        }
        options.tipAttachments = *files;
    }
    auto added = kv::newdb::fillDemoData(**c, options);
    if (!added) {
        print(stderr, added.error());
        return 1;
    }
    print(stdout, QStringLiteral("Added demo data: %1 operators, %2 contacts, %3 inquiries, %4 time logs, %5 tasks, %6 mails, "
                                 "%7 hot tips, %8 known issues")
                      .arg(added->operators).arg(added->contacts).arg(added->inquiries).arg(added->timeLogs)
                      .arg(added->tasks).arg(added->mails).arg(added->hotTips).arg(added->knownIssues));
    return 0;
}

// The tool's options, declared once for the parser and the run.
struct Options {
    // Has no default value, which lets run() tell a forgotten option from a given one with
    // isSet().
    const QCommandLineOption passwordFile{QStringLiteral("admin-password-file"),
        QStringLiteral("File whose first line is the supervisor's first password (- for standard input)."),
        QStringLiteral("file")};
    // The default makes value() return ADMIN when the option is not given. Whatever is given must
    // pass the check in newdatabase.cpp: 1 to 8 letters, digits or underscores.
    const QCommandLineOption adminId{QStringLiteral("admin-id"), QStringLiteral("Operator id of the supervisor."),
        QStringLiteral("id"), QStringLiteral("ADMIN")};
    const QCommandLineOption adminName{QStringLiteral("admin-name"), QStringLiteral("Name of the supervisor."),
        QStringLiteral("name"), QStringLiteral("Administrator")};
    const QCommandLineOption demo{QStringLiteral("demo-server"),
        QStringLiteral("Create a demo server folder with an SQLite database."),
        QStringLiteral("folder")};
    // A plain switch without a value. run() reads it for --attach as well, where it decides
    // whether the registry is passed on.
    const QCommandLineOption reg{QStringLiteral("register"),
        QStringLiteral("With --demo-server: make the folder the server folder in the registry.")};
    // Takes no value itself: in "--check my.udl" the file is the positional argument. The same
    // holds for --seal.
    const QCommandLineOption checkOnly{QStringLiteral("check"),
        QStringLiteral("Report the tables and columns the database lacks.")};
    // The parser keeps N as text; run() turns it into a number and checks its range.
    const QCommandLineOption demoData{QStringLiteral("demo-data"),
        QStringLiteral("Fill the new database with a demo help desk, N times the small size "
        "(the demo operators get the supervisor's password)."),
        QStringLiteral("N")};
    const QCommandLineOption seal{QStringLiteral("seal"), QStringLiteral("Write the data link again with its password sealed.")};
    const QCommandLineOption attach{QStringLiteral("attach"),
        QStringLiteral("Make the folder a server folder for the database of the data link."),
        QStringLiteral("folder")};
    const QCommandLineOption machine{QStringLiteral("machine-registry"),
        QStringLiteral("Write the server folder (and a workstation's program folder) into the "
        "machine-wide registry file (as root: /etc/xdg/Orvanel/Kelvaro 5.ini)."),
        QStringLiteral("file")};
    // Required with --machine-registry; writeMachineRegistry shows the help when it is not set.
    const QCommandLineOption serverDir{QStringLiteral("server-dir"), QStringLiteral("With --machine-registry: the server folder."),
        QStringLiteral("folder")};
    const QCommandLineOption clientDir{QStringLiteral("client-dir"),
        QStringLiteral("With --machine-registry: the workstation's program folder (KvStart)."),
        QStringLiteral("folder")};
};

// --machine-registry: writes the server folder into the machine-wide file.
int writeMachineRegistry(QCommandLineParser &parser, const Options &o)
{
    // showHelp prints the help and ends the process with the given code, so the lines after it run
    // only with a server folder and no stray arguments.
    if (!parser.isSet(o.serverDir) || !parser.positionalArguments().isEmpty())
        parser.showHelp(2);
    // value() is an empty string for a --client-dir that was not given, and registerMachine then
    // leaves ClientDir unwritten.
    auto written = kv::newdb::registerMachine(parser.value(o.machine), parser.value(o.serverDir), parser.value(o.clientDir));
    if (!written) {
        print(stderr, written.error());
        return 1;
    }
    print(stdout, QStringLiteral("Wrote the server folder into %1").arg(parser.value(o.machine)));
    return 0;
}

// --check, --seal, --attach and the creation of a database or a demo server folder.
int run(QCommandLineParser &parser, const Options &o)
{
    // Stands ahead of the branches so that it has run before any of them opens a database.
    kv::schema::installCanonicalNames();
    const QStringList args = parser.positionalArguments();
    if (parser.isSet(o.checkOnly)) {
        if (args.size() != 1)
            parser.showHelp(2);
        return check(args.first());
    }
    // Both modes work on one existing data link and need no supervisor password, so they are
    // finished before it is asked for. If both are given, --seal wins and --attach is ignored.
    if (parser.isSet(o.seal) || parser.isSet(o.attach)) {
        if (args.size() != 1)
            parser.showHelp(2);
        if (parser.isSet(o.seal)) {
            if (auto r = kv::newdb::sealDataLink(args.first()); !r) {
                print(stderr, r.error());
                return 1;
            }
            print(stdout, QStringLiteral("Sealed the password of %1").arg(args.first()));
            return 0;
        }
        kv::program::ProgramContext context(QStringLiteral("KvNewDatabase"));
        // A null registry means that no registry is passed on. The context is a local variable of
        // this block, so it outlives the call that uses its registry pointer.
        auto client = kv::newdb::attachServerFolder(parser.value(o.attach), args.first(), parser.isSet(o.reg) ? context.registry() : nullptr);
        if (!client) {
            print(stderr, client.error());
            return 1;
        }
        print(stdout, QStringLiteral("Made the server folder %1; the client's data link is %2").arg(parser.value(o.attach), *client));
        return 0;
    }
    // Exactly one target is allowed, the demo folder or one data link. With --demo-server and no
    // argument the sides are true and false, which passes; with one argument both are true and the
    // help appears. With neither, both are false and the help appears too. The second test catches
    // --demo-server with two arguments, where the sides differ again.
    if (parser.isSet(o.demo) == (args.size() == 1) || args.size() > 1)
        parser.showHelp(2);
    if (!parser.isSet(o.passwordFile)) {
        print(stderr, QStringLiteral("The supervisor's first password is needed: --admin-password-file <file>."));
        return 2;
    }
    // Read before anything is created, so a bad password file leaves no half-made folder or
    // database behind.
    auto password = readPassword(parser.value(o.passwordFile));
    if (!password) {
        print(stderr, password.error());
        return 2;
    }
    // Zero stands for "no demo data" further down, which is why a given N must be at least 1.
    int demoScale = 0;
    if (parser.isSet(o.demoData)) {
        bool ok = false;
        // toInt clears ok for text such as "2x" or a number too large for an int; "0" and "-3"
        // convert but fail the range test.
        demoScale = parser.value(o.demoData).toInt(&ok);
        if (!ok || demoScale < 1) {
            print(stderr, QStringLiteral("--demo-data needs a whole number of 1 or more."));
            return 2;
        }
    }
    // Only the supervisor's fields are set here; the department keeps the defaults of
    // NewDatabaseOptions. createDatabase checks the values before it opens a database.
    kv::newdb::NewDatabaseOptions options;
    options.supervisorId = parser.value(o.adminId);
    options.supervisorName = parser.value(o.adminName);
    options.supervisorPassword = *password;

    if (parser.isSet(o.demo)) {
        kv::program::ProgramContext context(QStringLiteral("KvNewDatabase"));
        kv::newdb::DemoServerOptions demoOptions;
        demoOptions.folder = parser.value(o.demo);
        demoOptions.database = options;
        demoOptions.registry = parser.isSet(o.reg) ? context.registry() : nullptr;
        demoOptions.absoluteDataSource = true;
        demoOptions.demoFiles = true;
        auto udl = kv::newdb::createDemoServerFolder(demoOptions);
        if (!udl) {
            print(stderr, udl.error());
            return 1;
        }
        print(stdout, QStringLiteral("Created the server folder with the data link %1").arg(*udl));
        // A relative folder is resolved against the working directory, as createDemoServerFolder
        // does: "demo" given in /srv leads to /srv/demo/Links/HotTips. writeDemoTipAttachments
        // makes this folder, while the inbox below was made with the server's sub-folders.
        const QString attachments = QDir(parser.value(o.demo)).absoluteFilePath(kv::newdb::demoTipAttachmentFolder());
        const QString inbox = QDir(parser.value(o.demo)).absoluteFilePath(QStringLiteral("PostOfficeBoxes/In"));
        return demoScale > 0 ? addDemoData(*udl, demoScale, *password, attachments, inbox) : 0;
    }

    // The data link must exist beforehand and say where the new database goes. An unreadable link
    // counts as wrong input and returns 2; a failed creation returns 1.
    auto link = kv::db::readDataLink(args.first());
    if (!link) {
        print(stderr, link.error());
        return 2;
    }
    auto created = kv::newdb::createDatabase(*link, options);
    if (!created) {
        print(stderr, created.error());
        return 1;
    }
    print(stdout, QStringLiteral("Created a new database from %1").arg(args.first()));
    // No folders are passed here, as a bare database has no server folder around it to hold
    // attachments or inbox messages.
    return demoScale > 0 ? addDemoData(args.first(), demoScale, *password) : 0;
}

} // namespace

// process() handles the help option and unknown options itself and ends the program there.
// --machine-registry is tested first and goes its own way, since it opens no database; every other
// mode is sorted out in run().
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KvNewDatabase"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates a new Kelvaro 5 database or a demo server folder."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("udl-file"), QStringLiteral("Data link of the database."));
    const Options o;
    parser.addOptions({o.passwordFile, o.adminId, o.adminName, o.demo, o.reg, o.checkOnly, o.demoData, o.seal, o.attach,
                       o.machine, o.serverDir, o.clientDir});
    parser.process(app);
    return parser.isSet(o.machine) ? writeMachineRegistry(parser, o) : run(parser, o);
}
