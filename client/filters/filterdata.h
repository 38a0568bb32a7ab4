#pragma once
// One set of saved filters of a list window ("BUGSFILT" for the known-issues
// list, "CONTFILT" for the contacts page), kept in the server folder so that
// every support user sees the same filters:
//   Filters/<set>.flt  the filters with their criteria (a UTF-8 JSON document
//                      with the rows and fields of the filter table; replaced
//                      whole through a temporary file and a rename)
//   Filters/<set>.LCK  the edit lock, held open exclusively while a user edits
//   Filters/<set>.INI  section "STATUS": "LockUser" and "LockedOn" of the editor,
//                      for the message another user gets
// Readers never lock: a list may show a set while someone edits it and sees
// the changes at its next LoadFilters.
#include "filteritem.h"

#include <core/result.h>

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

class TFileLock;

namespace kv::prompt {
class Prompter;
}

namespace kv::filters {

// A filter row as stored: the filter and its 1-based position in the set.
struct TFilterRow {
    int FilterId = 0;
    TFilterItem Filter;
};

class TFilterData {
public:
    // `userName` is what other users read while this one holds the lock;
    // `prompter` shows the refusal of LockFilters (may be null: no message).
    TFilterData(QString serverFolder, QString userName, prompt::Prompter *prompter);
    ~TFilterData(); // gives a held lock up
    TFilterData(const TFilterData &) = delete;
    TFilterData &operator=(const TFilterData &) = delete;

    // The set name ("BUGSFILT", "CONTFILT"): letters, digits, "_" and "-".
    void SetFilterSet(const QString &name);
    const QString &FilterSet() const { return m_set; }

    // Reads the set's file (making the "Filters" folder when missing); a
    // missing file is an empty set. A file that does not read leaves the set
    // empty and returns the reason.
    [[nodiscard]] Result<void> LoadFilters();

    // Takes the set's edit lock. False when another user edits the set: the
    // prompter was told who, and the caller edits nothing.
    bool LockFilters();
    // Gives the lock up and empties the names in the set's INI file.
    void UnlockFilters();
    bool IsLocked() const { return m_lock != nullptr; }

    // The filter table in memory: ClearFilters, AppendFilter for every filter
    // in order (ids 1, 2, 3 ... by position), SaveFilters.
    void ClearFilters();
    void AppendFilter(const TFilterItem &filter);
    [[nodiscard]] Result<void> SaveFilters();

    const QList<TFilterRow> &Filters() const { return m_rows; }
    int FilterCount() const { return int(m_rows.size()); }
    // The filter with `filterId`, or null.
    const TFilterItem *FilterById(int filterId) const;

    // Paths of the set's files (for tests and messages).
    QString FilterFilePath() const;
    QString LockFilePath() const;
    QString StatusFilePath() const;

    // The clock LockedOn is written with (tests fix it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // The message of a refused lock.
    static QString lockedByText(const QString &user);

    // Field sizes of the stored table: longer texts are cut when appended.
    static constexpr int FilterNameSize = 40;
    static constexpr int FieldNameSize = 50;
    static constexpr int ValueStringSize = 128;

private:
    QString filtersFolder() const;
    [[nodiscard]] Result<void> writeStatus(const QString &user, const QString &lockedOn);

    QString m_serverFolder;
    QString m_userName;
    prompt::Prompter *m_prompter = nullptr;
    QString m_set;
    QList<TFilterRow> m_rows;
    TFileLock *m_lock = nullptr; // held while editing; owned by the process-wide lock list
    std::function<QDateTime()> m_clock;
};

} // namespace kv::filters
