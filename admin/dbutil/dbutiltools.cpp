/*
 * Carries out the tools' work on the database: replacing inquiry paths, moving unique number
 * counters, editing settings rows and composing the support report. Each tool reaches the database
 * through the TMaindata it was given. Most failures travel back as a Result for the page to show,
 * while CMPathReplace::replace talks to the user itself. Settings rows are known to the page by a
 * text that entries() composes and that load() and save() take apart again, so the two sides must
 * agree on its form.
 */
#include "dbutiltools.h"

#include <db/recordset.h>
#include <foundation/parsertools.h>
#include <prompter/prompter.h>
#include <settings/globalsettingstable.h>
#include <settings/usersettingstable.h>
#include <supportinfo/secretmask.h>

#include <QLocale>

namespace kv::dbutil {

Result<QStringList> CMPathReplace::paths()
{
    auto rows = m_data.connection().query(QStringLiteral("SELECT DISTINCT DATADIR FROM INQUIRY"));
    if (!rows)
        return rows.failure();
    QStringList out;
    for ((*rows)->first(); !(*rows)->eof(); (*rows)->next()) {
        const QString path = (*rows)->value(0).toString();
        // DISTINCT still returns NULL and an empty text as two rows, and both read as an empty
        // string here. The test merges them into the single empty entry that replace() expects.
        if (!out.contains(path))
            out << path;
    }
    return out;
}

// Ends a folder with a separator of the kind it already uses: "D:/Data" becomes "D:/Data/",
// "D:\Data" becomes "D:\Data\", and a path with both kinds or neither gets a backslash. Text
// containing ":DBO" or "MSSQL:" in any case is returned untouched, as is one that already ends in
// a separator.
QString CMPathReplace::storedPath(const QString &typed)
{
    if (typed.contains(QLatin1String(":DBO"), Qt::CaseInsensitive) || typed.contains(QLatin1String("MSSQL:"), Qt::CaseInsensitive))
        return typed;
    if (typed.endsWith(u'\\') || typed.endsWith(u'/'))
        return typed;
    return typed + (typed.contains(u'/') && !typed.contains(u'\\') ? u'/' : u'\\');
}

// Checks the input, asks for confirmation and only then writes. The result is the number of
// inquiries changed, which may be 0; nullopt means that nothing was reported as changed, because
// of missing input, a declined confirmation or a database error.
std::optional<int> CMPathReplace::replace(const std::optional<QString> &selected, const QString &newPath, prompt::Prompter &prompter)
{
    if (newPath.isEmpty()) {
        prompter.error(dbutiltexts::title(), tooltexts::blankPath());
        return std::nullopt;
    }
    if (!selected) {
        prompter.error(dbutiltexts::title(), tooltexts::noSelection());
        return std::nullopt;
    }
    if (!prompter.confirm(dbutiltexts::title(), tooltexts::confirmReplace()))
        return std::nullopt;
    // The new path is brought to its stored form, but the old one is compared just as it was read,
    // since it has to match what the rows hold. An empty selection needs its own statement because
    // in SQL a comparison with NULL using = is not true, so those rows would be missed.
    const QString stored = storedPath(newPath);
    // Inquiries without a location hold NULL or an empty text: both are the empty entry.
    auto changed = selected->isEmpty()
                       ? m_data.RunCommand(QStringLiteral("UPDATE INQUIRY SET DATADIR = :new WHERE DATADIR IS NULL OR DATADIR = ''"),
                                           {{QStringLiteral(":new"), stored}})
                       : m_data.RunCommand(QStringLiteral("UPDATE INQUIRY SET DATADIR = :new WHERE DATADIR = :old"),
                                           {{QStringLiteral(":new"), stored}, {QStringLiteral(":old"), *selected}});
    if (!changed) {
        prompter.error(dbutiltexts::title(), changed.error());
        return std::nullopt;
    }
    prompter.information(dbutiltexts::title(), tooltexts::replaced());
    return *changed;
}

Result<QList<UniqueNumber>> UniqueNumbers::load()
{
    auto rows = m_data.connection().query(QStringLiteral("SELECT TABLE_NAME, NEXTNUM FROM UNIQNUMS ORDER BY UNIQNUMS_ID"));
    if (!rows)
        return rows.failure();
    QList<UniqueNumber> out;
    for ((*rows)->first(); !(*rows)->eof(); (*rows)->next())
        out.append({(*rows)->value(0).toString(), (*rows)->value(1).toLongLong()});
    return out;
}

// Changes an existing counter and does not create one. An update that matches no row is not an
// error to the database, so the count of 0 is turned into NotFound here.
Result<void> UniqueNumbers::setNext(const QString &table, qint64 next)
{
    auto changed = m_data.RunCommand(QStringLiteral("UPDATE UNIQNUMS SET NEXTNUM = :next WHERE TABLE_NAME = :table"),
                                     {{QStringLiteral(":next"), next}, {QStringLiteral(":table"), table}});
    if (!changed)
        return changed.failure();
    if (*changed == 0)
        return makeError(ErrorKind::NotFound, QStringLiteral("There is no unique number counter \"%1\".").arg(table));
    return {};
}

// Lists global rows first, then the users' rows. An entry reads GLOBALSETTINGS, separator, key, or
// USERSETTINGS, separator, operator, separator, key. If either table cannot be read the whole list
// fails, rather than appearing to be complete.
Result<QStringList> SettingsRows::entries()
{
    QStringList out;
    auto global = GlobalSettingsTable(m_data.connection()).groupNames(GlobalSettingsTable::Order::ByKey);
    if (!global)
        return global.failure();
    for (const QString &key : std::as_const(*global))
        out << QStringLiteral("GLOBALSETTINGS") + separator() + key;
    auto user = UserSettingsTable(m_data.connection()).entries();
    if (!user)
        return user.failure();
    for (const UserSettingsTable::Entry &entry : std::as_const(*user))
        out << QStringLiteral("USERSETTINGS") + separator() + entry.operId + separator() + entry.key;
    return out;
}

namespace {

// Tokens are counted from 1, the first being the table's name. Whatever is not GLOBALSETTINGS is
// handled as a user's row by load() and save().
bool isGlobal(const QString &entry)
{
    return GetToken(entry, QString(SettingsRows::separator()), 1).compare(QLatin1String("GLOBALSETTINGS"), Qt::CaseInsensitive) == 0;
}

// In a global entry the second token is the key; in a user's entry it is the operator and the key
// comes third.
QString globalKey(const QString &entry) { return GetToken(entry, QString(SettingsRows::separator()), 2); }

// A user's row is addressed by its operator and key.
QString userOperator(const QString &entry) { return GetToken(entry, QString(SettingsRows::separator()), 2); }
QString userKey(const QString &entry) { return GetToken(entry, QString(SettingsRows::separator()), 3); }

Error rowGone(const QString &entry)
{
    return makeError(ErrorKind::NotFound, QStringLiteral("The settings row \"%1\" no longer exists.").arg(entry));
}

} // namespace

// The tables answer on two levels: the outer Result fails when the database does, and the inner
// value is empty when the row is not there. Hence the two tests and the double dereference. A row
// can vanish between listing and loading if someone else deletes it.
Result<QString> SettingsRows::load(const QString &entry)
{
    if (isGlobal(entry)) {
        auto data = GlobalSettingsTable(m_data.connection()).groupData(globalKey(entry));
        if (!data)
            return data.failure();
        if (!*data)
            return rowGone(entry);
        return **data;
    }
    auto data = UserSettingsTable(m_data.connection()).dataOfOperator(userOperator(entry), userKey(entry));
    if (!data)
        return data.failure();
    if (!*data)
        return rowGone(entry);
    return **data;
}

Result<void> SettingsRows::save(const QString &entry, const QString &text)
{
    // The 0 is a placeholder that one of the two branches replaces before it is tested.
    Result<int> changed = 0;
    if (isGlobal(entry)) {
        changed = GlobalSettingsTable(m_data.connection()).replaceGroupData(globalKey(entry), text);
    } else {
        changed = UserSettingsTable(m_data.connection()).replaceDataOfOperator(userOperator(entry), userKey(entry), text);
    }
    if (!changed)
        return changed.failure();
    // No row replaced means that the entry is gone; the text is then reported as not saved instead
    // of being dropped silently.
    if (*changed == 0)
        return rowGone(entry);
    return {};
}

// Puts the report together line by line: the connection, the workstation, then each global
// settings row. If the settings cannot be read the failure is returned and the lines gathered so
// far are discarded.
Result<QStringList> buildTechSupportReport(TMaindata &data, const SupportReportOptions &options)
{
    // Both sources can be supplied by the caller, which makes the report repeatable; without them
    // the real machine and the current time are used.
    const WorkstationInfo w = options.workstation ? options.workstation() : WorkstationInfo::current();
    const QDateTime now = options.clock ? options.clock() : QDateTime::currentDateTime();
    const QLocale c = QLocale::c();
    // The C locale keeps the month in English on every machine, as in "05-Mar-21 14:30:00". An
    // invalid date leaves the value blank after its label.
    auto biosDate = [&] { return w.biosDate.isValid() ? c.toString(w.biosDate, QStringLiteral("dd-MMM-yy hh:mm:ss")) : QString(); };
    QStringList lines{QStringLiteral("Kelvaro Configuration"), QStringLiteral("======================"),
                      QStringLiteral("Server Directory: ") + data.ServerDir(), QStringLiteral("ADO Connection: ") + data.connectionText(),
                      QString(), QStringLiteral("Workstation Information"), QStringLiteral("=======================")};
    lines << QStringLiteral("Operating System: ") + w.operatingSystem << QStringLiteral("Total phyRAM:     ") + QString::number(w.physicalRam)
          << QStringLiteral("Total logRAM:     ") + QString::number(w.logicalRam) << QStringLiteral("Computer Name:    ") + w.computerName
          << QStringLiteral("Computer User:    ") + w.computerUser << QStringLiteral("BIOS Name:        ") + w.biosName
          << QStringLiteral("BIOS Copyright:   ") + w.biosCopyright << QStringLiteral("BIOS Date:        ") + biosDate()
          << QStringLiteral("Report Created    ") + options.formats.formatDateTime(options.formats.shortDateFormat, now) + u' ' +
                 options.formats.formatDateTime(options.formats.shortTimeFormat, now);
    lines << QString() << QString() << QStringLiteral("Configuration Settings (from the GlobalSettings table")
          << QStringLiteral("======================");
    auto rows = GlobalSettingsTable(data.connection()).allRows();
    if (!rows)
        return rows.failure();
    for (const auto &row : *rows) {
        lines << QStringLiteral("***** ") + row.key;
        // Every password, key, token and sealed value reads as asterisks.
        lines << secretmask::maskSettingsText(row.data.trimmed());
    }
    return lines;
}

} // namespace kv::dbutil
