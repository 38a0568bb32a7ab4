// The patcher's switches and where it finds its data link and definition:
// in the program's folder or the server folder, never the current folder.
#include <dbpatch/patchoptions.h>

#include <registry/iniregistry.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::dbpatch;

namespace {
// Checks the two stages that lead to a file: parseSwitches() turns arguments into PatchOptions,
// then dataLinkPath() and definitionPath() turn those options into paths. The files are empty ones
// made by touch() in a temporary tree, since the lookup depends on where a file is and not on its
// content. Decoys lie in a folder that is made the current one, so a lookup that strayed there
// would give a different result.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
} // namespace

TEST(PatchSwitches, PrefixesAndCase)
{
    struct Row {
        QStringList args;
        PatchOptions::Source source;
        bool generate, autoRun, relaxed, forceViews;
    };
    using S = PatchOptions::Source;
    // After the source, the columns are generate, autoRun, relaxed and forceViews. A switch must
    // match as a whole in any letter case: "/Auto" sets autoRun, while "/autorun" and "/auto2" set
    // nothing.
    const Row rows[] = {
        {{}, S::ServerFolder, false, false, false, false},
        {{"/LOCAL"}, S::Local, false, false, false, false},
        {{"-local"}, S::ServerFolder, false, false, false, false}, // "local" takes "/" only
        {{"/kv32", "/Auto"}, S::Version3, false, true, false, false},
        {{"/KV4", "/master"}, S::Version4, true, false, false, false},
        {{"-relaxed", "\\ForceViews"}, S::ServerFolder, false, false, true, true},
        {{"/relaxed", "/forceviews", "relaxed"}, S::ServerFolder, false, false, true, true},
        {{"/autorun", "/auto2"}, S::ServerFolder, false, false, false, false},
    };
    for (const Row &r : rows) {
        const PatchOptions o = parseSwitches(r.args);
        EXPECT_EQ(o.source, r.source) << r.args.join(' ').toStdString();
        EXPECT_EQ(o.generate, r.generate) << r.args.join(' ').toStdString();
        EXPECT_EQ(o.autoRun, r.autoRun) << r.args.join(' ').toStdString();
        EXPECT_EQ(o.relaxed, r.relaxed) << r.args.join(' ').toStdString();
        EXPECT_EQ(o.forceViews, r.forceViews) << r.args.join(' ').toStdString();
    }
    // The switch name ignores case, but the value after "=" is kept as typed.
    const PatchOptions named = parseSwitches({"/udl=/x/a.udl", "/DEFINITION=/x/m.xml"});
    EXPECT_EQ(named.udlPath, QStringLiteral("/x/a.udl"));
    EXPECT_EQ(named.definitionPath, QStringLiteral("/x/m.xml"));
}

TEST(PatchFiles, DataLinkFromTheServerFolderOrTheProgramFolderNeverTheCurrentOne)
{
    QTemporaryDir tmp;
    const QString program = tmp.filePath(QStringLiteral("bin"));
    const QString server = tmp.filePath(QStringLiteral("Kelvaro"));
    const QString cwd = tmp.filePath(QStringLiteral("cwd"));
    QDir().mkpath(program);
    QDir().mkpath(cwd);
    // touch() makes the missing parent folders too. The expected paths further down carry the same
    // letter case as the files made here.
    touch(server + QStringLiteral("/Configuration/kvconfig.udl"));
    touch(server + QStringLiteral("/Configuration/KVCONFIG4.UDL"));
    touch(cwd + QStringLiteral("/KVDBPATCH.UDL"));
    touch(cwd + QStringLiteral("/masterdatabase.xml"));
    kv::registry::IniRegistry registry(tmp.filePath(QStringLiteral("registry.ini")));
    // The folder is stored with a trailing slash here and without one for version 4 below; both
    // must give a path with a single slash before Configuration.
    ASSERT_TRUE(registry.writeString(kv::registry::productKey(), QStringLiteral("ServerDir"), server + '/').ok());

    // The current folder belongs to the whole process, so it is kept here and put back at the end
    // for the tests that follow.
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(cwd);
    auto udl = dataLinkPath(parseSwitches({}), registry, program);
    ASSERT_TRUE(udl.ok()) << udl.error().toStdString();
    EXPECT_EQ(*udl, server + QStringLiteral("/Configuration/kvconfig.udl"));
    // "local" looks beside the program; a file of that name in the current
    // folder is not taken.
    auto local = dataLinkPath(parseSwitches({"/local"}), registry, program);
    ASSERT_FALSE(local.ok());
    EXPECT_EQ(local.error(), missingUdlMessage());
    // definitionPath() returns the path beside the program even though no such file exists there
    // yet.
    EXPECT_EQ(definitionPath(parseSwitches({}), program), QDir(program).filePath(QStringLiteral("masterdatabase.xml")));
    touch(program + QStringLiteral("/kvdbpatch.udl"));
    // valueOr({}) turns a failed lookup into an empty string, which fails the comparison instead
    // of reading a missing value.
    EXPECT_EQ(dataLinkPath(parseSwitches({"/local"}), registry, program).valueOr({}), program + QStringLiteral("/kvdbpatch.udl"));
    // Version 4 reads its own key.
    EXPECT_FALSE(dataLinkPath(parseSwitches({"/kv4"}), registry, program).ok());
    // KVCONFIG4.UDL has existed since the start, so the refusal just above comes from the missing
    // registry key and not from a missing file.
    ASSERT_TRUE(registry.writeString(QStringLiteral("\\SOFTWARE\\Orvanel\\Kelvaro 4"), QStringLiteral("ServerDir"), server).ok());
    EXPECT_EQ(dataLinkPath(parseSwitches({"/kv4"}), registry, program).valueOr({}), server + QStringLiteral("/Configuration/KVCONFIG4.UDL"));
    QDir::setCurrent(oldCwd);
}
