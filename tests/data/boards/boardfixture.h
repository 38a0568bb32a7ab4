#pragma once

// A new database of this version on either engine with helpers that make
// users, boards, members and posts, and read a member's unread flags.

#include <dbfixture.h>

#include <QDateTime>

#include <utility>

namespace kvtest {

class BoardTest : public DbTest {
protected:
    void SetUp() override;

    int addUser(const QString &operId, bool supervisor = false, const QVariant &deptsId = QVariant());
    int addBoard(const QString &name, bool isPublic = true, bool alert = false, const QString &defaults = QString());
    void addMember(int bbsId, int usersId, bool moderator = false, bool read = false, bool special = false);
    int addPost(int bbsId, const QString &postedBy, const QString &subject, const QVariant &expires = QVariant(), int top = 3,
                int left = 3, int priority = 1);
    // ReadFlag and ReadSpecial of the member row.
    std::pair<bool, bool> flags(int bbsId, int usersId);
    QVariant scalar(const QString &sql, const kv::db::Params &params = {});
    int count(const QString &sql, const kv::db::Params &params = {}) { return scalar(sql, params).toInt(); }
};

} // namespace kvtest
