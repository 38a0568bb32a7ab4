#pragma once

#include <core/result.h>

#include <QString>
#include <QStringList>

#include <functional>

class TXMLElement;

namespace kv::status {

// Reads one field of a contact from the contact manager.
using ContactFieldReader = std::function<Result<QString>(const QString &contactId, const QString &field)>;

// The contact filter: rows compare one contact field with a value and join by
// And (0) or Or (1), grouped by parentheses. It is computed on a small stack
// of "T"/"F" entries and group markers, so And binds tighter than Or and a
// group's pending join applies to the whole group when it closes. Every
// evaluation leaves a trace (PUSH/POP lines, ITEM n, the final result).
class ContactFilterEvaluator {
public:
    // `filter` is the settings' `contactfilter` element (may be null: every
    // contact passes). `log` receives the run's log lines.
    ContactFilterEvaluator(const TXMLElement *filter, ContactFieldReader reader,
                           std::function<void(const QString &)> log = {});

    // The pending join between rows; the run sets it to Or (1) before each
    // contact.
    void setLastOper(quint8 value) { m_lastOper = value; }
    quint8 lastOper() const { return m_lastOper; }

    // Whether the contact passes. A field that cannot be read fails the
    // contact at once (the log names the field); no trace is kept then.
    bool EvaluateOneContact(const QString &contactId);
    // The trace of the last completed evaluation.
    const QStringList &trace() const { return m_trace; }
    // True when the last evaluation stopped on a field that could not be read.
    bool lastFailed() const { return m_failed; }

    // The comparison of one row, by operator number (0..7); false for others.
    static bool compare(int op, const QString &value, const QString &wanted, bool *pushes);

private:
    void push(const QString &value);
    QString pop();
    void closeGroup();
    void andTopTwo();
    void evaluateRow(const TXMLElement *row, const QString &contactId);

    const TXMLElement *m_filter;
    ContactFieldReader m_reader;
    std::function<void(const QString &)> m_log;
    QStringList m_stack;
    QStringList m_trace;
    quint8 m_lastOper = 1;
    bool m_failed = false;
};

} // namespace kv::status
