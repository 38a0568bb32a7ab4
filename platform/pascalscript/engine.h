#pragma once

#include <core/result.h>

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace kv::pascalscript {

// Position and text of the first compiler message.
struct CompileError {
    int line = 0;
    int column = 0;
    QString message;
    // "[Error] (line:column): message"
    QString text() const;
};

// Runs scripts written in the Pascal dialect of the stored workflow and
// default-value scripts. Usage: register host routines, compile a text, then
// call routines by name (or run the main block). Errors come back as values;
// nothing thrown inside the interpreter leaves this class.
//
// The language: case-insensitive names; strings with '' and #nn / #$hh;
// integer, $hex and real literals; { }, (* *) and // comments. An optional
// program header and uses clause (ignored); const, type (aliases, arrays,
// enumerations) and var sections, global variables may be initialised;
// procedures and functions with value, const, var and out parameters, locals,
// Result or assignment to the function name, Exit and Exit(value), forward
// declarations; an optional main begin..end block. Statements: assignment,
// begin..end, if, case (ordinal or string labels, ranges, else), for to/downto,
// while, repeat, Break, Continue, try..except (on E: Class do, else) and
// try..finally, raise Exception.Create / CreateFmt and bare raise. Types:
// Byte..Int64 (held as 64-bit, stored values wrap at the declared width),
// Double/Extended/Currency/TDateTime (double), Boolean, Char, String,
// Variant, static and dynamic arrays, and the string list class
// (TStringList.Create, Add, Append, Insert, Delete, Clear, IndexOf, Sort,
// Free, Count, Text, CommaText, Sorted, Strings[i] / list[i], Names[i],
// Values[name]); sets only as [..] after `in` and as open-array arguments
// (Format, StringReplace). Not supported (compile error with position):
// records, other classes and streams, pointers, nested routines, with,
// goto, and the COM import (CreateOleObject, ...).
// Number and date text is invariant: '.' decimal separator, dates
// yyyy-mm-dd, times hh:nn:ss.
//
// Values crossing to and from the host: Integer types as qlonglong, real
// types and TDateTime as double (a QDateTime/QDate is also accepted back for
// TDateTime), Boolean as bool, String and Char as QString, Variant as the
// matching QVariant (Null as a QVariant holding nullptr, Unassigned as an
// invalid QVariant), arrays as QVariantList, TStringList as QStringList.
class Engine {
public:
    using HostCallback = std::function<kv::Result<QVariant>(const QVariantList &args)>;

    Engine();
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // Registers a routine by its declaration, e.g.
    // "function LookupKVUser(const UserId: String): String". The callback gets
    // the arguments converted to the declared types; an error it returns is
    // raised in the script as an exception with that message. Takes effect at
    // the next compile.
    kv::Result<void> registerFunction(const QString &declaration, HostCallback callback);

    // Limits of one run (call or main block): steps are loop iterations and
    // routine calls. 0 means no limit. Defaults: 50,000,000 steps, no time
    // limit, call depth 1000. The time limit is wall time and includes time
    // spent in host routines (a modal confirmation box), so hosts with
    // interactive routines should rely on the step limit. A script cannot
    // catch a limit with try..except.
    void setStepLimit(qint64 steps);
    void setTimeLimit(qint64 milliseconds);
    // Memory a run may take beyond what the process held when it began:
    // strings, arrays and string lists together (one string is also capped
    // at 64 Mi characters). Past it the run stops with "... (memory limit
    // reached)", which a script cannot catch either, so a script that keeps
    // doubling strings ends with that error instead of exhausting the
    // machine. Default kDefaultMemoryLimit; 0 means no limit.
    static constexpr qint64 kDefaultMemoryLimit = qint64(512) * 1024 * 1024;
    void setMemoryLimit(qint64 bytes);
    void setMaxCallDepth(int depth);
    // Source of Now/Date/Time (defaults to the system clock).
    void setClock(std::function<QDateTime()> clock);

    // Compiles the script, replacing any earlier one; global variables are
    // initialised. On failure the previous script is gone as well.
    kv::Result<void> compile(const QString &source);
    // Details of the last compile failure.
    const CompileError &compileError() const;

    bool isCompiled() const;
    bool hasRoutine(const QString &name) const;
    bool hasMainBlock() const;

    // Calls a routine the script declares; its result (an invalid QVariant
    // for a procedure). Fails with "Unknown procedure 'name'" when the script
    // declares no such routine. Global variables keep their values between
    // calls until the next compile; the main block is not run by call().
    kv::Result<QVariant> call(const QString &name, const QVariantList &args = {});
    // Runs the main begin..end block; succeeds at once when there is none.
    kv::Result<void> run();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace kv::pascalscript
