/*
 * Keeps named column layouts in a database table and puts one of them, or the built-in factory
 * layout, on the grid. load() fills the cached list of names that selecting, saving and deleting
 * read, so it has to run before initialSelection() can offer a name. A layout change takes two
 * steps in a fixed order: first the layout text, then the captions configured for the user fields.
 * The default view is just a name in the settings, so it may point to a view that no longer
 * exists; the first name then takes its place.
 */
#include "queueviews.h"

#include <grid/gridlayout.h>
#include <grid/gridsupport.h>

#include <core/exception.h>
#include <db/connection.h>
#include <db/recordset.h>
#include <prompter/prompter.h>
#include <settings/ikelvarosettings.h>

namespace kv::queues {

namespace {

const QString kOptions = QStringLiteral("Options");
const QString kDefCurrentView = QStringLiteral("DefCurrentView");
const QString kCaption = QStringLiteral("Quenlix Kelvaro");


} // namespace

QString completeSavedView(const QString &viewData)
{
    QStringList lines = grid::splitLayoutText(viewData);
    lines.sort();
    // Only the part before the first '=' is compared, so a caption that mentions DAYS_OPEN does
    // not count, while a line starting "Days_Open=" does.
    const bool hasDaysOpen = std::any_of(lines.cbegin(), lines.cend(), [](const QString &l) {
        return l.section(QLatin1Char('='), 0, 0).compare(QLatin1String("DAYS_OPEN"), Qt::CaseInsensitive) == 0;
    });
    if (!hasDaysOpen) {
        lines << hiddenDaysOpenLine();
        // The new line was appended at the end and has to be sorted into place: CONTACT, STATUS
        // becomes CONTACT, DAYS_OPEN, STATUS.
        lines.sort();
    }
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString settingOr(IKelvaroSettings &settings, const QString &group, const QString &name, const QString &fallback)
{
    try {
        return settings.GetSettingDef(group, name, fallback);
    } catch (const std::exception &) {
        // Every standard exception ends here, so callers get the fallback for a failed read just
        // as for a missing group.
        return fallback;
    }
}

void applyUserPrompts(grid::tGridSupport &grid, IKelvaroSettings &settings)
{
    for (int i = 1; i <= 7; ++i) {
        // For i = 3 this reads User3Prompt and captions CONUSRFLD3. A missing setting comes back
        // as the empty fallback and is skipped like an empty one.
        const QString prompt = settingOr(settings, QStringLiteral("PROMPTS"), QStringLiteral("User%1Prompt").arg(i));
        if (!prompt.isEmpty())
            grid.AlterFieldPrompt(QStringLiteral("CONUSRFLD%1").arg(i), prompt);
    }
}

CurrentViews::CurrentViews(std::shared_ptr<db::Connection> connection, IKelvaroSettings &settings, grid::tGridSupport &grid,
                           prompt::Prompter *prompter)
    : m_connection(std::move(connection)), m_settings(settings), m_grid(grid), m_prompter(prompter)
{
}

QStringList CurrentViews::load()
{
    m_names.clear();
    auto rs = valueOrThrow(m_connection->query(QStringLiteral("SELECT VIEWNAME FROM CURRENTVIEWS ORDER BY VIEWNAME")));
    for (; !rs->eof(); rs->next())
        m_names << rs->value(0).toString();
    // Taken before the placeholder is added; otherwise an empty table would report rows and the
    // lone "Default" would pass for a stored view.
    m_hasRows = !m_names.isEmpty();
    if (!m_hasRows)
        m_names << QStringLiteral("Default");
    // The box sorts its items.
    std::sort(m_names.begin(), m_names.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return m_names;
}

QString CurrentViews::defaultName() { return settingOr(m_settings, kOptions, kDefCurrentView, QStringLiteral("Default")); }

QString CurrentViews::initialSelection()
{
    const QString name = defaultName();
    // This match is case-sensitive, unlike the sort in load(): a default of "main" does not find
    // "Main" and falls through to the first name.
    if (m_names.contains(name))
        return name;
    return m_names.isEmpty() ? QString() : m_names.first();
}

void CurrentViews::apply(const QString &name)
{
    auto rs = valueOrThrow(m_connection->query(QStringLiteral("Select VIEWDATA from CURRENTVIEWS where VIEWNAME = :name"),
                                          {{QStringLiteral(":name"), name}}));
    if (!rs->eof())
        m_grid.SetColumnSettings(completeSavedView(rs->value(0).toString()));
    else
        m_grid.SetColumnSettings(currentQueueFactoryLayout());
    // The prompts follow the layout so that the configured captions are the last ones set.
    applyUserPrompts(m_grid, m_settings);
}

void CurrentViews::restoreFactoryDefault()
{
    m_grid.SetColumnSettings(currentQueueFactoryLayout());
    applyUserPrompts(m_grid, m_settings);
}

std::optional<QString> CurrentViews::saveCurrentViewAs()
{
    if (!m_prompter)
        return std::nullopt;
    const auto name = m_prompter->askText(QStringLiteral("New View Name"), QStringLiteral("Enter the name of the new view:"));
    if (!name || name->isEmpty())
        return std::nullopt;
    const db::Params byName{{QStringLiteral(":name"), *name}};
    // The count decides twice: whether to ask about replacing, and whether the layout is written
    // by UPDATE or INSERT.
    const int used = valueOrThrow(m_connection->scalar(QStringLiteral("SELECT COUNT(*) FROM CURRENTVIEWS WHERE VIEWNAME = :name"), byName)).toInt();
    if (used > 0 &&
        m_prompter->message(prompt::Kind::Warning, kCaption,
                            QStringLiteral("The name you entered for the view has already been used.\r\n\r\n"
                                           "Would you like to replace that view with this one?"),
                            prompt::Buttons::YesNo) != prompt::Answer::Yes)
        return std::nullopt;
    const QString data = m_grid.GetColumnSettings();
    if (used > 0)
        valueOrThrow(m_connection->execute(QStringLiteral("UPDATE CURRENTVIEWS SET VIEWDATA = :data WHERE VIEWNAME = :name"),
                                      {{QStringLiteral(":data"), data}, {QStringLiteral(":name"), *name}}));
    else
        valueOrThrow(m_connection->insert(QStringLiteral("CURRENTVIEWS"), QStringLiteral("CURRENTVIEW_ID"),
                                     {{QStringLiteral("VIEWNAME"), *name}, {QStringLiteral("VIEWDATA"), data}}));
    load();
    // load() leaves at least the placeholder in the list, so first() has an element to return.
    return m_names.contains(*name) ? *name : m_names.first();
}

std::optional<QString> CurrentViews::deleteCurrentView(const QString &name)
{
    if (m_prompter && !m_prompter->confirm(kCaption, QStringLiteral("Are you sure you wish to delete the current view?")))
        return std::nullopt;
    valueOrThrow(m_connection->execute(QStringLiteral("DELETE FROM CURRENTVIEWS WHERE VIEWNAME = :name"), {{QStringLiteral(":name"), name}}));
    // The order matters: the names are read again before one is selected, and the selected one is
    // then applied. After the last view is deleted the list holds only "Default", apply() finds no
    // row for it, and the grid gets the factory layout.
    load();
    const QString selected = initialSelection();
    apply(selected);
    return selected;
}

void CurrentViews::setViewAsDefault(const QString &name)
{
    m_settings.SetSetting(kOptions, kDefCurrentView, name);
    m_settings.SaveSettings(kOptions);
}

} // namespace kv::queues
