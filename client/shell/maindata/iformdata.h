#pragma once

// The values of an IFORM e-mail: lines "Name = Value"; a value that starts
// with "[[" may run over several lines up to "]]", and "\n" inside the
// continuation lines stands for a line break.

#include <QList>
#include <QString>
#include <QStringList>

namespace kv::maindata {

class TIFormData {
public:
    void Load(const QString &text);
    void Clear() { m_values.clear(); }
    bool HasData() const { return !m_values.isEmpty(); }
    // The value's lines, each followed by CR LF; empty when the name is absent.
    // Names match without regard to case; the first of a repeated name answers.
    QString Value(const QString &name) const;
    int Count() const { return int(m_values.size()); }

private:
    struct Entry {
        QString name;
        QStringList lines;
    };
    QList<Entry> m_values;
};

} // namespace kv::maindata
