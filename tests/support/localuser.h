#pragma once

// A second local user of the machine, made for one test and removed with it,
// for faults that only show between two users (a folder, socket or lock that
// another user makes first). Making users needs root and useradd; where the
// machine cannot, create() says why and the test skips with that reason.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

namespace kvtest {

class LocalUser {
public:
    // nullptr with the reason in `whyNot` when no user can be made here.
    static std::unique_ptr<LocalUser> create(QString *whyNot);
    ~LocalUser(); // removes the user

    LocalUser(const LocalUser &) = delete;
    LocalUser &operator=(const LocalUser &) = delete;

    const QString &name() const { return m_name; }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }

    // Runs `work` in a child process that has become this user (a forked
    // copy of the test: `work` should keep to system calls) and returns at
    // once with the child's id; its exit code is what `work` returns.
    pid_t start(const std::function<int()> &work) const;
    // The same, waiting for the child: its exit code, or -1.
    int run(const std::function<int()> &work) const;
    // Waits up to `timeoutMs` for a child of start(); its exit code, or -1
    // (the child is killed when it does not end in time).
    static int wait(pid_t child, int timeoutMs = 10000);

private:
    LocalUser() = default;
    QString m_name;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

// To run as the other user (in a child of LocalUser::start()): makes each of
// `folders` open to all, serves a local socket at `path` and writes one byte
// to `ready` once it listens. Returns 1 when a caller sent something, 0 when
// one came and sent nothing, 99 when nobody came, 98 without a socket.
int serveSocketAndReport(const QList<QByteArray> &folders, const QByteArray &path, int ready);

// For as long as it lives: the temporary folder (TMPDIR) is a fresh folder
// open to every user like /tmp (mode 1777) and XDG_RUNTIME_DIR is unset, so the
// user's runtime folder falls back to a name in that shared folder.
class SharedTempFolder {
public:
    SharedTempFolder();
    ~SharedTempFolder();
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    std::optional<QByteArray> m_tmp, m_runtime;
};

} // namespace kvtest

// Makes `user` (a std::unique_ptr<LocalUser>) or skips the test with the reason.
#define KV_REQUIRE_SECOND_USER(user)                                                               \
    QString user##WhyNot;                                                                          \
    auto user = ::kvtest::LocalUser::create(&user##WhyNot);                                        \
    if (!user)                                                                                     \
    GTEST_SKIP() << user##WhyNot.toStdString()
