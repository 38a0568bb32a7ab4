/*
 * Holds a copy of the LAUNCH table in memory, with a selection made of row positions, and saves,
 * deletes and launches items from it. open fills the rows and resets the selection; post and
 * deleteSelected call it again after their writes, so positions remembered from before a save or
 * delete no longer apply. Database failures go back to the caller as results, while validation
 * messages and launch failures are shown through the prompter.
 */
#include "launchmanagercontroller.h"

#include "linklist.h"

#include <db/connection.h>
#include <settings/globalsettingstable.h>

#include <QDir>
#include <QFileInfo>

namespace kv::launchpad {

// The checks run in a fixed order and stop at the first that fails, so the user sees one message
// at a time and the returned field is the one it speaks of.
LaunchItemPropsController::Field LaunchItemPropsController::validate(const QString &description, const QString &file)
{
    if (description.isEmpty()) {
        m_prompter.information(QStringLiteral("Information"), QStringLiteral("You must fill in a description before saving the changes."));
        return Field::Description;
    }
    if (file.isEmpty()) {
        m_prompter.information(QStringLiteral("Information"), QStringLiteral("You must specify a file name before saving the changes."));
        return Field::File;
    }
    // A web address has no file on disk, so anything that passes the loose address test skips the
    // existence check.
    if (!looksLikeWebAddress(file) && !QFileInfo::exists(file)) {
        m_prompter.information(QStringLiteral("Information"),
                               QStringLiteral("The filename specified does not exist.\nPlease correct this before saving the changes."));
        return Field::File;
    }
    return Field::None;
}

// "C:/tools/app.exe" gives "C:/tools". A bare "app.exe" gives an empty string, because QFileInfo
// would answer "." for it. Whether the folder exists is not checked.
QString LaunchItemPropsController::browseFolder(const QString &file)
{
    const QFileInfo info(file);
    return file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')) ? info.path() : QString();
}

LaunchManagerController::LaunchManagerController(std::shared_ptr<db::Connection> connection, prompt::Prompter &prompter,
                                                 launch::Launcher &launcher, Options options)
    : m_connection(std::move(connection)), m_prompter(prompter), m_launcher(launcher), m_options(std::move(options))
{
    // newRow calls the clock without a check, and calling an empty std::function throws. The
    // member is tested because the parameter has been moved from.
    if (!m_options.clock)
        m_options.clock = [] { return QDateTime::currentDateTime(); };
}

Result<void> LaunchManagerController::open()
{
    auto rs = m_connection->query(QStringLiteral(
        "select LAUNCH_ID, LAUNCHDATE, LAUNCHDESC, LAUNCHFILE, LAUNCHPARM, LAUNCHUSER, TEMPID from LAUNCH order by LAUNCH_ID"));
    // A failed query returns before the old rows are cleared.
    if (!rs)
        return rs.failure();
    m_rows.clear();
    // Values are taken by position, so this order must match the select list. A null TEMPID
    // converts to 0 and reads as not an inquiry item.
    for (auto &r = **rs; !r.eof(); r.next())
        m_rows.append({r.value(0).toInt(), r.value(1).toDateTime(), r.value(2).toString(), r.value(3).toString(),
                       r.value(4).toString(), r.value(5).toString(), r.value(6).toInt() == 1});
    auto group = GlobalSettingsTable(*m_connection).hasGroup(QStringLiteral("InqLaunch"));
    if (!group)
        return group.failure();
    m_inquiryOffered = *group;
    m_selection.clear();
    m_current = m_rows.isEmpty() ? -1 : 0;
    if (!m_rows.isEmpty())
        m_selection.insert(0);
    return {};
}

// Positions outside the rows are dropped, which lets deleteSelected and launchSelected index
// m_rows without checking. With three rows, {1, 5} becomes {1} and the current row becomes 1; with
// none or several selected, the current row stays as it was.
void LaunchManagerController::setSelection(const QSet<int> &rows)
{
    m_selection.clear();
    for (int row : rows)
        if (row >= 0 && row < m_rows.size())
            m_selection.insert(row);
    if (m_selection.size() == 1)
        m_current = *m_selection.begin();
}

// The id stays 0, which is what makes post insert the row instead of updating one.
LaunchRow LaunchManagerController::newRow(const QString &file) const
{
    LaunchRow row;
    row.created = m_options.clock();
    row.createdBy = m_options.operId;
    row.file = file;
    return row;
}

LaunchRow LaunchManagerController::droppedRow(const QString &name) const
{
    // The cut comes before the trim, so a 300-character name with two leading blanks ends up with
    // at most 258 characters.
    return newRow(name.left(260).trimmed());
}

Result<void> LaunchManagerController::post(const LaunchRow &row, bool writeInquiryFlag)
{
    // An item that is not for inquiries is stored as NULL, not 0.
    const QVariant tempId = row.inquiryItem ? QVariant(1) : QVariant();
    if (row.id == 0) {
        db::Params values{{QStringLiteral("LAUNCHDATE"), row.created},
                          {QStringLiteral("LAUNCHDESC"), row.description},
                          {QStringLiteral("LAUNCHFILE"), row.file},
                          {QStringLiteral("LAUNCHPARM"), row.parameters},
                          {QStringLiteral("LAUNCHUSER"), row.createdBy}};
        // Without the flag the column is not named at all, so an update keeps the TEMPID already
        // stored.
        if (writeInquiryFlag)
            values.append({QStringLiteral("TEMPID"), tempId});
        auto id = m_connection->insert(QStringLiteral("LAUNCH"), QStringLiteral("LAUNCH_ID"), values);
        if (!id)
            return id.failure();
    } else {
        // LAUNCHDATE and LAUNCHUSER are left out, so an edit keeps the original creation time and
        // user.
        QString sql = QStringLiteral("update LAUNCH set LAUNCHDESC = :descr, LAUNCHFILE = :file, LAUNCHPARM = :parm");
        db::Params values{{QStringLiteral(":descr"), row.description},
                          {QStringLiteral(":file"), row.file},
                          {QStringLiteral(":parm"), row.parameters},
                          {QStringLiteral(":id"), row.id}};
        if (writeInquiryFlag) {
            sql += QStringLiteral(", TEMPID = :temp");
            values.append({QStringLiteral(":temp"), tempId});
        }
        auto rows = m_connection->execute(sql + QStringLiteral(" where LAUNCH_ID = :id"), values);
        if (!rows)
            return rows.failure();
        // No row with this id was left to update, so the edit is reported as a conflict and not
        // taken for a success.
        if (*rows == 0)
            return makeError(ErrorKind::Conflict, QStringLiteral("The launch item was deleted by another user meanwhile"));
    }
    // Reading again gives an inserted item its real id and moves the selection back to the first
    // row.
    return open();
}

Result<bool> LaunchManagerController::deleteSelected()
{
    // Nothing selected also gives false, without asking.
    if (m_selection.isEmpty())
        return false;
    if (!m_prompter.confirm(QStringLiteral("Confirm"), QStringLiteral("Delete selected launch item(s)")))
        return false;
    // m_rows does not change until open runs below, so the selected positions keep pointing at the
    // right ids throughout the loop.
    for (int row : m_selection) {
        auto deleted = m_connection->execute(QStringLiteral("delete from LAUNCH where LAUNCH_ID = :id"),
                                             {{QStringLiteral(":id"), m_rows[row].id}});
        if (!deleted)
            return deleted.failure();
    }
    if (auto reopened = open(); !reopened)
        return reopened.failure();
    return true;
}

bool LaunchManagerController::launchSelected()
{
    if (!canLaunch())
        return false;
    // canLaunch has made sure that exactly one row is selected, so begin() can be dereferenced.
    const LaunchRow &row = m_rows[*m_selection.begin()];
    auto launched = launchItem(m_launcher, row.file, row.parameters);
    if (!launched) {
        m_prompter.error(QStringLiteral("Error"), QStringLiteral("Unable to execute the launchpad item\n") + launched.error());
        return false;
    }
    return true;
}

} // namespace kv::launchpad
