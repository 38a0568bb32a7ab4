#pragma once

#include <pascalscript/engine.h>

#include <QString>
#include <QVariant>

#include <ostream>

namespace kvtest::ps {

// One row of a table: a script, the routine to call and what it must give:
// "=<text>" for the result as text, or "!<part of the error>".
struct Case {
    const char *name;
    const char *source;
    const char *expect;
    const char *entry = "F";
};

// Compiles and calls; answers "=value" or "!error text".
QString outcome(kv::pascalscript::Engine &engine, const QString &source, const QString &entry);
QString outcome(const QString &source, const QString &entry = QStringLiteral("F"));
QString show(const QVariant &v);

// A fixed clock: 2024-02-29 13:45:30.250 (a Thursday).
QDateTime fixedNow();

void PrintTo(const Case &c, std::ostream *os);

} // namespace kvtest::ps
