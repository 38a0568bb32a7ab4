#pragma once

// The "Select a new priority" dialog (TfrmSelectPriority) without its window:
// the priorities by importance, and on OK the chosen priority with the
// escalation it starts (ESCDATE from its ESCAFTER period, ESCOPER, ESCPRI).
// A priority whose period cannot be read is reported and nothing is changed.

#include "dialogservices.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace kv::data {
class IINQUIRY;
}

namespace kv::inquiry {

struct PriorityItem {
    QString description; // ESCDESC
    int id = 0;          // PRIORITY_ID
};

// Every priority ordered by importance ("select * from priority order by importance").
QList<PriorityItem> loadPriorities();

class SelectPriorityModel {
public:
    // Reads the priorities (hourglass).
    explicit SelectPriorityModel(DialogServices services);

    void SetInquiry(std::shared_ptr<data::IINQUIRY> inquiry) { m_inquiry = std::move(inquiry); }
    const QList<PriorityItem> &priorities() const { return m_priorities; }

    // OK with the chosen priority (nullopt: none chosen). False keeps the
    // dialog open after telling the user why; the inquiry is then unchanged.
    bool accept(std::optional<int> priorityId);
    // The chosen priority's text after a successful accept.
    QString chosenText() const { return m_chosenText; }

private:
    DialogServices m_services;
    std::shared_ptr<data::IINQUIRY> m_inquiry;
    QList<PriorityItem> m_priorities;
    QString m_chosenText;
};

// Runs the priority dialog over an inquiry; the chosen priority's text after
// OK, nullopt when cancelled (the inquiry is then unchanged).
using PriorityAsker = std::function<std::optional<QString>(const std::shared_ptr<data::IINQUIRY> &)>;

} // namespace kv::inquiry
