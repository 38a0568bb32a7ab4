/*
 * Turns data-link files and their init strings into DataLink values and back. Reading decodes the
 * bytes, takes the first line that carries content, splits it into key/value pairs, interprets
 * those by provider and last opens a sealed password. Writing runs the other way: the password is
 * sealed, the init string is rebuilt from the fields and the bytes go out as UTF-16 LE. The
 * quoting done on writing and the unquoting done on reading must stay in step, as must the key
 * names looked up and the list of known keys. Nothing here keeps state between calls.
 */
#include "datalink.h"

#include <secrets/secretbox.h>

#include <core/atomicfile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace kv::db {

namespace {

// It starts with ";" so that readDataLink skips it when it looks for the init string.
const QLatin1StringView kInitStringComment("; Everything after this line is an OLE DB initstring");

// Windows-1252 bytes 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The cast to unsigned comes first because char may be signed: byte 0x80 would then be -128 and
// miss the table range. Byte 0x80 gives entry 0 (U+20AC), 0x9F gives entry 31, and 0xE9 lies
// outside the table and becomes U+00E9 directly.
QString fromWindows1252(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out += (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

// Decodes a UDL file: UTF-16 (BOM, or zero bytes at odd positions), UTF-8 or Windows-1252.
QString decodeFile(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // Text without a BOM: "[o" in UTF-16 LE is 5B 00 6F 00, so bytes 1 and 3 are zero. This has to
    // come before the UTF-8 attempt, because zero bytes are valid UTF-8 and would decode without
    // an error.
    if (bytes.size() >= 4 && bytes.at(0) != 0 && bytes.at(1) == 0 && bytes.at(3) == 0)
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Storing into a QString makes the decoder run here; hasError() below says something about
    // these bytes only after that.
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Reached when the bytes are not valid UTF-8, for instance an E9 followed by an ASCII letter.
    // Every byte has a mapping here, so this last step cannot fail.
    return fromWindows1252(bytes);
}

// Trims, then removes one matching pair of outer quotes and halves doubled quotes of that kind:
// "a""b" becomes a"b. Spaces inside the quotes survive, and a single lone quote is returned as it
// is because of the size check.
QString unquote(const QString &value)
{
    const QString v = value.trimmed();
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\''))
        && v.back() == v.front()) {
        const QString q(v.front());
        return v.mid(1, v.size() - 2).replace(q + q, q);
    }
    return v;
}

// Splits "a=1;b=\"x;y\";c='z'" into pairs, keeping quoted semicolons.
QList<std::pair<QString, QString>> splitInitString(const QString &s)
{
    QList<std::pair<QString, QString>> pairs;
    QString part;
    QChar quote;
    // Only the first "=" separates, so "Password=a=b" keeps "a=b" as its value. A part without "="
    // becomes a key with an empty value, and a blank part, as after a trailing semicolon, is
    // dropped.
    auto flush = [&] {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq > 0)
            pairs.append({part.left(eq).trimmed(), unquote(part.mid(eq + 1))});
        else if (!part.trimmed().isEmpty())
            pairs.append({part.trimmed(), QString()});
        part.clear();
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (!quote.isNull()) {
            part += c;
            // A doubled quote is an escaped one: both characters are kept for unquote() to halve,
            // and the index skips the second so that it does not close the value.
            if (c == quote) {
                if (i + 1 < s.size() && s.at(i + 1) == quote)
                    part += s.at(++i);
                else
                    quote = QChar();
            }
            continue;
        }
        // A quote opens a quoted value only as the first non-blank character after "=". In
        // "Password=a'b;Port=1" the quote is therefore plain text and the semicolon still
        // separates.
        if ((c == QLatin1Char('"') || c == QLatin1Char('\''))
            && part.mid(part.indexOf(QLatin1Char('=')) + 1).trimmed().isEmpty() && part.contains(QLatin1Char('=')))
            quote = c;
        if (c == QLatin1Char(';'))
            flush();
        else
            part += c;
    }
    // The last pair has no semicolon after it. An unclosed quote also ends here, with the rest of
    // the string in its value.
    flush();
    return pairs;
}

// Counterpart of unquote(): a value that would be split, unquoted or trimmed on reading gets
// double quotes, with inner double quotes doubled. The value a"b;c is written as "a""b;c" and
// reads back unchanged.
QString quoteValue(const QString &v)
{
    if (!v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('"')) && !v.contains(QLatin1Char('\''))
        && v.trimmed() == v)
        return v;
    return QLatin1Char('"') + QString(v).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

// The order of `keys` sets the precedence among aliases. The map keeps keys as written, so "PWD"
// and "pwd" are two entries, and the first in map order wins. An absent key and an empty value
// both give an empty string.
QString findKey(const QMap<QString, QString> &props, std::initializer_list<const char *> keys)
{
    for (const char *key : keys)
        for (auto it = props.cbegin(); it != props.cend(); ++it)
            if (it.key().compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
                return it.value();
    return {};
}

// Has to hold every key that parseInitString reads into a field. buildInitString writes those from
// the fields, and a key missing here would be written a second time from the properties.
bool isKnownKey(const QString &key)
{
    static const char *known[] = {"Provider", "Data Source", "Initial Catalog", "Database", "User ID",
                                  "UID", "User", "Password", "PWD", "Port", "Host", "Server"};
    for (const char *k : known)
        if (key.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QString secretKeyFileFor(const QString &udlPath)
{
    return QFileInfo(udlPath).absoluteDir().filePath(QStringLiteral("secret.key"));
}

std::optional<Provider> providerFromName(const QString &providerName)
{
    const QString p = providerName.trimmed().toLower();
    if (p == QLatin1String("sqlite") || p.startsWith(QLatin1String("sqlite.")) || p == QLatin1String("sqlite3")
        || p == QLatin1String("qsqlite"))
        return Provider::SQLite;
    if (p == QLatin1String("postgresql") || p.startsWith(QLatin1String("postgresql.")) || p == QLatin1String("pgsql")
        || p == QLatin1String("qpsql"))
        return Provider::PostgreSQL;
    // Has to be tested before the general "microsoft." prefix below, which would turn
    // "Microsoft.Jet.OLEDB.4.0" into SqlServer.
    if (p.startsWith(QLatin1String("microsoft.jet.oledb")))
        return Provider::Jet;
    if (p.startsWith(QLatin1String("sqloledb")) || p.startsWith(QLatin1String("sqlncli"))
        || p.startsWith(QLatin1String("msoledbsql")) || p.startsWith(QLatin1String("microsoft.")))
        return Provider::SqlServer;
    return std::nullopt;
}

// Each name returned here is one that providerFromName maps back to the same provider, so a link
// built in code without a providerName can be written and read again.
QString providerDisplayName(Provider provider)
{
    switch (provider) {
    case Provider::SQLite: return QStringLiteral("SQLite");
    case Provider::PostgreSQL: return QStringLiteral("PostgreSQL");
    case Provider::Jet: return QStringLiteral("Microsoft.Jet.OLEDB.4.0");
    case Provider::SqlServer: return QStringLiteral("SQLOLEDB.1");
    }
    return {};
}

Result<DataLink> parseInitString(const QString &initString, const QString &baseFolder)
{
    DataLink link;
    for (const auto &[key, value] : splitInitString(initString))
        link.properties.insert(key, value);
    link.providerName = findKey(link.properties, {"Provider"});
    if (link.providerName.isEmpty())
        return makeError(QStringLiteral("no provider is named (\"Provider=...\" is missing)"));
    const auto provider = providerFromName(link.providerName);
    if (!provider)
        return makeError(QStringLiteral("the provider \"%1\" is unknown (use SQLite or PostgreSQL)").arg(link.providerName));
    link.provider = *provider;
    link.dataSource = findKey(link.properties, {"Data Source", "Host", "Server"});
    link.database = findKey(link.properties, {"Initial Catalog", "Database"});
    link.user = findKey(link.properties, {"User ID", "UID", "User"});
    link.password = findKey(link.properties, {"Password", "PWD"});
    const QString port = findKey(link.properties, {"Port"});
    // A missing port leaves 0, which means that none was given; a port that is given must be
    // within 1 to 65535.
    if (!port.isEmpty()) {
        bool ok = false;
        link.port = port.toInt(&ok);
        if (!ok || link.port <= 0 || link.port > 65535)
            return makeError(QStringLiteral("the port \"%1\" is not a port number").arg(port));
    }
    switch (link.provider) {
    case Provider::SQLite: {
        if (link.dataSource.isEmpty())
            return makeError(QStringLiteral("no database file is named (\"Data Source=...\" is missing)"));
        QString path = link.dataSource;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // With baseFolder "/srv/app", "data\shop.db" becomes "/srv/app/data/shop.db". The
        // backslashes are replaced first so that the path is understood on every platform. With an
        // empty baseFolder a relative path stays relative.
        if (QFileInfo(path).isRelative() && !baseFolder.isEmpty())
            path = QDir(baseFolder).absoluteFilePath(path);
        link.dataSource = QDir::cleanPath(path);
        break;
    }
    case Provider::PostgreSQL: {
        link.host = link.dataSource;
        // "host:port" or "host,port"
        const qsizetype sep = link.host.lastIndexOf(QRegularExpression(QStringLiteral("[:,]")));
        // "db1:5433" gives host "db1" and port 5433, which replaces a value from the Port key. An
        // address containing "::", such as "::1", is taken whole as the host.
        if (sep > 0 && !link.host.contains(QLatin1String("::"))) {
            bool ok = false;
            const int p = link.host.mid(sep + 1).toInt(&ok);
            if (!ok || p <= 0 || p > 65535)
                return makeError(QStringLiteral("the server \"%1\" has no valid port").arg(link.host));
            link.port = p;
            link.host = link.host.left(sep);
        }
        if (link.host.isEmpty())
            link.host = QStringLiteral("localhost");
        if (link.database.isEmpty())
            return makeError(QStringLiteral("no database is named (\"Initial Catalog=...\" is missing)"));
        break;
    }
    case Provider::Jet:
    case Provider::SqlServer:
        break;
    }
    return link;
}

QString buildInitString(const DataLink &link)
{
    QStringList parts;
    const QString provider = link.providerName.isEmpty() ? providerDisplayName(link.provider) : link.providerName;
    parts << QStringLiteral("Provider=") + quoteValue(provider);
    if (link.provider == Provider::PostgreSQL) {
        // The host comes first because dataSource may still hold "db1:5433" as written, and the
        // port is appended here: host "db1" with port 5433 gives "db1:5433".
        QString server = link.host.isEmpty() ? link.dataSource : link.host;
        if (link.port > 0)
            server += QLatin1Char(':') + QString::number(link.port);
        parts << QStringLiteral("Data Source=") + quoteValue(server);
    } else if (!link.dataSource.isEmpty()) {
        parts << QStringLiteral("Data Source=") + quoteValue(link.dataSource);
    }
    if (!link.database.isEmpty())
        parts << QStringLiteral("Initial Catalog=") + quoteValue(link.database);
    if (!link.user.isEmpty())
        parts << QStringLiteral("User ID=") + quoteValue(link.user);
    if (!link.password.isEmpty())
        parts << QStringLiteral("Password=") + quoteValue(link.password);
    // The properties still hold the values as parsed, including the password in its stored form.
    // Skipping the known keys lets the current fields win over those copies.
    for (auto it = link.properties.cbegin(); it != link.properties.cend(); ++it)
        if (!isKnownKey(it.key()))
            parts << it.key() + QLatin1Char('=') + quoteValue(it.value());
    return parts.join(QLatin1Char(';'));
}

Result<DataLink> readDataLink(const QString &udlPath)
{
    QFile file(udlPath);
    if (!file.exists())
        return makeError(QStringLiteral("The connection file %1 does not exist.").arg(udlPath));
    if (!file.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("The connection file %1 cannot be read: %2").arg(udlPath, file.errorString()));
    const QString text = decodeFile(file.readAll());
    QString initString;
    // Blank lines, ";" comments and "[...]" headers are passed over and the first other line is
    // the init string; later lines are ignored. trimmed() also takes off the "\r" of a CRLF
    // ending.
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('[')))
            continue;
        initString = line;
        break;
    }
    if (initString.isEmpty())
        return makeError(QStringLiteral("The connection file %1 holds no connection string.").arg(udlPath));
    Result<DataLink> link = parseInitString(initString, QFileInfo(udlPath).absolutePath());
    if (!link)
        return link.failure()
            .reworded(QStringLiteral("The connection file %1 is not usable: %2.").arg(udlPath, link.error()));
    link->fileName = QFileInfo(udlPath).absoluteFilePath();
    if (secrets::SecretBox::isSealed(link->password)) {
        auto box = secrets::SecretBox::fromKeyFile(secretKeyFileFor(udlPath));
        // A key file that fails to load becomes a failed result here, so both ways of failing
        // share the message below. The key file is needed only for a sealed password.
        auto plain = box ? box->reveal(link->password) : Result<QString>(box.failure());
        if (!plain)
            return plain.failure()
                .reworded(QStringLiteral("The connection file %1 is not usable: its password cannot be opened (%2).")
                                 .arg(udlPath, plain.error()));
        link->password = plain.value();
    }
    return link;
}

Result<void> writeDataLink(const QString &udlPath, const DataLink &link)
{
    // The work is done on a copy so that the caller's link keeps its plain password. A password
    // that is already sealed is written as it is, not sealed twice.
    DataLink stored = link;
    if (!stored.password.isEmpty() && !secrets::SecretBox::isSealed(stored.password)) {
        auto box = secrets::SecretBox::fromKeyFile(secretKeyFileFor(udlPath));
        if (!box)
            return box.failure()
                .reworded(QStringLiteral("The connection file %1 cannot be written: %2").arg(udlPath, box.error()));
        stored.password = box->protect(stored.password);
    }
    const QString text = QStringLiteral("[oledb]\r\n") + kInitStringComment + QStringLiteral("\r\n")
                         + buildInitString(stored) + QStringLiteral("\r\n");
    // The length is given explicitly for the two BOM bytes. Each QChar then goes out low byte
    // first, whatever the machine's byte order: "A" (U+0041) becomes 41 00.
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    Result<void> written = writeFileAtomically(udlPath, bytes);
    if (!written)
        return written.failure()
            .reworded(QStringLiteral("The connection file %1 cannot be written: %2").arg(udlPath, written.error()));
    return {};
}

} // namespace kv::db
