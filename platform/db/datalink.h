#pragma once

#include <core/result.h>

#include <QMap>
#include <QString>

#include <optional>

namespace kv::db {

// The database engine a data link names. Jet and SqlServer are only
// recognised (for the SQL dialect); connections open SQLite and PostgreSQL.
enum class Provider { SQLite, PostgreSQL, Jet, SqlServer };

// The contents of a data-link (UDL) file: the provider and where the database is.
struct DataLink {
    QString fileName;     // the UDL file it was read from (empty when built in code)
    QString providerName; // as written after "Provider=" (e.g. "SQLite", "Microsoft.Jet.OLEDB.4.0")
    Provider provider = Provider::SQLite;
    QString dataSource; // SQLite: absolute file path (relative Data Source resolved against the UDL's folder)
    QString host;
    int port = 0;
    QString database;
    QString user;
    QString password; // plain text after reading
    QMap<QString, QString> properties; // every key=value of the init string, keys as written
};

// Reads a data-link file: UTF-16 LE with BOM, an "[oledb]" header, the line
// "; Everything after this line is an OLE DB initstring" and the init string;
// also plain UTF-8 or Windows-1252 text holding the init string. Init string
// keys: Provider, Data Source, Initial Catalog / Database, User ID, Password,
// Port (PostgreSQL's Data Source may be "host:port"). Errors name the file and
// the problem.
Result<DataLink> readDataLink(const QString &udlPath);

// Writes a data-link file in the UTF-16 LE form with BOM, atomically.
Result<void> writeDataLink(const QString &udlPath, const DataLink &link);

// Parses an init string ("Provider=...;Data Source=...") into a data link;
// `baseFolder` resolves a relative SQLite file. Errors say what is wrong.
Result<DataLink> parseInitString(const QString &initString, const QString &baseFolder);
// Builds the init string of a data link (passwords in their stored form).
QString buildInitString(const DataLink &link);

// Provider from a provider name; empty when the name is unknown.
std::optional<Provider> providerFromName(const QString &providerName);
QString providerDisplayName(Provider provider);

// Passwords are stored sealed (see secrets/secretbox.h) under the key file
// "secret.key" beside the data link (for the server's link, the server
// folder's Configuration/secret.key); writeDataLink seals a plain password and
// readDataLink opens it. A legacy plain password reads as it stands.
QString secretKeyFileFor(const QString &udlPath);

} // namespace kv::db
