/*
 * Changes the LINE of one inquiry unless another user has it locked. SetInquiry() loads the line,
 * accept() takes a typed text into memory after checking it against the list, and save() writes it
 * to the database. SetInquiry() comes first, as save() writes nothing while the inquiry's key is
 * negative.
 */
#include "changeline.h"

#include <core/exception.h>
#include <db/connection.h>
#include <db/recordset.h>
#include <picklist/listeditcontroller.h>
#include <prompter/prompter.h>

namespace kv::queues {

ChangeLineController::ChangeLineController(std::shared_ptr<db::Connection> connection, int usersId, prompt::Prompter *prompter,
                                           picklist::ListEditController *list)
    : m_connection(std::move(connection)), m_usersId(usersId), m_prompter(prompter), m_list(list)
{
}

void ChangeLineController::SetInquiry(int inquiryId)
{
    auto rs = m_connection->query(QStringLiteral("SELECT LINE, USERLOCKED FROM INQUIRY WHERE INQUIRY_ID = :id"),
                                  {{QStringLiteral(":id"), inquiryId}});
    if (!rs)
        throw kv::Exception(rs.error());
    if ((*rs)->eof())
        throw kv::Exception(QStringLiteral("The inquiry you requested could not be found."));
    // Set only after the read succeeded, so a failed load leaves the previous inquiry in place.
    m_inquiryId = inquiryId;
    m_line = m_original = (*rs)->value(0).toString();
    m_lockedBy = (*rs)->value(1).toInt();
}

bool ChangeLineController::accept(const QString &text)
{
    if (!m_editable)
        return true; // the edit was disabled: the old line stays
    if (m_list && !m_list->checkField(text, QStringLiteral("Line")))
        return false;
    m_line = text;
    return true;
}

Result<bool> ChangeLineController::save()
{
    if (m_inquiryId < 0 || !m_editable || m_line == m_original)
        return true;
    // The lock is tested in the UPDATE itself, so one taken since SetInquiry() counts: user 7 may
    // write when USERLOCKED is NULL, 0 or 7, while 9 matches no row and save() returns false. An
    // empty line is stored as NULL.
    auto written = m_connection->execute(
        QStringLiteral("UPDATE INQUIRY SET LINE = :line WHERE INQUIRY_ID = :id "
                       "AND (USERLOCKED IS NULL OR USERLOCKED = 0 OR USERLOCKED = :me)"),
        {{QStringLiteral(":line"), m_line.isEmpty() ? QVariant() : QVariant(m_line)},
         {QStringLiteral(":id"), m_inquiryId},
         {QStringLiteral(":me"), m_usersId}});
    if (!written)
        return written.failure();
    if (*written == 0) {
        if (m_prompter)
            m_prompter->warning(QStringLiteral("Change Line"), lockedMessage());
        return false;
    }
    // A second save() without a change now writes nothing.
    m_original = m_line;
    return true;
}

} // namespace kv::queues
