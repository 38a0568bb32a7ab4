// Operator passwords: hashes, the one-time upgrade of legacy scrambled values.
#include "foundationfixture.h"
#include "settingsschema.h"

#include <dbfixture.h>

#include <foundation/legacyscrambler.h>
#include <passwords/userpasswords.h>

#include <gtest/gtest.h>

using namespace kv;
using secrets::HashCost;

namespace {

// Checks how a login moves a user from a scrambled value in OPPASS to an argon2id hash in
// OPPASSHASH. Tests add a user, call CheckUserPassword or SetUserPassword, and read both columns
// back, because the returned verdict does not show what was stored. A check can itself rewrite the
// row, so the order of calls within a test matters.
class UserPasswords : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        kvtest::DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that method, so it has to be
        // tested here before any statement runs on the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const QString &sql : fixture::usersDdl(isPg()))
            exec(sql);
    }

    // An empty QVariant stores NULL, which stands for a user without a password. OPPASSHASH is not
    // set here, so a new user starts without a hash.
    qint64 addUser(const QString &operId, const QVariant &oppass)
    {
        auto id = db->insert(QStringLiteral("USERS"), QStringLiteral("USERS_ID"),
                             {{QStringLiteral("OPERID"), operId},
                              {QStringLiteral("OPPASS"), oppass},
                              {QStringLiteral("USERACTIVE"), 1}});
        EXPECT_TRUE(id.ok()) << id.error().toStdString();
        return id ? *id : -1;
    }

    struct Stored {
        QVariant oppass;
        QVariant hash;
    };
    // A row that is not found gives two null values, the same as a user without a password, so
    // pass only ids that addUser returned.
    Stored stored(qint64 id)
    {
        auto rows = db->query(QStringLiteral("SELECT OPPASS, OPPASSHASH FROM USERS WHERE USERS_ID = :id"),
                              {{QStringLiteral(":id"), id}});
        EXPECT_TRUE(rows.ok());
        if (!rows || (*rows)->isEmpty())
            return {};
        (*rows)->first();
        return {(*rows)->value(0), (*rows)->value(1)};
    }

    // Hashes at the minimum cost to keep the tests quick. An error is returned as Rejected, but
    // the failure recorded first keeps it from passing for a real rejection.
    PasswordCheck check(qint64 id, const QString &user, const QString &password)
    {
        auto r = CheckUserPassword(*db, id, user, password, HashCost::Minimum);
        EXPECT_TRUE(r.ok()) << r.error().toStdString();
        return r ? *r : PasswordCheck::Rejected;
    }
};

} // namespace

TEST_P(UserPasswords, LegacyValueIsAcceptedOnceThenReplacedByAHash)
{
    const QString legacy = ScrambleText(QStringLiteral("s3cret"), QStringLiteral("JDOE"), true);
    const qint64 id = addUser(QStringLiteral("JDOE"), legacy);

    // A wrong password changes nothing.
    EXPECT_EQ(check(id, QStringLiteral("JDOE"), QStringLiteral("S3CRET")), PasswordCheck::Rejected);
    // The password differed only in case, so this also shows that the comparison is case-sensitive
    // and that a failed login upgrades nothing.
    EXPECT_EQ(stored(id).oppass.toString(), legacy);
    EXPECT_TRUE(stored(id).hash.isNull());

    // The right one is accepted and the scrambled value makes way for a hash.
    EXPECT_EQ(check(id, QStringLiteral("JDOE"), QStringLiteral("s3cret")), PasswordCheck::Accepted);
    const Stored after = stored(id);
    EXPECT_TRUE(after.oppass.isNull());
    EXPECT_TRUE(after.hash.toString().startsWith(QStringLiteral("$argon2id$"))) << after.hash.toString().toStdString();
    EXPECT_LE(after.hash.toString().size(), 128);
    EXPECT_FALSE(after.hash.toString().contains(QStringLiteral("s3cret")));

    // From now on the hash decides; the legacy value is gone for good.
    EXPECT_EQ(check(id, QStringLiteral("JDOE"), QStringLiteral("s3cret")), PasswordCheck::Accepted);
    EXPECT_EQ(check(id, QStringLiteral("JDOE"), QStringLiteral("wrong")), PasswordCheck::Rejected);
    EXPECT_EQ(check(id, QStringLiteral("JDOE"), QString()), PasswordCheck::Rejected);
    // A new argon2id hash normally gets a new salt and so a different text; equal text means that
    // the row was left alone.
    EXPECT_EQ(stored(id).hash, after.hash); // nothing rewritten by a second login
}

TEST_P(UserPasswords, LegacyValueIsKeyedByTheTypedUserName)
{
    // Both checks use the same row and the right password, so only the typed name decides. The
    // failed attempt has to leave the scrambled value in place, or the second check could not
    // succeed.
    const qint64 id = addUser(QStringLiteral("AMY"), ScrambleText(QStringLiteral("pw"), QStringLiteral("AMY"), true));
    EXPECT_EQ(check(id, QStringLiteral("BOB"), QStringLiteral("pw")), PasswordCheck::Rejected);
    EXPECT_FALSE(stored(id).oppass.isNull());
    EXPECT_EQ(check(id, QStringLiteral("AMY"), QStringLiteral("pw")), PasswordCheck::Accepted);
}

TEST_P(UserPasswords, NoPasswordAcceptsOnlyAnEmptyOne)
{
    const qint64 id = addUser(QStringLiteral("NOPW"), QVariant());
    EXPECT_EQ(check(id, QStringLiteral("NOPW"), QStringLiteral("x")), PasswordCheck::Rejected);
    EXPECT_EQ(check(id, QStringLiteral("NOPW"), QString()), PasswordCheck::Accepted);
    EXPECT_TRUE(stored(id).oppass.isNull());
    // Logging in with an empty password must not create a hash of the empty string.
    EXPECT_TRUE(stored(id).hash.isNull());
}

TEST_P(UserPasswords, SettingAndRemovingAPassword)
{
    const qint64 id = addUser(QStringLiteral("CAT"), ScrambleText(QStringLiteral("old"), QStringLiteral("CAT"), true));
    // Setting a password has to clear the scrambled value as well, so that the old password stops
    // working at once.
    ASSERT_TRUE(SetUserPassword(*db, id, QStringLiteral("a longer pass phrase"), HashCost::Minimum).ok());
    EXPECT_TRUE(stored(id).oppass.isNull());
    EXPECT_EQ(check(id, QStringLiteral("CAT"), QStringLiteral("old")), PasswordCheck::Rejected);
    EXPECT_EQ(check(id, QStringLiteral("CAT"), QStringLiteral("a longer pass phrase")), PasswordCheck::Accepted);
    // An empty password removes the hash instead of hashing nothing, which leaves the user in the
    // same state as one who never had a password.
    ASSERT_TRUE(SetUserPassword(*db, id, QString(), HashCost::Minimum).ok());
    EXPECT_TRUE(stored(id).hash.isNull());
    EXPECT_EQ(check(id, QStringLiteral("CAT"), QString()), PasswordCheck::Accepted);
}

TEST_P(UserPasswords, CheaperHashIsReplacedAtTheNextLogin)
{
    const qint64 id = addUser(QStringLiteral("DAN"), QVariant());
    // Stored at the minimum cost. The login below leaves the cost argument out so that the default
    // applies; the check helper would not do, as it passes the minimum.
    ASSERT_TRUE(SetUserPassword(*db, id, QStringLiteral("pw"), HashCost::Minimum).ok());
    const QString cheap = stored(id).hash.toString();
    // The real login cost: the cheap hash is accepted and upgraded.
    auto r = CheckUserPassword(*db, id, QStringLiteral("DAN"), QStringLiteral("pw"));
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_EQ(*r, PasswordCheck::Accepted);
    const QString strong = stored(id).hash.toString();
    EXPECT_NE(strong, cheap);
    // A different text could come from a new salt alone; this shows that the cost was raised too.
    EXPECT_FALSE(secrets::needsRehash(strong));
}

TEST_P(UserPasswords, UnknownUserIsAnError)
{
    // No user is added, so the id matches no row. That must come back as an error, distinct from
    // the Rejected verdict for a wrong password.
    auto r = CheckUserPassword(*db, 4242, QStringLiteral("X"), QStringLiteral("y"), HashCost::Minimum);
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(r.error().contains(QStringLiteral("y'"))); // the message never carries the password
}

KV_DB_INSTANTIATE(UserPasswords);
