/*
 * Keeps settings groups in memory as lists of lines, loads a group when it is first needed and
 * writes it back as one text on request. Reads and edits go through EnsureGroup, which finds the
 * cached list or has it loaded from GlobalSettings; edits stay in that list until a save.
 * TConfigureKelvaroSettings treats a group without a row as empty, while TKelvaroSettings raises
 * an error and remembers the absence. Database results pass through take, which turns failures
 * into exceptions.
 */
#include "kelvarosettings.h"

#include "globalsettingstable.h"

#include <foundation/exceptionclasses.h>

#include <core/exception.h>
#include <core/softassert.h>
#include <db/connection.h>
#include <registry/registry.h>
#include <serverfolder/serverfolder.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kv {

namespace {

[[noreturn]] void raiseDatabaseError(const QString &message)
{
    throw Exception(message);
}

// Unwraps a result, or raises its error text as an exception, so the methods below can use
// database values without testing each one.
template <typename T>
T take(Result<T> result)
{
    if (!result)
        raiseDatabaseError(result.error());
    return std::move(result).value();
}

// The form for statements without a value: calling it is what keeps a failed write from passing
// unnoticed.
void take(Result<void> result)
{
    if (!result)
        raiseDatabaseError(result.error());
}

// The executable's path can be asked for only while an application object exists. Without one the
// application name is used, and a fixed name if that is empty too.
QString defaultProgramName()
{
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Kelvaro") : name;
}

} // namespace

// The registry may be null; GetServerPath then reports the installation as missing unless a path
// was forced. Program name and clock start with working defaults that the setters can replace.
TConfigureKelvaroSettings::TConfigureKelvaroSettings(std::shared_ptr<db::Connection> connection,
                                                     const registry::Registry *registry)
    : m_connection(std::move(connection)), m_registry(registry), m_programName(defaultProgramName()),
      m_clock([] { return QDateTime::currentDateTime(); })
{
}

TConfigureKelvaroSettings::~TConfigureKelvaroSettings() = default;

// Accepts CR LF, a lone CR and a lone LF as line ends. Blank lines are kept, but a final line end
// adds no extra line: "A=1\r\n\r\nB=2\r\n" gives "A=1", "" and "B=2".
QStringList TConfigureKelvaroSettings::SplitSettingsText(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n) {
        const qsizetype start = p;
        while (p < n && text.at(p) != QLatin1Char('\r') && text.at(p) != QLatin1Char('\n'))
            ++p;
        lines << text.mid(start, p - start);
        // CR is tested before LF so that the pair counts as one line end; two separate ends would
        // produce a blank line.
        if (p < n && text.at(p) == QLatin1Char('\r'))
            ++p;
        if (p < n && text.at(p) == QLatin1Char('\n'))
            ++p;
    }
    return lines;
}

// The last line is ended as well, so SplitSettingsText gives the same list back for lines that
// hold no line breaks. An empty list gives an empty text.
QString TConfigureKelvaroSettings::JoinSettingsText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

qsizetype TConfigureKelvaroSettings::IndexOfName(const QStringList &lines, const QString &SettingName)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype eq = lines.at(i).indexOf(QLatin1Char('='));
        // Only the part before the first '=' is compared, without trimming, so "Host =x" is not
        // found as "Host". Lines without '=' are skipped, and the first match wins.
        if (eq >= 0 && QStringView(lines.at(i)).left(eq).compare(SettingName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TConfigureKelvaroSettings::GetServerPath()
{
    // A forced path is returned without looking at the registry or the disk.
    if (!m_serverPath.isEmpty())
        return m_serverPath;
    const QString key = registry::productKey();
    // In the registry stand-in the product key is the whole file, so an
    // installation without any value of its own counts as a missing key.
    const bool installed = m_registry && m_registry->keyExists(key)
                           && !(m_registry->valueNames(key).isEmpty() && m_registry->subKeys(key).isEmpty());
    if (!installed) {
        throw EFatalConfigurationError::createFmt(
            QStringLiteral("Unable to locate the %s registry key\r\nQuenlix Kelvaro may not be property installed."),
            {key});
    }
    // The folder is read as every program reads it; a blank value names no
    // folder at all (it would otherwise pass as the root folder) and is
    // refused too.
    const auto server = ServerFolder::fromRegistry(*m_registry);
    // A failed read becomes an empty path, so it ends in the same exception as a folder that does
    // not exist. The result is not stored: the next call reads the registry again.
    const QString folder = server ? server->path() : QString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        throw EFatalConfigurationError::createFmt(
            QStringLiteral("The \"%s\" directory specified in the ServerDir registry value does not exist"),
            {folder});
    }
    return folder;
}

void TConfigureKelvaroSettings::ForceServerPath(const QString &NewPath)
{
    // Uses the default mapper, not the registry's path rules. A blank path empties the field,
    // which brings the registry's folder back into use.
    m_serverPath = ServerFolder::fromStored(NewPath).path();
}

std::optional<TConfigureKelvaroSettings::GroupRow> TConfigureKelvaroSettings::ReadGroupRow(const QString &SettingsGroup)
{
    // A database error raises here, so an empty return means that the query worked and found no
    // row.
    const auto row = take(GlobalSettingsTable(*m_connection).firstRow(SettingsGroup));
    if (!row)
        return std::nullopt;
    return GroupRow{row->id, row->data};
}

// The list is owned through a pointer, so its address stays good while other groups are added,
// until this group is dropped.
QStringList *TConfigureKelvaroSettings::FindGroup(const QString &SettingsGroup)
{
    for (auto &[name, lines] : m_groups) {
        if (name.compare(SettingsGroup, Qt::CaseInsensitive) == 0)
            return lines.get();
    }
    return nullptr;
}

bool TConfigureKelvaroSettings::IsGroupLoaded(const QString &SettingsGroup) const
{
    for (const auto &entry : m_groups) {
        if (entry.first.compare(SettingsGroup, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// May query the database and may raise. The reference it returns ends when the group is reloaded
// or dropped, so callers should not keep it across such calls.
QStringList &TConfigureKelvaroSettings::EnsureGroup(const QString &SettingsGroup)
{
    if (QStringList *lines = FindGroup(SettingsGroup))
        return *lines;
    LoadMissingGroup(SettingsGroup);
    // Loading returns nothing itself; the list has to be looked up again in the cache.
    QStringList *lines = FindGroup(SettingsGroup);
    if (!KV_CHECK(lines != nullptr)) {
        // A LoadSettings that neither cached the group nor raised: keep an
        // empty group rather than hand out nothing.
        CacheGroup(SettingsGroup, {});
        lines = FindGroup(SettingsGroup);
    }
    return *lines;
}

void TConfigureKelvaroSettings::CacheGroup(const QString &SettingsGroup, QStringList lines)
{
    // Removing the old entry first keeps one list per name whatever its letter case. References to
    // the old list end here.
    DropGroup(SettingsGroup);
    m_groups.emplace_back(SettingsGroup, std::make_unique<QStringList>(std::move(lines)));
}

void TConfigureKelvaroSettings::DropGroup(const QString &SettingsGroup)
{
    std::erase_if(m_groups, [&](const auto &entry) {
        return entry.first.compare(SettingsGroup, Qt::CaseInsensitive) == 0;
    });
}

// Loading on demand is a step apart from LoadSettings, so that it can refuse a group known to be
// absent while an explicit load still asks the database.
void TConfigureKelvaroSettings::LoadMissingGroup(const QString &SettingsGroup) { LoadSettings(SettingsGroup); }

void TConfigureKelvaroSettings::LoadSettings(const QString &SettingsGroup)
{
    (void)ReloadGroup(SettingsGroup);
}

bool TConfigureKelvaroSettings::ReloadGroup(const QString &SettingsGroup)
{
    // Dropped before the query: if the read raises, no old lines remain and the next access tries
    // again.
    DropGroup(SettingsGroup);
    const auto row = ReadGroupRow(SettingsGroup);
    // A missing row is cached as an empty group, so later reads need no query; the return value
    // still tells the two apart.
    CacheGroup(SettingsGroup, row ? SplitSettingsText(row->data) : QStringList());
    return row.has_value();
}

void TConfigureKelvaroSettings::LoadAllSettings()
{
    // Unsaved edits of the loaded groups are lost here, even if the query that follows raises.
    m_groups.clear();
    const QStringList names = take(GlobalSettingsTable(*m_connection).groupNames(GlobalSettingsTable::Order::ById));
    for (const QString &name : std::as_const(names)) {
        if (!name.isEmpty())
            LoadSettings(name);
    }
}

QString TConfigureKelvaroSettings::GetSetting(const QString &SettingsGroup, const QString &SettingName)
{
    const QStringList &lines = EnsureGroup(SettingsGroup);
    const qsizetype i = IndexOfName(lines, SettingName);
    if (i < 0)
        return {};
    // Cuts at the first '=' only, so "Url=a=b" gives "a=b". "Url=" gives an empty text, the same
    // answer as a missing line.
    return lines.at(i).mid(lines.at(i).indexOf(QLatin1Char('=')) + 1);
}

QString TConfigureKelvaroSettings::GetSettingDef(const QString &SettingsGroup, const QString &SettingName,
                                                 const QString &SettingDefault)
{
    QString value;
    // Only configuration errors lead to the default. A database error passes through, so a broken
    // connection is not mistaken for an unset value.
    try {
        value = GetSetting(SettingsGroup, SettingName);
    } catch (const EFatalConfigurationError &) {
        value.clear(); // a missing group is as good as a missing value here
    }
    return value.isEmpty() ? SettingDefault : value;
}

QStringList &TConfigureKelvaroSettings::GetSettingGroup(const QString &SettingsGroup)
{
    return EnsureGroup(SettingsGroup);
}

QString TConfigureKelvaroSettings::GetSettingGroupText(const QString &SettingsGroup)
{
    // Built from the cached lines, so edits not yet saved are included.
    return JoinSettingsText(EnsureGroup(SettingsGroup));
}

void TConfigureKelvaroSettings::SetSettingGroupText(const QString &SettingsGroup, const QString &text)
{
    // Assigns into the existing list, so references from GetSettingGroup stay valid and see the
    // new lines. Nothing is written to the database.
    EnsureGroup(SettingsGroup) = SplitSettingsText(text);
}

void TConfigureKelvaroSettings::SetSetting(const QString &SettingsGroup, const QString &SettingName,
                                           const QString &NewValue)
{
    QStringList &lines = EnsureGroup(SettingsGroup);
    const qsizetype i = IndexOfName(lines, SettingName);
    if (i < 0) {
        // A new setting goes at the end. An empty value is kept as "Name=" here, whereas
        // TKelvaroSettings removes the line.
        lines << SettingName + QLatin1Char('=') + NewValue;
        return;
    }
    // The name keeps the spelling it was stored with.
    const QString stored = lines.at(i).left(lines.at(i).indexOf(QLatin1Char('=')));
    lines[i] = stored + QLatin1Char('=') + NewValue;
}

void TConfigureKelvaroSettings::DeleteSetting(const QString &SettingsGroup, const QString &SettingName)
{
    QStringList &lines = EnsureGroup(SettingsGroup);
    qsizetype i = IndexOfName(lines, SettingName);
    if (i < 0) {
        // A line without "=" can only be removed by naming it whole.
        for (qsizetype j = 0; j < lines.size() && i < 0; ++j) {
            if (lines.at(j).compare(SettingName, Qt::CaseInsensitive) == 0)
                i = j;
        }
    }
    // An unknown name leaves the group unchanged and raises nothing.
    if (i >= 0)
        lines.removeAt(i);
}

void TConfigureKelvaroSettings::DeleteSettingGroup(const QString &SettingsGroup)
{
    if (!KV_CHECK(!SettingsGroup.isEmpty() && "SettingsGroup is an empty string"))
        return;
    // The cached lines go first, so they are gone even if the deletion raises. A later
    // SaveAllSettings then has no entry that would write the group back.
    DropGroup(SettingsGroup);
    if (const auto row = ReadGroupRow(SettingsGroup)) {
        take(GlobalSettingsTable(*m_connection).deleteRow(row->id));
    }
}

QString TConfigureKelvaroSettings::LastUserStamp() const
{
    if (!m_curUser.isEmpty())
        return m_curUser;
    // Without a user, the first eight characters of the program name sign the row: "scheduler"
    // becomes "schedule".
    return m_programName.left(8);
}

void TConfigureKelvaroSettings::SaveSettings(const QString &SettingsGroup)
{
    if (!KV_CHECK(!SettingsGroup.isEmpty() && "Settingsgroup is an empty string"))
        return;
    // Taken before the row is looked up; a group not yet in memory is loaded by this call and then
    // written back.
    const QString text = JoinSettingsText(EnsureGroup(SettingsGroup));
    const QDateTime now = m_clock();
    // The row is looked up at each save, not remembered from loading. One deleted in the meantime
    // is therefore added again, and an existing one is replaced whole.
    const auto row = ReadGroupRow(SettingsGroup);
    if (!row) {
        take(GlobalSettingsTable(*m_connection).addGroupStamped(SettingsGroup, text, LastUserStamp(), now));
        return;
    }
    // A group whose lines were all removed is written as an empty text too:
    // keeping the old text would bring the removed settings back on the next load.
    take(GlobalSettingsTable(*m_connection).replaceRowStamped(row->id, text, LastUserStamp(), now));
}

void TConfigureKelvaroSettings::SaveAllSettings()
{
    // The names are copied first because SaveSettings goes through EnsureGroup, which can change
    // the list of groups. If one save raises, the groups after it are not written.
    QStringList names;
    for (const auto &entry : m_groups)
        names << entry.first;
    for (const QString &name : std::as_const(names))
        SaveSettings(name);
}

void TConfigureKelvaroSettings::SetCurrentUser(const QString &userId) { m_curUser = userId; }
// SaveSettings calls the clock for each stamp, so the function given must be callable.
void TConfigureKelvaroSettings::SetClock(Clock clock) { m_clock = std::move(clock); }
void TConfigureKelvaroSettings::SetProgramName(const QString &name) { m_programName = name; }

void TKelvaroSettings::raiseAbsent(const QString &SettingsGroup)
{
    throw EFatalConfigurationError::createFmt(QStringLiteral("Unable to locate the %s settings group"), {SettingsGroup});
}

bool TKelvaroSettings::IsGroupAbsent(const QString &SettingsGroup) const
{
    return m_absent.contains(SettingsGroup, Qt::CaseInsensitive);
}

void TKelvaroSettings::LoadMissingGroup(const QString &SettingsGroup)
{
    // A group once found absent raises at once without another query, until LoadSettings or
    // LoadAllSettings clears the note.
    if (IsGroupAbsent(SettingsGroup))
        raiseAbsent(SettingsGroup);
    LoadSettings(SettingsGroup);
}

void TKelvaroSettings::LoadSettings(const QString &SettingsGroup)
{
    DropGroup(SettingsGroup);
    // The cached lines and the absence note are both cleared before the query. If it raises a
    // database error, the group counts as unknown and the next access asks again.
    m_absent.removeIf([&](const QString &name) { return name.compare(SettingsGroup, Qt::CaseInsensitive) == 0; });
    const auto row = ReadGroupRow(SettingsGroup);
    if (!row) {
        // Noted before raising, since nothing after the raise runs.
        m_absent.append(SettingsGroup);
        raiseAbsent(SettingsGroup);
    }
    CacheGroup(SettingsGroup, SplitSettingsText(row->data));
}

void TKelvaroSettings::LoadAllSettings()
{
    // Groups noted as absent may have gained a row since, so they are forgotten before everything
    // is read anew.
    m_absent.clear();
    TConfigureKelvaroSettings::LoadAllSettings();
}

void TKelvaroSettings::SetSetting(const QString &SettingsGroup, const QString &SettingName, const QString &NewValue)
{
    if (!KV_CHECK(!SettingsGroup.isEmpty() && "SettingsGroup is an empty string"))
        return;
    if (!KV_CHECK(!SettingName.isEmpty() && "SettingName is an empty string"))
        return;
    // The group is loaded even when the value is empty, so removing a setting from an absent group
    // raises too.
    QStringList &lines = EnsureGroup(SettingsGroup);
    const qsizetype i = IndexOfName(lines, SettingName);
    // An empty value means removal: GetSetting answers an empty text either way, and no "Name="
    // line is left behind.
    if (NewValue.isEmpty()) {
        if (i >= 0)
            lines.removeAt(i);
        return;
    }
    // The name takes the caller's spelling: setting "PORT" to 26 turns "port=25" into "PORT=26",
    // where TConfigureKelvaroSettings would keep "port=26".
    const QString line = SettingName + QLatin1Char('=') + NewValue;
    if (i < 0)
        lines << line;
    else
        lines[i] = line;
}

} // namespace kv
