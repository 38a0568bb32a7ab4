#pragma once

#include <contract/linkinterfaces.h>

#include <core/result.h>

#include <QList>
#include <QString>
#include <QStringList>

namespace kv::client {

// The state and rules of the linked-record selection dialog
// (TAltContactSelectDlg), without widgets: the company records linked to a
// contact, the one selected, and the grid of its result fields.
//
// Result list layout: per linked record its id, then one value per result
// field (N of them); record k starts at k * (N + 1). The second result field
// is not taken from the list but read live from the contact manager.
class AltContactSelection {
public:
    struct ResultField {
        QString fieldId;
        QString caption;  // the label piece of "Type,Length,Label"
        int position = 0; // 1 for the first field, 2 for the second, ...
        bool live = false;
    };

    // Keeps the link; builds the result fields when it offers the alternate
    // level (none otherwise). A failed call of the link is returned.
    Result<void> SetContactManager(cmlinks::LinkRef link);
    bool offersAlternateContacts() const;

    // Loads the records linked to the contact and selects the first (none when
    // there are none). false when the link has no alternate level.
    Result<bool> load(const QString &contactId);

    // One line per linked record: its first result value.
    QStringList recordCaptions() const;
    int recordCount() const;
    void select(int index); // -1: none
    int selectedIndex() const { return m_selected; }
    // The selected record's id; '' when none is selected.
    QString SelectedId() const;

    const QList<ResultField> &resultFields() const { return m_fields; }
    // Grid text of result field `row` for the selected record: its value from
    // the result list, or for the second field the contact manager's value;
    // '' when no record is selected.
    QString value(int row) const;

private:
    int groupSize() const { return int(m_fields.size()) + 1; }

    cmlinks::LinkRef m_link;
    QList<ResultField> m_fields;
    QStringList m_results;
    int m_selected = -1;
};

} // namespace kv::client
