#include "techsupport.h"

#include <db/connection.h>
#include <db/datalink.h>
#include <db/recordset.h>
#include <secrets/secretbox.h>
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

namespace secretmask {

bool isSecretName(const QString &name)
{
    static const QRegularExpression re(
        QStringLiteral("pass|pwd|secret|token|key|credential|auth|cookie|session|salt|signature|private"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

bool isSecretValue(const QString &value)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return false;
    if (secrets::SecretBox::isSealed(v) || v.startsWith(QLatin1String("$argon2")) || v.startsWith(QLatin1String("$2")) ||
        v.contains(QLatin1String("PRIVATE KEY")) || v.startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive))
        return true;
    // A long unbroken run of key-like characters with letters and digits
    // mixed: an access key, a token, a hash. Paths, addresses, GUIDs in
    // braces and sentences all contain other characters.
    static const QRegularExpression keyLike(QStringLiteral("^[A-Za-z0-9+/=_-]{24,}$"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
    return keyLike.match(v).hasMatch() && digit.match(v).hasMatch() && letter.match(v).hasMatch();
}

namespace {

QJsonValue maskJson(const QJsonValue &value, bool secretByName)
{
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject in = value.toObject();
        for (auto it = in.begin(); it != in.end(); ++it)
            out.insert(it.key(), maskJson(it.value(), secretByName || isSecretName(it.key())));
        return out;
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &item : value.toArray())
            out.append(maskJson(item, secretByName));
        return out;
    }
    if (value.isNull() || value.isUndefined())
        return value;
    const QString text = value.isString() ? value.toString() : value.toVariant().toString();
    if (secretByName || isSecretValue(text))
        return mask();
    return value;
}

} // namespace

QString maskSettingsText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('['))) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError) {
            const QJsonValue masked = maskJson(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()), false);
            return QString::fromUtf8((masked.isObject() ? QJsonDocument(masked.toObject()) : QJsonDocument(masked.toArray()))
                                         .toJson(QJsonDocument::Compact));
        }
    }
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            // No name to go by: the whole line is judged by its form and words.
            if (isSecretValue(line) || (isSecretName(line) && line.contains(QLatin1Char(':'))))
                line = mask();
            continue;
        }
        const QString name = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (!value.isEmpty() && (isSecretName(name) || isSecretValue(value)))
            line = name + QLatin1Char('=') + mask();
    }
    return lines.join(QStringLiteral("\r\n"));
}

QString connectionStringWithoutSecrets(const db::DataLink &link)
{
    db::DataLink shown = link;
    shown.password.clear();
    for (auto it = shown.properties.begin(); it != shown.properties.end();) {
        if (isSecretName(it.key()))
            it = shown.properties.erase(it);
        else
            ++it;
    }
    QString text = db::buildInitString(shown);
    // Whatever the builder still writes for a password attribute goes too.
    static const QRegularExpression attribute(QStringLiteral("(^|;)\\s*[^;=]*(password|pwd)[^;=]*=(\"[^\"]*\"|'[^']*'|[^;]*)"),
                                              QRegularExpression::CaseInsensitiveOption);
    text.replace(attribute, QStringLiteral("\\1"));
    text.replace(QRegularExpression(QStringLiteral(";{2,}")), QStringLiteral(";"));
    return text;
}

} // namespace secretmask

namespace {

QString readSmall(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.read(4096)).trimmed();
}

quint64 meminfo(const QString &key)
{
    const QString text = readSmall(QStringLiteral("/proc/meminfo"));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QLatin1Char(':'))) {
            const QStringList parts = line.mid(key.size() + 1).simplified().split(QLatin1Char(' '));
            return parts.value(0).toULongLong() * 1024; // kB
        }
    }
    return 0;
}

} // namespace

WorkstationInfo WorkstationInfo::current()
{
    WorkstationInfo w;
    w.operatingSystem = QSysInfo::prettyProductName();
    w.physicalRam = meminfo(QStringLiteral("MemTotal"));
    w.logicalRam = w.physicalRam + meminfo(QStringLiteral("SwapTotal"));
    w.computerName = QSysInfo::machineHostName();
    w.computerUser = QString::fromLocal8Bit(qgetenv("USER"));
    w.biosName = readSmall(QStringLiteral("/sys/class/dmi/id/bios_version"));
    w.biosCopyright = readSmall(QStringLiteral("/sys/class/dmi/id/bios_vendor"));
    const QDate date = QDate::fromString(readSmall(QStringLiteral("/sys/class/dmi/id/bios_date")), QStringLiteral("MM/dd/yyyy"));
    if (date.isValid())
        w.biosDate = QDateTime(date, QTime(0, 0));
    return w;
}

QStringList buildSupportReport(const SupportReportInput &input)
{
    const QString rule = QStringLiteral("======================");
    QStringList lines{QStringLiteral("Problem Description"), rule, input.problem, QString(), QString(),
                      QStringLiteral("Kelvaro Configuration"), rule};
    lines << QStringLiteral("ADO Connection:   ") + input.connectionString;
    lines << QStringLiteral("Kelvaro Version: ") + input.versionLabel;
    lines << QStringLiteral("Contact Manager Link: ") + (input.link ? input.link->name : QString());
    lines << QStringLiteral("Contact Manager Link Version: ") + (input.link ? input.link->version : QString());
    lines << QStringLiteral("Current User:     ") + input.operId;
    lines << QString() << QStringLiteral("Configuration Settings (from the GlobalSettings table")
          << QStringLiteral("====================");
    for (const auto &[key, data] : input.settings)
        lines << QStringLiteral("*  ") + key + QStringLiteral(" - ") + secretmask::maskSettingsText(data);
    lines << QStringLiteral("WORKSTATION INFORMATION") << QStringLiteral("=======================");
    const WorkstationInfo &w = input.workstation;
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
    const QLocale locale;
    lines << QStringLiteral("Report Created ") + locale.toString(input.created.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                 locale.toString(input.created.time(), QLocale::ShortFormat);
    return lines;
}

QString AboutController::linkLabel() const
{
    const auto info = m_context.cmLinks ? m_context.cmLinks->LinkModuleInfo() : std::nullopt;
    if (!info)
        return QStringLiteral("Connecting To:  N/A");
    return QStringLiteral("Connecting To:  ") + info->description + QStringLiteral("  ") +
           QStringLiteral("Version %1").arg(info->version.trimmed());
}

QString AboutController::versionLabel() const { return QStringLiteral("Version %1").arg(m_context.programVersion); }

QString AboutController::supportAddress() const
{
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

bool AboutController::compose(const QString &to, const QString &subject, const QString &body)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(to);
    // Encoded here, so '&', '=' and '+' in the texts stay text.
    url.setQuery(QStringLiteral("subject=%1&body=%2")
                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(subject)), QString::fromLatin1(QUrl::toPercentEncoding(body))));
    auto opened = m_context.launcher ? m_context.launcher->openUrl(url) : Result<void>(makeError(QStringLiteral("No mail client.")));
    if (!opened) {
        m_context.prompter->error(QStringLiteral("About"), opened.error());
        return false;
    }
    return true;
}

bool AboutController::mailSupport()
{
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

QStringList AboutController::report(const QString &problem) const
{
    SupportReportInput input;
    input.problem = problem;
    input.connectionString = m_context.connection ? secretmask::connectionStringWithoutSecrets(m_context.connection->dataLink()) : QString();
    input.versionLabel = versionLabel();
    input.link = m_context.cmLinks ? m_context.cmLinks->LinkModuleInfo() : std::nullopt;
    auto user = m_context.currentUser ? m_context.currentUser() : nullptr;
    input.operId = user ? user->OPERID().AsString() : QString();
    if (m_context.connection) {
        auto rows = m_context.connection->query(QStringLiteral("SELECT *\r\nFROM GlobalSettings;"));
        if (!rows)
            throw kv::Exception(rows.error());
        for (auto &rs = *rows; !rs->eof(); rs->next())
            input.settings.append({rs->value(QStringLiteral("DataKey")).toString(), rs->value(QStringLiteral("Data")).toString()});
    }
    input.workstation = m_context.workstation ? m_context.workstation() : WorkstationInfo::current();
    input.created = m_context.clock ? m_context.clock() : QDateTime::currentDateTime();
    return buildSupportReport(input);
}

bool AboutController::submitTechnicalSupport()
{
    const std::optional<QString> problem = m_context.askProblem ? m_context.askProblem() : std::nullopt;
    if (!problem)
        return false;
    if (!m_context.cmLinks || !m_context.cmLinks->LinkModuleInfo()) {
        m_context.prompter->error(QStringLiteral("About"), QStringLiteral("CMLinkInfo does not support IOrvModuleInfo"));
        return false;
    }
    QStringList lines;
    try {
        lines = report(*problem);
    } catch (const std::exception &e) {
        m_context.prompter->error(QStringLiteral("About"), QString::fromUtf8(e.what()));
        return false;
    }
    return compose(supportAddress(), reportSubject(), lines.join(QStringLiteral("\r\n")));
}

} // namespace kv::client
