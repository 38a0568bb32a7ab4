/*
 * Supplies the about box's texts and mails a support report through the desktop's mail client.
 * submitTechnicalSupport() asks for the problem, checks the contact-manager link, lets report()
 * gather the data and passes the joined lines to compose(). Gathering is kept apart from layout:
 * report() fills one input structure and buildSupportReport() only formats it. report() throws
 * when the settings cannot be read; submitTechnicalSupport() turns that into a message, but any
 * other caller has to handle it.
 */
#include "techsupport.h"

#include <db/connection.h>
#include <db/datalink.h>
#include <db/recordset.h>
#include <secrets/secretbox.h>
#include <settings/globalsettingstable.h>
#include <settings/ikelvarosettings.h>
#include <tables/kelvarodm.h>

#include <core/exception.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>

namespace kv::client {


// Each list element is one line without a line end, which the caller adds when joining. The
// problem text is a single element even if it contains line breaks itself.
QStringList buildSupportReport(const SupportReportInput &input)
{
    const QString rule = QStringLiteral("======================");
    QStringList lines{QStringLiteral("Problem Description"), rule, input.problem, QString(), QString(),
                      QStringLiteral("Kelvaro Configuration"), rule};
    lines << QStringLiteral("ADO Connection:   ") + input.connectionString;
    lines << QStringLiteral("Kelvaro Version: ") + input.versionLabel;
    // Without a link the labels stay and their values are blank, so the report keeps the same
    // lines.
    lines << QStringLiteral("Contact Manager Link: ") + (input.link ? input.link->name : QString());
    lines << QStringLiteral("Contact Manager Link Version: ") + (input.link ? input.link->version : QString());
    lines << QStringLiteral("Current User:     ") + input.operId;
    lines << QString() << QStringLiteral("Configuration Settings (from the GlobalSettings table")
          << QStringLiteral("====================");
    for (const auto &[key, data] : input.settings)
        lines << QStringLiteral("*  ") + key + QStringLiteral(" - ") + secretmask::maskSettingsText(data);
    lines << QStringLiteral("WORKSTATION INFORMATION") << QStringLiteral("=======================");
    const WorkstationInfo &w = input.workstation;
    // The C locale keeps English month names whatever the workstation's language: 5 March 2024,
    // 14:07:09 becomes "05-Mar-24 14:07:09".
    const QLocale c = QLocale::c();
    lines << QStringLiteral("Operating System: ") + w.operatingSystem;
    lines << QStringLiteral("Total phyRAM:     ") + QString::number(w.physicalRam);
    lines << QStringLiteral("Total logRAM:     ") + QString::number(w.logicalRam);
    lines << QStringLiteral("Computer Name:    ") + w.computerName;
    lines << QStringLiteral("Computer User:    ") + w.computerUser;
    lines << QStringLiteral("BIOS Name:        ") + w.biosName;
    lines << QStringLiteral("BIOS Copyright:   ") + w.biosCopyright;
    lines << QStringLiteral("BIOS Date:        ") +
                 (w.biosDate.isValid() ? c.toString(w.biosDate, QStringLiteral("dd-MMM-yy hh:mm:ss")) : QString());
    // A default-constructed QLocale follows the application's default locale, so this date, unlike
    // the BIOS date, appears in the regional short form.
    const QLocale locale;
    lines << QStringLiteral("Report Created ") + locale.toString(input.created.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                 locale.toString(input.created.time(), QLocale::ShortFormat);
    return lines;
}

QString AboutController::linkLabel() const
{
    // A missing link object and a link without module information both end in "N/A".
    const auto info = m_context.cmLinks ? m_context.cmLinks->LinkModuleInfo() : std::nullopt;
    if (!info)
        return QStringLiteral("Connecting To:  N/A");
    return QStringLiteral("Connecting To:  ") + info->description + QStringLiteral("  ") +
           QStringLiteral("Version %1").arg(info->version.trimmed());
}

QString AboutController::versionLabel() const { return QStringLiteral("Version %1").arg(m_context.programVersion); }

QString AboutController::supportAddress() const
{
    // The stored setting wins; the built-in address serves both a missing setting and a missing
    // settings object.
    return m_context.settings ? m_context.settings->GetSettingDef(QStringLiteral("VENDOR"), QStringLiteral("SupportEmail"),
                                                                  QStringLiteral("support@orvanel.example"))
                              : QStringLiteral("support@orvanel.example");
}

QString AboutController::salesAddress() const
{
    return m_context.settings ? m_context.settings->GetSettingDef(QStringLiteral("VENDOR"), QStringLiteral("SalesEmail"),
                                                                  QStringLiteral("sales@orvanel.example"))
                              : QStringLiteral("sales@orvanel.example");
}

// Builds a mailto link and returns true once the launcher has accepted it, which does not mean
// that a mail was sent. The two-argument arg() fills both markers in one pass, so percent signs
// and digits in the encoded subject are never taken for markers.
bool AboutController::compose(const QString &to, const QString &subject, const QString &body)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(to);
    // Encoded here, so '&', '=' and '+' in the texts stay text.
    url.setQuery(QStringLiteral("subject=%1&body=%2")
                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(subject)), QString::fromLatin1(QUrl::toPercentEncoding(body))));
    // A missing launcher is turned into an error result, so it takes the same message path as a
    // failed start.
    auto opened = m_context.launcher ? m_context.launcher->openUrl(url) : Result<void>(makeError(QStringLiteral("No mail client.")));
    if (!opened) {
        m_context.prompter->error(QStringLiteral("About"), opened.error());
        return false;
    }
    return true;
}

bool AboutController::mailSupport()
{
    // The CR LF pairs are encoded as %0D%0A by compose(), which keeps the line breaks inside the
    // link.
    return compose(supportAddress(), QStringLiteral("Support Inquiry"),
                   QStringLiteral("Contact Name: \r\n\r\nSupport Issue:"));
}

bool AboutController::mailSales()
{
    return compose(salesAddress(), QStringLiteral("Sales Inquiry"), QStringLiteral("Contact Name: \r\n"));
}

QString AboutController::reportSubject() const
{
    return QStringLiteral("Kelvaro Technical Support Information (%1)").arg(versionLabel());
}

// Without a connection no query runs, and the connection text and the settings list stay empty.
QStringList AboutController::report(const QString &problem) const
{
    SupportReportInput input;
    input.problem = problem;
    input.connectionString = m_context.connection ? secretmask::connectionStringWithoutSecrets(m_context.connection->dataLink()) : QString();
    input.versionLabel = versionLabel();
    input.link = m_context.cmLinks ? m_context.cmLinks->LinkModuleInfo() : std::nullopt;
    // With no callback or no logged-in user the report still goes ahead, with a blank user line.
    auto user = m_context.currentUser ? m_context.currentUser() : nullptr;
    input.operId = user ? user->OPERID().AsString() : QString();
    if (m_context.connection) {
        auto rows = GlobalSettingsTable(*m_context.connection).allRows();
        if (!rows)
            throw kv::Exception(rows.error());
        for (const auto &row : *rows)
            input.settings.append({row.key, row.data});
    }
    input.workstation = m_context.workstation ? m_context.workstation() : WorkstationInfo::current();
    input.created = m_context.clock ? m_context.clock() : QDateTime::currentDateTime();
    return buildSupportReport(input);
}

bool AboutController::submitTechnicalSupport()
{
    // Only a missing value means cancelled and ends silently; an empty text counts as an answer
    // and goes on.
    const std::optional<QString> problem = m_context.askProblem ? m_context.askProblem() : std::nullopt;
    if (!problem)
        return false;
    // Tested before report(), so no settings are read when the link cannot describe itself.
    // report() on its own accepts a missing link.
    if (!m_context.cmLinks || !m_context.cmLinks->LinkModuleInfo()) {
        m_context.prompter->error(QStringLiteral("About"), QStringLiteral("CMLinkInfo does not support IOrvModuleInfo"));
        return false;
    }
    QStringList lines;
    try {
        // Gathering finishes before compose() is called, so a failure here never opens a mail with
        // half a report.
        lines = report(*problem);
    } catch (const std::exception &e) {
        m_context.prompter->error(QStringLiteral("About"), QString::fromUtf8(e.what()));
        return false;
    }
    return compose(supportAddress(), reportSubject(), lines.join(QStringLiteral("\r\n")));
}

} // namespace kv::client
