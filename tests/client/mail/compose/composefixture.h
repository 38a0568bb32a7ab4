#pragma once
// A database with the schema, the data framework on it, an inquiry and the
// folders of a post office, for the composer's tests on both engines.
#include <compose/emailcomposer.h>

#include <dbfixture.h>
#include <prompter/scriptedprompter.h>

#include <QTemporaryDir>

#include <memory>

namespace kv::data {
class IINQUIRY;
}

namespace kvtest::compose {

class ComposeTest : public kvtest::DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A saved inquiry with contact and notes filled.
    std::shared_ptr<kv::data::IINQUIRY> makeInquiry(const QString &email = QStringLiteral("carla@example.test"), bool doNotEmail = false);
    kv::mail::ComposerServices services();
    void setGlobal(const QString &key, const QString &data);
    QString out() const { return root.path() + QStringLiteral("/Out/"); }
    QString links() const { return root.path() + QStringLiteral("/Links/"); }
    QStringList files(const QString &folder) const;
    int count(const QString &sql) const;

    QTemporaryDir root;
    kv::prompt::ScriptedPrompter prompter;
    QString sendMethod = QStringLiteral("POSTOFFICE");
    QString multipleSmtp;
    QString smtpAccounts; // POSTOFFICE SmtpAccounts
    QString attachType;   // Options EmailAttachType
    int usersId = 0;
};

} // namespace kvtest::compose
