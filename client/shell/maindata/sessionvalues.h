#pragma once

// Values that windows share for the life of the process ("LASTBUG.CATNAME",
// "bugs.filterinquiry", "NewInqSearchMethod", ...), with the name-value rules
// of the system: names without regard to case, an empty value removes the name.

#include <QString>
#include <QStringList>

namespace kv::maindata {

class SessionValues {
public:
    QString get(const QString &name) const;
    void set(const QString &name, const QString &value);

private:
    QStringList m_lines;
};

} // namespace kv::maindata
