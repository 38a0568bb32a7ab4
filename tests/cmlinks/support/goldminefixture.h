#pragma once

// A GoldMine database for the stand-ins of GoldMine's XML API and client
// library: the file "goldmine.sqlite" in a temporary database folder, with
// two contacts (A1 Ann O'Hara with e-mail records and two additional people,
// A2 Bob Blue), the field definitions, the database list (this folder as
// "Main", an SQL alias, a drive path) and the users MASTER/SECRET, ANN/PW2.
// The table KV_FAIL makes a stand-in fail its next calls of one kind.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kvtest {

class GoldMineFolder {
public:
    GoldMineFolder();

    QString path() const { return m_dir.path(); }
    void exec(const QString &sql);
    // Each row's values joined by "|".
    QStringList rows(const QString &sql);
    // The next `times` calls named `call` answer `code`.
    void fail(const QString &call, const QString &code, int times = 1);
    // The names of the calls the stand-in received since the last look.
    QStringList calls();
    // The last logged request naming `call`.
    QString lastRequest(const QString &call);
    // A link configuration for this folder.
    QString configuration(const QString &extra = QString()) const;

private:
    QTemporaryDir m_dir;
};

} // namespace kvtest
