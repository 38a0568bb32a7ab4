/*
 * Reads the INI settings and results file of an outside contact program, and decides column
 * widths, database matches and list order for the new-inquiry window. OutsideContactTool::read
 * loads the settings with the macros still in them; expand fills a command, split turns it into
 * program and arguments, and resultsFile names the file that ContactToolResults::read picks up
 * afterwards. mergeResultGridLayout builds the column lines that ResultGridLayout::width later
 * parses. The functions share no state, so each result depends on the arguments and the files
 * read.
 */
#include "newinquirytools.h"

#include <foundation/dateconvert.h>
#include <fs/fileresolver.h>
#include <ini/inifile.h>

#include <QFile>
#include <QProcess>

namespace kv::inquiry {

namespace {

// A missing key reads as empty text and so counts as off; blanks around the value and its letter
// case do not matter.
bool flag(const ini::IniDocument &doc, const char *key)
{
    return doc.value(QStringLiteral("CONTROL"), QLatin1String(key)).value_or(QString()).trimmed().compare(QLatin1String("Y"), Qt::CaseInsensitive)
           == 0;
}

QString text(const ini::IniDocument &doc, const char *key)
{
    return doc.value(QStringLiteral("CONTROL"), QLatin1String(key)).value_or(QString());
}

// Works as a pair with split: C:\My Tool\a.exe" /x becomes "C:\My Tool\a.exe" /x", from which
// split takes the quoted path as the program and drops the unpaired last quote.
QString quotedWhenQuoting(const QString &command)
{
    return command.contains(QLatin1Char('"')) ? QLatin1Char('"') + command + QLatin1Char('"') : command;
}

} // namespace

OutsideContactTool OutsideContactTool::read(const QString &serverFolder)
{
    OutsideContactTool tool;
    // Without a folder or file the tool comes back with present false, all flags off and empty
    // commands.
    if (serverFolder.isEmpty())
        return tool;
    const auto path = fs::defaultFileResolver().find(serverFolder, QStringLiteral("Configuration/QNKVNIS.INI"));
    if (!path)
        return tool;
    const ini::IniDocument doc = ini::loadIniDocument(*path);
    tool.present = true;
    tool.allowAdd = flag(doc, "AllowAdd");
    tool.addRequiresSearch = flag(doc, "AddRequiresSearch");
    tool.addReturnsData = flag(doc, "AddReturnsData");
    tool.addCommand = quotedWhenQuoting(text(doc, "AddCommand"));
    tool.resultsDirectory = text(doc, "UserResultsDirectory");
    tool.addPrompt = text(doc, "AddPrompt");
    tool.allowEdit = flag(doc, "AllowEdit");
    tool.editReturnsData = flag(doc, "EditReturnsData");
    tool.editCommand = quotedWhenQuoting(text(doc, "EditCommand"));
    tool.editPrompt = text(doc, "EditPrompt");
    tool.clearResultsOnRead = flag(doc, "ClearResultsOnRead");
    return tool;
}

QString OutsideContactTool::expand(const QString &text, const Macros &macros)
{
    QString out = text;
    const std::pair<const char *, QString> tags[] = {{"USERNAME", macros.userName}, {"CMUSER", macros.cmUser},
                                                     {"CMPASSWORD", QString()},     {"SERVERDIR", macros.serverDir},
                                                     {"CONTACT", macros.contact}};
    // Tags match in any letter case; a tag that is not in the table stays in the text as it
    // stands.
    for (const auto &[tag, value] : tags)
        out.replace(QStringLiteral("<#") + QLatin1String(tag) + QLatin1Char('>'), value, Qt::CaseInsensitive);
    return out;
}

std::pair<QString, QStringList> OutsideContactTool::split(const QString &commandLine)
{
    QString line = commandLine.trimmed();
    QString program, rest;
    const int open = line.indexOf(QLatin1Char('"'));
    const int close = open >= 0 ? line.indexOf(QLatin1Char('"'), open + 1) : -1;
    const int blank = line.indexOf(QLatin1Char(' '));
    // A quoted pair names the program only when it opens before the first blank. For tool.exe "a
    // b" the quote is at 9 and the blank at 8, so the blank branch runs and the quotes stay with
    // the arguments.
    if (open >= 0 && close > open && (blank < 0 || open < blank || line.startsWith(QLatin1Char('"')))) {
        program = line.mid(open + 1, close - open - 1);
        rest = line.mid(close + 1);
    } else if (blank >= 0) {
        program = line.left(blank);
        rest = line.mid(blank + 1);
    } else {
        program = line;
    }
    rest = rest.trimmed();
    // An odd count means the last quote has no partner, as in /x". With /u "x y" the count is 2
    // and the quote stays, because splitCommand needs it to keep x y as one argument.
    if (rest.endsWith(QLatin1Char('"')) && rest.count(QLatin1Char('"')) % 2 == 1)
        rest.chop(1);
    return {program.trimmed(), QProcess::splitCommand(rest.trimmed())};
}

QString OutsideContactTool::resultsFile(const Macros &macros) const
{
    QString folder = expand(resultsDirectory, macros).trimmed();
    folder.remove(QLatin1Char('"'));
    // An empty folder gets no slash, which leaves a bare file name. C:/res with user JO HN gives
    // C:/res/JOHN.INI.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    QString user = macros.userName;
    user.remove(QLatin1Char(' '));
    return folder + user + QStringLiteral(".INI");
}

std::optional<ContactToolResults> ContactToolResults::read(const QString &path, bool clear)
{
    const auto found = fs::defaultFileResolver().find(path);
    if (!found)
        return std::nullopt;
    const ini::IniDocument doc = ini::loadIniDocument(*found);
    ContactToolResults r;
    r.searchBy = doc.value(QStringLiteral("AUTOSEARCH"), QStringLiteral("SearchBy")).value_or(QString());
    r.searchValue = doc.value(QStringLiteral("AUTOSEARCH"), QStringLiteral("SearchValue")).value_or(QString());
    r.contactId = doc.value(QStringLiteral("AUTOSEARCH"), QStringLiteral("CONTACTID")).value_or(QString());
    // The values are already in r, so deleting the file loses nothing for the caller.
    if (clear)
        QFile::remove(*found);
    return r;
}

int ResultGridLayout::width(int column) const
{
    // Only the first equals sign ends the caption. Name=Name;150;string;1 gives 150; a missing
    // line, a non-number or a width below 1 gives 100.
    const QString description = lines.value(column).section(QLatin1Char('='), 1);
    bool ok = false;
    const int w = description.section(QLatin1Char(';'), 1, 1).trimmed().toInt(&ok);
    return ok && w > 0 ? w : 100;
}

ResultGridLayout mergeResultGridLayout(const QStringList &captions, const QList<int> &sizes, const QStringList &savedLines)
{
    QHash<QString, QString> saved;
    for (const QString &line : savedLines) {
        const int eq = line.indexOf(QLatin1Char('='));
        // Lines without a caption are skipped; when a caption occurs twice, the later line wins.
        if (eq > 0)
            saved.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1));
    }
    ResultGridLayout layout;
    for (int i = 0; i < captions.size(); ++i) {
        // Size 30 gives 150, size 5 is raised from 25 to 40, and a missing size counts as 150 and
        // is cut from 750 to 200.
        const int w = std::clamp(sizes.value(i, 150) * 5, 40, 200);
        QString description = captions.at(i) + QLatin1Char(';') + QString::number(w) + QStringLiteral(";string;1");
        if (const auto it = saved.constFind(captions.at(i).toLower()); it != saved.cend())
            description = it.value();
        layout.lines << captions.at(i) + QLatin1Char('=') + description;
    }
    return layout;
}

bool matchesDefaultDatabase(const QString &defaultDatabase, const QString &entry)
{
    // MSSQL:Sales:dbo is reduced to Sales, which then matches an entry such as MSSQL:Sales.
    if (defaultDatabase.contains(QLatin1String("MSSQL:"), Qt::CaseInsensitive) && defaultDatabase.contains(QLatin1String(":dbo"), Qt::CaseInsensitive)) {
        QString rest = defaultDatabase;
        rest.remove(rest.indexOf(QLatin1String("MSSQL:"), 0, Qt::CaseInsensitive), 6);
        rest.remove(rest.indexOf(QLatin1String(":dbo"), 0, Qt::CaseInsensitive), 4);
        return entry.contains(rest, Qt::CaseInsensitive);
    }
    return defaultDatabase.compare(entry, Qt::CaseInsensitive) == 0;
}

int compareListTexts(const QString &a, const QString &b, const FormatSettings &fs, const QDateTime &now)
{
    // Both texts must convert, otherwise the pair falls through to the next comparison. With
    // month-first dates 9/30/2024 sorts before 10/2/2024, which plain text order would reverse.
    const auto da = TryLocaleStrToDate(a, fs, now), db = TryLocaleStrToDate(b, fs, now);
    if (da && db)
        return *da < *db ? -1 : (*db < *da ? 1 : 0);
    const auto ta = TryLocaleStrToDateTime(a, fs, now), tb = TryLocaleStrToDateTime(b, fs, now);
    if (ta && tb)
        return *ta < *tb ? -1 : (*tb < *ta ? 1 : 0);
    return a.compare(b, Qt::CaseInsensitive);
}

} // namespace kv::inquiry
