#pragma once

#include <core/result.h>

#include <QString>
#include <QStringList>

namespace kv::services {

// The SMTP exchange of one job as its lines: tags such as "[SMTP.MAILTO]",
// the server's replies and the numbered errors. Saved beside the job file
// (the job's name with ".log"), where the checker copies it next to every
// message the job failed to send. It holds replies only, never what was
// sent, so no password can reach it.
class SmtpTranscript {
public:
    void add(const QString &line) { m_lines << line; }
    void addReply(const QString &reply) { m_lines << reply.trimmed(); }
    void addError(int code, const QString &text) { m_lines << QStringLiteral("**** (%1) %2").arg(code).arg(text); }
    const QStringList &lines() const { return m_lines; }

    // The transcript's path for a job file: its name with the extension ".log".
    static QString pathFor(const QString &jobFilePath);
    // Written under a temporary name and renamed, replacing an older one.
    Result<void> save(const QString &path) const;

private:
    QStringList m_lines;
};

} // namespace kv::services
