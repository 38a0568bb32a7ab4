// The set file in the server folder and its edit lock: round trip, ids by
// position, a missing and a broken file, and the lock refused to a second
// editor with the first editor's name.
#include <filters/filterdata.h>
#include <filters/filtertypes.h>

#include <ini/inifile.h>
#include <prompter/scriptedprompter.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::filters;

namespace {

// Writes filter sets through TFilterData into a temporary server folder and reads them back, then
// plays two editors competing for one set. A set must be named with SetFilterSet before it is
// loaded, saved or locked. The sets live in .flt files under Filters, with an .INI status file
// beside them that names the current editor. The helper here builds sample filters whose flags,
// types and operations change with the position, so that a lost or swapped field shows up when
// filters are compared.
TFilterItem filter(const QString &name, int criteria)
{
    TFilterItem f;
    f.FilterName = name;
    // Zero criteria gives true, one and three give false, so both settings go through the file.
    f.UseQuickFilter = criteria % 2 == 0;
    for (int i = 0; i < criteria; ++i) {
        TCriteriaItem c;
        c.FieldName = QStringLiteral("F%1").arg(i);
        c.FieldType = i % 2 ? 3 : 11;
        c.Operation = i + 1;
        // The first criterion opens and the last one closes, so the parentheses balance. A single
        // criterion gets both.
        c.OpenParen = i == 0;
        c.CloseParen = i + 1 == criteria;
        c.UseValueIndex = i % 2 == 0;
        c.ValueIndex = i;
        // The quote in the value has to survive both the filter text and the file.
        c.ValueString = QStringLiteral("v'%1").arg(i);
        c.JoinType = i % 2;
        f.AddCriteria(c);
    }
    // Comes after the loop because the text is built from the criteria. With no criteria it stays
    // empty, which the round trip test checks.
    f.RebuildFilterString();
    return f;
}

// Saves three filters, reads them with a second object, then saves a shorter set in another order.
TEST(FilterData, SaveAndLoadKeepEverythingWithIdsByPosition)
{
    QTemporaryDir server;
    // No prompter is passed, as this test does not take the edit lock.
    TFilterData data(server.path(), QStringLiteral("alice"), nullptr);
    data.SetFilterSet(QStringLiteral("BUGSFILT"));
    ASSERT_TRUE(data.LoadFilters().ok());
    EXPECT_EQ(data.FilterCount(), 0); // no file yet: an empty set
    // The folder exists by now although nothing has been saved.
    EXPECT_TRUE(QDir(server.filePath(QStringLiteral("Filters"))).exists());

    const QList<TFilterItem> filters{filter(QStringLiteral("none"), 0), filter(QStringLiteral("three"), 3),
                                     filter(QStringLiteral("one"), 1)};
    data.ClearFilters();
    for (const TFilterItem &f : filters)
        data.AppendFilter(f);
    ASSERT_TRUE(data.SaveFilters().ok());
    EXPECT_TRUE(QFile::exists(server.filePath(QStringLiteral("Filters/BUGSFILT.flt"))));

    // A separate object, so that what it returns must come from the file and not from the writer's
    // memory.
    TFilterData reader(server.path(), QStringLiteral("bob"), nullptr);
    reader.SetFilterSet(QStringLiteral("BUGSFILT"));
    ASSERT_TRUE(reader.LoadFilters().ok());
    ASSERT_EQ(reader.FilterCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // Ids count from 1: list positions 0, 1 and 2 carry the ids 1, 2 and 3.
        EXPECT_EQ(reader.Filters()[i].FilterId, i + 1);
        EXPECT_EQ(reader.Filters()[i].Filter, filters[i]) << i;
    }
    EXPECT_TRUE(reader.Filters()[0].Filter.FilterString.isEmpty());
    ASSERT_NE(reader.FilterById(2), nullptr);
    EXPECT_EQ(reader.FilterById(2)->FilterName, QStringLiteral("three"));
    // An id past the end gives null, so callers must test the pointer before using it.
    EXPECT_EQ(reader.FilterById(4), nullptr);

    // Saved again in another order: the ids follow the new order.
    const TFilterItem third = *reader.FilterById(3);
    // The third filter was copied out first, because the pointer from FilterById can't be relied
    // on once the set is emptied.
    reader.ClearFilters();
    reader.AppendFilter(third);
    reader.AppendFilter(filters[0]);
    ASSERT_TRUE(reader.SaveFilters().ok());
    // Loading replaces the three filters this object still held with the two from the file.
    ASSERT_TRUE(data.LoadFilters().ok());
    ASSERT_EQ(data.FilterCount(), 2);
    // This filter had id 3 before. An id is therefore no lasting key and must not be kept across a
    // save.
    EXPECT_EQ(data.FilterById(1)->FilterName, QStringLiteral("one"));
    EXPECT_EQ(data.FilterById(2)->FilterName, QStringLiteral("none"));
}

// Checks the sizes after a save and a load, so it doesn't say at which of the two steps the text
// is cut.
TEST(FilterData, LongTextsAreCutToTheFieldSizes)
{
    QTemporaryDir server;
    TFilterData data(server.path(), QStringLiteral("alice"), nullptr);
    data.SetFilterSet(QStringLiteral("CONTFILT"));
    // 60 characters for the name and 200 for the value are chosen to be longer than the two
    // limits.
    TFilterItem f = filter(QString(60, QLatin1Char('n')), 1);
    f.GetCriteria(0).ValueString = QString(200, QLatin1Char('v'));
    data.AppendFilter(f);
    ASSERT_TRUE(data.SaveFilters().ok());
    ASSERT_TRUE(data.LoadFilters().ok());
    EXPECT_EQ(data.Filters()[0].Filter.FilterName.size(), TFilterData::FilterNameSize);
    EXPECT_EQ(data.Filters()[0].Filter.GetCriteria(0).ValueString.size(), TFilterData::ValueStringSize);
}

// A set that can't be read must not be taken for an empty one, so the result is an error and not
// just zero filters.
TEST(FilterData, BrokenFileIsAnErrorAndLeavesTheSetEmpty)
{
    QTemporaryDir server;
    QDir(server.path()).mkpath(QStringLiteral("Filters"));
    // The first text is no JSON at all. The other two parse, but an object with an empty list and
    // an array of numbers don't have the expected form.
    for (const QByteArray &content : {QByteArray("not json"), QByteArray("{\"Filters\": []}"), QByteArray("[1,2]")}) {
        QFile file(server.filePath(QStringLiteral("Filters/CONTFILT.flt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        // Closed before loading so that the bytes are in the file when it is read.
        file.close();
        TFilterData data(server.path(), QStringLiteral("alice"), nullptr);
        data.SetFilterSet(QStringLiteral("CONTFILT"));
        const auto loaded = data.LoadFilters();
        EXPECT_FALSE(loaded.ok()) << content.constData();
        EXPECT_EQ(loaded.errorKind(), kv::ErrorKind::InvalidInput);
        EXPECT_EQ(data.FilterCount(), 0);
    }
}

// The set name becomes part of a path, and this one would lead out of the Filters folder. Loading,
// saving and locking each refuse it.
TEST(FilterData, SetNameThatIsNoFileNameIsRefused)
{
    QTemporaryDir server;
    TFilterData data(server.path(), QStringLiteral("alice"), nullptr);
    data.SetFilterSet(QStringLiteral("../x"));
    EXPECT_FALSE(data.LoadFilters().ok());
    EXPECT_FALSE(data.SaveFilters().ok());
    EXPECT_FALSE(data.LockFilters());
}

TEST(FilterData, SecondEditorIsToldWhoEdits)
{
    QTemporaryDir server;
    kv::prompt::ScriptedPrompter prompts;
    TFilterData first(server.path(), QStringLiteral("alice"), &prompts);
    first.SetFilterSet(QStringLiteral("BUGSFILT"));
    // A fixed clock for the lock time. The test only checks that some time was written, not its
    // format.
    first.setClock([] { return QDateTime(QDate(2026, 12, 18), QTime(14, 5, 6)); });
    ASSERT_TRUE(first.LockFilters());
    EXPECT_TRUE(first.IsLocked());
    kv::ini::IniFile ini(first.StatusFilePath());
    EXPECT_EQ(ini.readString(QStringLiteral("STATUS"), QStringLiteral("LockUser"), {}), QStringLiteral("alice"));
    EXPECT_FALSE(ini.readString(QStringLiteral("STATUS"), QStringLiteral("LockedOn"), {}).isEmpty());

    TFilterData second(server.path(), QStringLiteral("bob"), &prompts);
    second.SetFilterSet(QStringLiteral("BUGSFILT"));
    EXPECT_FALSE(second.LockFilters());
    // Exactly one message: the first editor got the lock without being asked anything.
    ASSERT_EQ(prompts.texts().size(), 1);
    EXPECT_EQ(prompts.texts().first(),
              QStringLiteral("Unable to initialize the filter editing system at this time.\r\n\r\nThe filters are "
                             "currently being edited by alice."));

    // The holder's name was lost: still refused, as somebody else's edit.
    ASSERT_TRUE(ini.writeString(QStringLiteral("STATUS"), QStringLiteral("LockUser"), QString()).ok());
    // The name is only information for the message. Erasing it doesn't free the set while the
    // first editor still holds the lock.
    EXPECT_FALSE(second.LockFilters());
    EXPECT_TRUE(prompts.texts().last().endsWith(QStringLiteral("edited by another user.")));

    first.UnlockFilters();
    // The default "x" tells an empty entry from a missing one: getting an empty text back means
    // the key is still there without a value.
    EXPECT_EQ(ini.readString(QStringLiteral("STATUS"), QStringLiteral("LockUser"), QStringLiteral("x")), QString());
    EXPECT_EQ(ini.readString(QStringLiteral("STATUS"), QStringLiteral("LockedOn"), QStringLiteral("x")), QString());
    EXPECT_TRUE(second.LockFilters());
    EXPECT_EQ(ini.readString(QStringLiteral("STATUS"), QStringLiteral("LockUser"), {}), QStringLiteral("bob"));
    second.UnlockFilters();
}

// The counterpart of the lost name: here a name is present, but nobody holds the lock.
TEST(FilterData, NameLeftByAClientThatEndedDoesNotBlock)
{
    QTemporaryDir server;
    // The folder is made by hand, since no client has run yet to create it.
    QDir(server.path()).mkpath(QStringLiteral("Filters"));
    kv::ini::IniFile ini(server.filePath(QStringLiteral("Filters/CONTFILT.INI")));
    ASSERT_TRUE(ini.writeString(QStringLiteral("STATUS"), QStringLiteral("LockUser"), QStringLiteral("carol")).ok());
    kv::prompt::ScriptedPrompter prompts;
    TFilterData data(server.path(), QStringLiteral("dave"), &prompts);
    data.SetFilterSet(QStringLiteral("CONTFILT"));
    EXPECT_TRUE(data.LockFilters());
    EXPECT_TRUE(prompts.texts().isEmpty());
    // The new holder's name replaces the one left behind.
    EXPECT_EQ(ini.readString(QStringLiteral("STATUS"), QStringLiteral("LockUser"), {}), QStringLiteral("dave"));
    data.UnlockFilters();
}

} // namespace
