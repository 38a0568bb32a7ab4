#pragma once

// The logged-in operator, as every window and service of the client sees it:
// empty before the login. Setting it also names the operator in the settings
// store's LastUser stamp.

#include <QString>

#include <functional>
#include <memory>

namespace kv::data {
class IUSERS;
}

namespace kv::maindata {

// Which buttons of a pick list's dialog the operator may use.
struct ListEditRights {
    bool add = false;
    bool edit = false; // also Options and Default
    bool remove = false;
};

class CurrentUser {
public:
    // Called with the operator id whenever the user changes.
    explicit CurrentUser(std::function<void(const QString &)> changed = {}) : m_changed(std::move(changed)) {}

    const std::shared_ptr<data::IUSERS> &user() const { return m_user; }
    void set(std::shared_ptr<data::IUSERS> user);
    bool loggedIn() const { return m_user != nullptr; }
    // 0 and empty before the login.
    int usersId() const;
    QString operId() const;
    ListEditRights listEditRights() const;

private:
    std::shared_ptr<data::IUSERS> m_user;
    std::function<void(const QString &)> m_changed;
};

} // namespace kv::maindata
