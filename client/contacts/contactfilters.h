#pragma once

// The saved filters of the Contacts page: the set "CONTFILT" of the server
// folder, each turned into the condition the page applies (built again from
// its criteria, its date tags expanded for the connection's engine when the
// list is loaded).

#include "contactspage.h"

#include <filters/filterdata.h>

#include <db/sqldialect.h>

#include <QDateTime>

#include <functional>
#include <memory>

namespace kv::client {

class ContactFilterSet {
public:
    static QString setName() { return QStringLiteral("CONTFILT"); }

    ContactFilterSet(QString serverFolder, QString userName, prompt::Prompter *prompter, db::SqlMode mode,
                     std::function<QDateTime()> clock = {});

    // Reads the set again; a set that does not read is empty (its reason is
    // in lastError()).
    QList<ContactSavedFilter> load();
    QString lastError() const { return m_error; }
    filters::TFilterData &data() { return m_data; }

private:
    filters::TFilterData m_data;
    db::SqlMode m_mode;
    std::function<QDateTime()> m_clock;
    QString m_error;
};

} // namespace kv::client
