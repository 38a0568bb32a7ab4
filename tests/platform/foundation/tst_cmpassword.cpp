// The contact-manager password: sealed value first, legacy scrambled value otherwise.
#include "foundationfixture.h"

#include <foundation/legacyscrambler.h>
#include <passwords/userpasswords.h>

#include <secrets/secretbox.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv;

TEST(ContactManagerPassword, SealedOrLegacy)
{
    QTemporaryDir server;
    ASSERT_TRUE(server.isValid());
    // The user name serves as the key, so the same name must be passed when the password is
    // revealed.
    const QString legacy = ScrambleText(QStringLiteral("cmpass"), QStringLiteral("CMUSER"), true);
    // An empty sealed value selects the legacy one.
    auto fromLegacy = RevealContactManagerPassword(server.path(), QString(), legacy, QStringLiteral("CMUSER"));
    ASSERT_TRUE(fromLegacy.ok());
    EXPECT_EQ(*fromLegacy, QStringLiteral("cmpass"));

    auto sealed = secrets::protectSecret(server.path(), QStringLiteral("new cm pass"));
    ASSERT_TRUE(sealed.ok()) << sealed.error().toStdString();
    // With both values present the sealed one wins: the result is "new cm pass", not "cmpass".
    auto fromSealed = RevealContactManagerPassword(server.path(), *sealed, legacy, QStringLiteral("CMUSER"));
    ASSERT_TRUE(fromSealed.ok()) << fromSealed.error().toStdString();
    EXPECT_EQ(*fromSealed, QStringLiteral("new cm pass"));

    QTemporaryDir otherServer;
    // A sealed value opens only with the server folder it was sealed for. Failure is reported as
    // an error, without falling back to the legacy value, though that one is readable.
    EXPECT_FALSE(RevealContactManagerPassword(otherServer.path(), *sealed, legacy, QStringLiteral("CMUSER")).ok());
}
