/*
 * Builds the My Kelvaro settings page and moves its values between the controls and the MYKELVARO
 * group. The constructor declares the fields in display order. Check boxes are declared with their
 * group and key, while the count lists and the graph choice have neither, so loaded and store
 * carry those by hand. Both methods walk countFields for the control and key names and use
 * countChoices to turn a list position into the stored text and back.
 */
#include "mkvmainform.h"

#include <config/core/pagenames.h>
#include <config/core/wizardhost.h>

namespace kv::config {

namespace {
const QString kGroup = QStringLiteral("MYKELVARO");
}

// The position in this list is the control's value, but the text is what gets stored, so
// reordering does not change the meaning of saved settings. The first entry is also the fallback
// for unknown values.
QStringList TMyKelvaroMainForm::countChoices()
{
    return {QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("20"), QStringLiteral("30"), QStringLiteral("50")};
}

// Each pair is a control name and its settings key. The control name must match the one given to
// count in the constructor, since loaded and store find the control by it; a new count list needs
// an entry in both places.
QList<QPair<QString, QString>> TMyKelvaroMainForm::countFields()
{
    return {{QStringLiteral("cbIssuesLastStartedCount"), QStringLiteral("IssuesLastStartedCount")},
            {QStringLiteral("cbIssuesLastOpenedCount"), QStringLiteral("IssuesLastOpenedCount")},
            {QStringLiteral("cbIssuesLastAllStartedCount"), QStringLiteral("IssuesLastAllStartedCount")},
            {QStringLiteral("cbIssuesLastAllCompletedCount"), QStringLiteral("IssuesLastAllCompletedCount")},
            {QStringLiteral("cbHotTipsCount"), QStringLiteral("HotTipsCount")},
            {QStringLiteral("cbInqLastStartedCount"), QStringLiteral("InqLastStartedCount")},
            {QStringLiteral("cbInqLastOpenedCount"), QStringLiteral("InqLastOpenedCount")},
            {QStringLiteral("cbInqLastFinishedCount"), QStringLiteral("InqLastFinishedCount")}};
}

TMyKelvaroMainForm::TMyKelvaroMainForm(const PageContext &context) : SettingsFormPage(pages::myKelvaro(), context)
{
    setTitle(QStringLiteral("  My Kelvaro Settings"));
    setButtons(QStringLiteral("&Save"), images::Save, QStringLiteral("&Cancel"), images::Cancel);
    auto check = [this](const char *name, const char *caption, const char *key, const QString &section) {
        addField({QString::fromLatin1(name), QString::fromLatin1(caption), FieldType::Check, kGroup, QString::fromLatin1(key), 2, {}, section});
    };
    // Group and key stay empty here because the control holds a list position, while the setting
    // holds the number as text.
    auto count = [this](const char *name, const QString &section) {
        addField({QString::fromLatin1(name), QStringLiteral("Limit results to ... records."), FieldType::Choice, {}, {}, 0, countChoices(), section});
    };
    const QString stats = QStringLiteral("Left Panels: Inquiry Statistics");
    check("ckInqDeptCount", "Show Current Department Statistics", "InqDeptCount", stats);
    check("ckInqAllUserStats", "Show All User Statistics", "InqAllUserStats", stats);
    check("ckOnlineUsers", "Show Online User Statistics", "OnlineUsers", QStringLiteral("Left Panels: Online Users"));
    check("ckBBSList", "Show Bulletin Board List", "BBSList", QStringLiteral("Left Panels: Bulletin Boards"));
    check("ckViewNotepad", "Show Personal Notepad", "ViewNotepad", QStringLiteral("Left Panels: Personal Notepad"));
    check("ckViewLinks", "Show Internet Links", "ViewLinks", QStringLiteral("Left Panels: Internet Links"));
    check("ckViewLaunchpad", "Show Launchpad Links", "ViewLaunchpad", QStringLiteral("Left Panels: Launchpad"));
    const QString issues = QStringLiteral("Center Panels: Known Issues");
    check("ckIssuesLastStarted", "Show \"Last 10 I Started\"", "IssuesLastStarted", issues);
    count("cbIssuesLastStartedCount", issues);
    check("ckIssuesLastOpened", "Show \"Last 10 I Opened\"", "IssuesLastOpened", issues);
    count("cbIssuesLastOpenedCount", issues);
    check("ckIssuesLastAllStarted", "Show \"Last 10 Anyone Started\"", "IssuesLastAllStarted", issues);
    count("cbIssuesLastAllStartedCount", issues);
    check("ckIssuesLastAllCompleted", "Show \"Last 10 Anyone Completed\"", "IssuesLastAllCompleted", issues);
    count("cbIssuesLastAllCompletedCount", issues);
    const QString tips = QStringLiteral("Center Panels: Hot Tips");
    check("ckHotTips", "Show Hot Tips Section", "HotTips", tips);
    count("cbHotTipsCount", tips);
    const QString inquiries = QStringLiteral("Center Panels: Inquiries");
    check("ckInquiriesLastStarted", "Show \"Last 10 I Started\"", "InquiriesLastStarted", inquiries);
    count("cbInqLastStartedCount", inquiries);
    check("ckInqLastOpened", "Show \"Last 10 I Opened\"", "InqLastOpened", inquiries);
    count("cbInqLastOpenedCount", inquiries);
    check("ckInqLastFinished", "Show \"Last 10 I Finished\"", "InqLastFinished", inquiries);
    count("cbInqLastFinishedCount", inquiries);
    check("ckShowReminders", "Show Reminders Section", "ShowReminders", QStringLiteral("Center Panels: Reminders"));
    // The order of these options is the stored format: RightGraphs holds the position, 0 for both
    // graphs, 1 for the department and 2 for all users. Inserting or moving an option would change
    // what saved values mean.
    addField({QStringLiteral("rgRightGraphs"), QString(), FieldType::Radio, {}, {}, 0,
              {QStringLiteral("Show Both All Users and Department Graphs"), QStringLiteral("Show My Department Graphs Only"),
               QStringLiteral("Show All User Graphs Only")},
              QStringLiteral("Right Panels: Open Inquiry Graphs")});
}

void TMyKelvaroMainForm::loaded()
{
    for (const auto &[name, key] : countFields()) {
        // A stored " 20 " is trimmed and found at position 3; "25" or an empty text gives -1 and
        // so selects position 0, which is "5".
        const int i = countChoices().indexOf(setting(kGroup, key).trimmed());
        put(name, i < 0 ? 0 : i);
    }
    bool ok = false;
    const int graphs = setting(kGroup, QStringLiteral("RightGraphs")).trimmed().toInt(&ok);
    // Text that is not a number, or a number outside the three options such as 3, selects the
    // first option.
    put(QStringLiteral("rgRightGraphs"), ok && graphs >= 0 && graphs <= 2 ? graphs : 0);
}

void TMyKelvaroMainForm::store()
{
    storeBound();
    for (const auto &[name, key] : countFields()) {
        // Position 3 is written back as "20"; a list with no selection has a negative index and is
        // written as "5".
        const int i = index(name);
        setSetting(kGroup, key, countChoices().value(i < 0 ? 0 : i));
    }
    // With no option selected the index is negative, and max turns it into 0, a position that
    // loaded accepts.
    setSetting(kGroup, QStringLiteral("RightGraphs"), QString::number(std::max(0, index(QStringLiteral("rgRightGraphs")))));
    // The group is saved only after the counts and the graph choice are set, so that one save
    // covers them all.
    saveGroups({kGroup});
    // Saving also leaves the page: back to the marked page if there is one, otherwise the program
    // closes.
    if (manager().HasReturnPoint())
        manager().ReturnToMark();
    else
        manager().closeProgram();
}

void registerMyKelvaroPages(PageRegistry &registry)
{
    registry.addClass<TMyKelvaroMainForm>(pages::myKelvaro());
}

} // namespace kv::config
