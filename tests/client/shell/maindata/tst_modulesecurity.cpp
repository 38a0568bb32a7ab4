/*
 * Checks the rights of a user to the program's modules. They come from two places: a list of
 * keywords parted by semicolons in the user's TABSECURITY row of USERSETTINGS, and a column of the
 * USERS row for the e-mail templates. The rows have to be there before the flags object is built
 * for a USERS_ID, and whatever they do not grant is denied.
 */
#include "maindatafixture.h"

#include <maindata/modulesecurity.h>

#include <db/connection.h>

#include <gtest/gtest.h>

using kv::maindata::TModuleSecurityData;

class ModuleSecurity : public kvtest::MainDataTest {
protected:
    // Stores the operator id X for whichever user is given, so the flags can find the row only
    // through USERS_ID and the key.
    void setAccess(int usersId, const QString &data)
    {
        exec(QStringLiteral("INSERT INTO USERSETTINGS (USERS_ID, OPERID, [KEY], DATA) VALUES (:u, 'X', 'TABSECURITY', :d)"),
             {{QStringLiteral(":u"), usersId}, {QStringLiteral(":d"), data}});
    }
};

TEST_P(ModuleSecurity, FlagsFromTheStoredRow)
{
    const struct {
        const char *name;
        const char *data;
        bool current, history, contacts, email, sendEmail;
    } cases[] = {
        {"two keywords, any case", "CURRENT;history", true, true, false, false, false},
        {"a blank after the separator is part of the keyword", "CURRENT; HISTORY", true, false, false, false, false},
        {"empty list", "", false, false, false, false, false},
        {"unknown and empty pieces ignored", "BOGUS;;EMAIL;SENDEMAIL;CONTACTS", false, false, true, true, true},
    };
    for (const auto &c : cases) {
        // The first eight characters of the case name become the operator id, such as "EMPTY LI".
        // A new case should differ from the others within them.
        const int user = addUser(QString::fromLatin1(c.name).left(8).toUpper());
        setAccess(user, QString::fromLatin1(c.data));
        TModuleSecurityData flags(*db, user);
        EXPECT_EQ(flags.CurrentAllowed(), c.current) << c.name;
        EXPECT_EQ(flags.HistoryAllowed(), c.history) << c.name;
        EXPECT_EQ(flags.ContactsAllowed(), c.contacts) << c.name;
        EXPECT_EQ(flags.EmailAllowed(), c.email) << c.name;
        EXPECT_EQ(flags.SendEmailAllowed(), c.sendEmail) << c.name;
        // No case lists a keyword for this flag, so it has to stay off throughout.
        EXPECT_FALSE(flags.RmaAllowed()) << c.name;
    }
}

// Without a stored row nothing is granted (and the log says so).
TEST_P(ModuleSecurity, NoRowGrantsNothing)
{
    const int user = addUser(QStringLiteral("NOROW"));
    exec(QStringLiteral("UPDATE USERS SET SEC_EMAIL_TEMPLATE = 1 WHERE USERS_ID = :u"), {{QStringLiteral(":u"), user}});
    TModuleSecurityData flags(*db, user);
    EXPECT_FALSE(flags.HasAccessRow());
    EXPECT_FALSE(flags.CurrentAllowed());
    EXPECT_FALSE(flags.KnownIssuesAllowed());
    EXPECT_FALSE(flags.HotTipsAllowed());
    EXPECT_TRUE(flags.EmailTemplatesAllowed()); // from the USERS row
    // This id has no USERS row either: the flag is denied and no error is raised.
    TModuleSecurityData nobody(*db, 99999);
    EXPECT_FALSE(nobody.EmailTemplatesAllowed());
}

// The supervisor of a new database may use every module.
TEST_P(ModuleSecurity, SupervisorOfANewDatabaseMayUseEveryModule)
{
    // The test adds no access row for ADMIN, so the row found below is the one a new database
    // comes with.
    const int admin = db->scalar(QStringLiteral("SELECT USERS_ID FROM USERS WHERE OPERID = 'ADMIN'")).value().toInt();
    TModuleSecurityData flags(*db, admin);
    EXPECT_TRUE(flags.HasAccessRow());
    const bool allowed[] = {flags.ContactsAllowed(), flags.CurrentAllowed(),   flags.HistoryAllowed(),
                            flags.EmailAllowed(),    flags.KnownIssuesAllowed(), flags.HotTipsAllowed(),
                            flags.RmaAllowed(),      flags.InfobaseAllowed(),   flags.EmailTemplatesAllowed(),
                            flags.SendEmailAllowed()};
    // The number in a failure message is the place in the array counted from 1: flag 3 is
    // HistoryAllowed().
    for (size_t i = 0; i < std::size(allowed); ++i)
        EXPECT_TRUE(allowed[i]) << "flag " << i + 1;
}

KV_DB_INSTANTIATE(ModuleSecurity);
