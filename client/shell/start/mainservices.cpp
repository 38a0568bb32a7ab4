/*
 * Counts an operator's open work for the tab captions and carries out the main window's inquiry
 * operations, both through the object-type registry. The counting side only builds condition text
 * and formats the totals. The opening operations load a record, check that it offers the expected
 * interface, hand it to the inquiry rules and then refresh the queue page. Relinking instead
 * writes the record and its dependent rows in one transaction, and does no queue refresh here.
 */
#include "mainservices.h"

#include <maindata/globaldata.h>

#include <framework/framework.h>
#include <tables/kelvarodm.h>

#include <db/connection.h>
#include <db/sqldialect.h>
#include <settings/sqltools.h>

#include <core/exception.h>

namespace kv::client {

namespace {

// Conditions are assembled as text, so operator ids and inquiry numbers have to become SQL string
// literals here before they are inserted.
QString quoted(const QString &text) { return db::SqlDialect::quoteString(text); }

} // namespace

TabCounter::TabCounter(QString operId, db::SqlMode mode, Clock clock)
    : m_operId(std::move(operId)), m_mode(mode), m_clock(std::move(clock))
{
}

QString TabCounter::currentCaption() const
{
    const int n = data::CountObjects(QStringLiteral("INQUIRY"),
                                     QStringLiteral("(NOPER = %1) AND (FINISHED = 0)").arg(quoted(m_operId)), QStringLiteral("*"));
    // Zero gives the bare word; three unfinished inquiries give "Current (3)".
    return n != 0 ? QStringLiteral("Current (%1)").arg(n) : QStringLiteral("Current");
}

QString TabCounter::emailCaption() const
{
    // No operator condition is passed, so unlike the other two captions this number is not tied to
    // m_operId.
    const int n = data::CountObjects(QStringLiteral("EMAILINBOX"), QString(), QStringLiteral("*"));
    return n != 0 ? QStringLiteral("E-Mail (%1)").arg(n) : QStringLiteral("E-Mail");
}

TasksCaption TabCounter::tasksCaption() const
{
    TasksCaption result;
    const QString mine = QStringLiteral("(NOPERID = %1) AND (COMPLETE = 0)").arg(quoted(m_operId));
    const int n = data::CountObjects(QStringLiteral("TASKS"), mine, QStringLiteral("*"));
    if (n == 0) {
        result.caption = QStringLiteral("Tasks");
        return result;
    }
    // The bracket stays open until the overdue part is decided: 5 open tasks with 2 overdue give
    // "Tasks (5/2)", 5 with none overdue give "Tasks (5)".
    result.caption = QStringLiteral("Tasks (%1").arg(n);
    // Due before this moment, not merely before today: a task due at nine is
    // overdue at ten.
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    // The date is filled into the second literal only, before the join, so a percent sign in the
    // operator id is not taken for a placeholder. Tasks without a due date never count as overdue.
    const int m = data::CountObjects(
        QStringLiteral("TASKS"),
        mine + QStringLiteral(" AND (NOT DUEDATE IS NULL) AND (DUEDATE < %1)").arg(DateTimeToSQL(m_mode, now)), QStringLiteral("*"));
    if (m > 0) {
        result.caption += QStringLiteral("/%1").arg(m);
        result.overdue = true;
    }
    result.caption += QLatin1Char(')');
    return result;
}

void MainFormServices::refreshQueue()
{
    if (m_context.refreshCurrentQueue)
        m_context.refreshCurrentQueue();
}

void MainFormServices::OpenInquiryByNumber(const QString &InqNo)
{
    const data::IInterfaceList rows = data::SelectObjects(QStringLiteral("Inquiry"), QStringLiteral("INQNO = %1").arg(quoted(InqNo)),
                                                          QStringLiteral("INQUIRY_ID"), 0);
    if (rows.empty()) {
        m_context.prompter->warning(QStringLiteral("Quenlix Kelvaro"), servicetexts::inquiryNotFound());
        return;
    }
    // Only the first match is opened. A number with no row is an ordinary user mistake and gets a
    // warning, while a row of the wrong kind raises.
    auto inquiry = data::Supports<data::IINQUIRY>(rows.front());
    if (!inquiry)
        throw kv::Exception(servicetexts::inquiryNotLoaded());
    m_context.frameworkEvents->OpenInquiry(inquiry, false);
    refreshQueue();
}

void MainFormServices::OpenTask(int TaskId)
{
    auto task = data::Supports<data::ITASKS>(data::LoadObject(QStringLiteral("TASKS"), TaskId));
    if (!task)
        throw kv::Exception(servicetexts::taskNotLoaded());
    // The task only leads to its inquiry; the inquiry is what gets opened, with the task id passed
    // along.
    auto inquiry = data::Supports<data::IINQUIRY>(data::LoadObject(QStringLiteral("INQUIRY"), task->INQUIRY_ID().AsInteger()));
    if (!inquiry)
        throw kv::Exception(servicetexts::inquiryNotLoaded());
    m_context.frameworkEvents->OpenInquiryTask(inquiry, TaskId, false);
    refreshQueue();
}

void MainFormServices::RelinkInquiry(int InquiryId)
{
    auto inquiry = data::Supports<data::IINQUIRY>(data::LoadObject(QStringLiteral("INQUIRY"), InquiryId));
    if (!inquiry)
        throw kv::Exception(servicetexts::noIInquiry());
    // The user chooses before the transaction begins, so none is held open while the window waits.
    // On cancel nothing has been written.
    if (!m_context.frameworkEvents->RelinkInquiry(inquiry))
        return;
    db::Connection &connection = *m_context.mainData->Connection();
    // The inquiry and the rows that follow its contact change together or not at all.
    db::Transaction transaction(connection);
    if (auto begun = transaction.begin(); !begun)
        throw kv::Exception(begun.error());
    data::SaveObject(QStringLiteral("INQUIRY"), inquiry);
    // Read after the window has put the new contact into the record, so the dependent rows receive
    // the new id and not the old one.
    const db::Params params{{QStringLiteral(":conid"), inquiry->ConID().AsString()},
                            {QStringLiteral(":inquiry"), inquiry->INQUIRY_ID().AsInteger()}};
    // A table name cannot be a bound parameter, so it is inserted as text from this fixed list.
    for (const char *table : {"TIMELOG", "LINKS"}) {
        auto moved = connection.execute(
            QStringLiteral("UPDATE %1 SET CONID = :conid WHERE INQUIRY_ID = :inquiry").arg(QLatin1String(table)), params);
        if (!moved)
            throw kv::Exception(moved.error());
    }
    if (auto committed = transaction.commit(); !committed)
        throw kv::Exception(committed.error());
}

} // namespace kv::client
