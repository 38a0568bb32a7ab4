#pragma once

// The printouts of the Contacts page, laid out by the band report engine and
// previewed or written as PDF by the caller: the contact report (one
// contact with its custom-field pages, its contract and notes) and the
// landscape contact list (the page's contacts in its filter and order).

#include "contactspage.h"

#include <report/pagemodel.h>

#include <core/formatsettings.h>
#include <core/result.h>

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <memory>

namespace kv::client {

// What the contact report reads besides the contact's row.
struct ContactReportSettings {
    // A setting's value by group and name (empty when not set).
    std::function<QString(const QString &group, const QString &name)> setting;
    // The lines of settings group CFLayout: page names, and fields after a tab.
    QStringList customLayout;
};

// One printed section of the contact report: a caption and its pairs.
struct ContactReportSection {
    QString caption;
    QList<std::pair<QString, QString>> fields;
};

// The sections of the contact report for the contact, in print order:
// "Contact", then "Contract Tracking" when contract tracking is on, each
// custom page (at most eight fields; "Contract" pages skipped), and "Notes".
[[nodiscard]] Result<QList<ContactReportSection>> contactReportSections(db::Connection &connection, qint64 contactId,
                                                                        const ContactReportSettings &settings, const QDateTime &now,
                                                                        const FormatSettings &fs);

[[nodiscard]] Result<report::PageModel> contactReport(db::Connection &connection, qint64 contactId,
                                                      const ContactReportSettings &settings, const FormatSettings &fs,
                                                      const QDateTime &now = QDateTime::currentDateTime());

// The list report over the page's last filter and order.
[[nodiscard]] Result<report::PageModel> contactListReport(const ContactsPage &page, const FormatSettings &fs,
                                                          const QDateTime &now = QDateTime::currentDateTime());

// The list report's key value: the first seven characters of the sort column's value, in capitals.
QString contactListKey(const QString &value);

} // namespace kv::client
