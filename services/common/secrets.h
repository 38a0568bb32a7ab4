#pragma once

#include <QString>

#include <functional>

namespace kv::services {

// Passwords in settings groups and job files are kept in their protected
// (stored) form everywhere: the scheduler copies them into job files as
// stored, and a job program turns one into plain text only to log in, through
// this seam. Never print, log or report either form.
using SecretRevealer = std::function<QString(const QString &stored)>;

// The system's one way from the stored form to plain text (a value stored as
// plain text is still accepted).
QString revealSecret(const QString &stored);

// A revealer for programs that are handed one (the default is revealSecret).
SecretRevealer defaultSecretRevealer();

} // namespace kv::services
