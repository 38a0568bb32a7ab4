// A stand-in for the ACT! proxy, written from the calls the link makes: its
// "database" is the pad file itself, an INI file with the groups [users]
// (name=password), [fields] (FieldId=Type,Length,Label), [fail] (call=number
// of next calls that fail) and one group "contact_<id>" per contact (field
// id=value). Every call is appended to "<pad file>.calls".

#include <actlink/actproxy.h>

#include <contract/linkplugin.h>

#include <QFile>
#include <QSettings>

#include <memory>

namespace {

using kv::Result;
using kv::cmlinks::act::IOrvActProxy;

// Each public method first passes through call(), which logs it and may make it fail, and only
// then does its work on m_db. A returned kv::Error means that the call itself broke, while false
// means that the proxy worked and refused.
class ActProxyDouble final : public kv::cmlinks::LinkObject<IOrvActProxy> {
public:
    Result<bool> SetPadFile(const QString &path) override
    {
        // Set before call(), which finds both the log and the failure counts through m_pad.
        // Otherwise the first SetPadFile would be neither logged nor able to fail.
        m_pad = path;
        if (auto failed = call(QStringLiteral("SetPadFile")))
            return *failed;
        // QSettings opens a path that does not exist without complaint and would pass for an empty
        // database, so the file is checked first.
        if (!QFile::exists(path))
            return false;
        m_db = std::make_unique<QSettings>(path, QSettings::IniFormat);
        return true;
    }
    Result<bool> Login(const QString &user, const QString &password) override
    {
        if (auto failed = call(QStringLiteral("Login")))
            return *failed;
        // The contains check matters for unknown users: their missing value reads as an empty
        // string and would match an empty password.
        return m_db && m_db->contains(QStringLiteral("users/") + user)
               && m_db->value(QStringLiteral("users/") + user).toString() == password;
    }
    Result<bool> Logout() override
    {
        if (auto failed = call(QStringLiteral("Logout")))
            return *failed;
        return true;
    }
    Result<QStringList> GetFieldList() override
    {
        if (auto failed = call(QStringLiteral("GetFieldList")))
            return *failed;
        QStringList lines;
        m_db->beginGroup(QStringLiteral("fields"));
        // An unquoted INI value with commas is read as a list, a quoted one as a single string.
        // Joining gives "C,50,Company" in both cases.
        for (const QString &key : m_db->childKeys())
            lines << key + QLatin1Char('=') + m_db->value(key).toStringList().join(QLatin1Char(','));
        m_db->endGroup();
        return lines;
    }
    Result<QStringList> GetSearchMethods() override
    {
        if (auto failed = call(QStringLiteral("GetSearchMethods")))
            return *failed;
        // The position in this list is the methodIndex that SearchContacts expects, so the order
        // must match the test made there.
        return QStringList{QStringLiteral("Begins With"), QStringLiteral("Contains")};
    }
    Result<QStringList> SearchContacts(const QString &fieldId, int methodIndex, const QString &value) override
    {
        if (auto failed = call(QStringLiteral("SearchContacts")))
            return *failed;
        QStringList ids;
        for (const QString &id : contactIds()) {
            const QString text = field(id, fieldId);
            // Index 0 compares the beginning, and any other index searches the whole text. With
            // the value "d", "Blue Ltd" is found by index 1 but not by index 0.
            if (methodIndex == 0 ? text.startsWith(value, Qt::CaseInsensitive) : text.contains(value, Qt::CaseInsensitive))
                ids << id;
        }
        return ids;
    }
    Result<QStringList> SearchEmail(const QString &address) override
    {
        if (auto failed = call(QStringLiteral("SearchEmail")))
            return *failed;
        QStringList ids;
        for (const QString &id : contactIds()) {
            // The whole address must match apart from case; part of an address finds nothing.
            if (field(id, QStringLiteral("TBL_CONTACT.BUSINESS_EMAIL")).compare(address, Qt::CaseInsensitive) == 0)
                ids << id;
        }
        return ids;
    }
    Result<QString> LoadContact(const QString &contactId, const QString &fieldId) override
    {
        if (auto failed = call(QStringLiteral("LoadContact")))
            return *failed;
        // An unknown contact or field gives an empty string and not a failure.
        return field(contactId, fieldId);
    }
    Result<bool> UpdateContact(const QString &contactId, const QString &fieldId, const QString &value) override
    {
        if (auto failed = call(QStringLiteral("UpdateContact")))
            return *failed;
        // Without the contact check, setValue would create a group for the unknown id and so a new
        // contact. The prefix marks fields that a test can use to provoke a refusal.
        if (!contactIds().contains(contactId) || fieldId.startsWith(QLatin1String("TBL_READONLY.")))
            return false;
        m_db->setValue(QStringLiteral("contact_%1/%2").arg(contactId, fieldId), value);
        // Writes the change to the file at once, so that other readers of the pad file see it.
        m_db->sync();
        return true;
    }
    Result<bool> FieldIsCompanyField(const QString &fieldId) override
    {
        if (auto failed = call(QStringLiteral("FieldIsCompanyField")))
            return *failed;
        // The prefix alone decides; the field need not exist in the pad file.
        return fieldId.startsWith(QLatin1String("TBL_COMPANY."), Qt::CaseInsensitive);
    }
    Result<QString> GetLinkedCompanyList(const QString &contactId) override
    {
        if (auto failed = call(QStringLiteral("GetLinkedCompanyList")))
            return *failed;
        return field(contactId, QStringLiteral("companies"));
    }

private:
    // Logs the call; a failure when the pad file asks for one.
    std::optional<kv::Error> call(const QString &name)
    {
        // Without a path there is neither a log nor a failure count, so the call simply goes on.
        if (m_pad.isEmpty())
            return std::nullopt;
        QFile log(m_pad + QStringLiteral(".calls"));
        if (log.open(QIODevice::Append))
            log.write(name.toUtf8() + '\n');
        // Uses its own settings object and not m_db, since SetPadFile can be asked to fail before
        // m_db exists.
        QSettings settings(m_pad, QSettings::IniFormat);
        const int left = settings.value(QStringLiteral("fail/") + name, 0).toInt();
        if (left <= 0)
            return std::nullopt;
        // Counts down in the file: with a value of 2 the next two calls of this name fail and the
        // third goes through.
        settings.setValue(QStringLiteral("fail/") + name, left - 1);
        settings.sync();
        if (m_db)
            m_db->sync();
        return kv::Error{QStringLiteral("The ACT! proxy failed in %1.").arg(name)};
    }
    QStringList contactIds() const
    {
        QStringList ids;
        if (!m_db)
            return ids;
        for (const QString &group : m_db->childGroups()) {
            // Skips the groups users, fields and fail. The prefix has 8 characters, so
            // "contact_C1" gives "C1".
            if (group.startsWith(QLatin1String("contact_")))
                ids << group.mid(8);
        }
        return ids;
    }
    QString field(const QString &id, const QString &fieldId) const
    {
        return m_db ? m_db->value(QStringLiteral("contact_%1/%2").arg(id, fieldId)).toString() : QString();
    }

    QString m_pad;
    // Null until SetPadFile has found a file; contactIds and field then answer as for an empty
    // database.
    std::unique_ptr<QSettings> m_db;
};

} // namespace

// The class id must equal kProxyClass in tst_actlink.cpp, under which the tests register this
// module.
KV_LINK_MODULE("{6A0C9E44-8B2D-4F17-A3E5-5D9B1C7E2F08}", ActProxyDouble)
