#pragma once

// The request and response documents of GoldMine's XML API.
//
// A request is one "GMAPI" element with the call's name in "call" and, for
// every call but Login and LoadBDE, the session id in "SessionID"; its
// "data" children carry the values by name. A response is a "GMAPI" root
// (with "SessionID" after a login), a "status" child with the code ("1" is
// success) and a text, and a "data" child whose node named "Rows" holds one
// child per row and, in each, one child per field.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv::cmlinks::gmx {

struct GmxValue {
    QString name;
    QString value;
    bool cdata = false;
};

class GmxRequest {
public:
    // sessionId: nullopt for Login and LoadBDE.
    GmxRequest(QString call, std::optional<int> sessionId);

    GmxRequest &data(const QString &name, const QString &value);
    GmxRequest &cdata(const QString &name, const QString &value);
    // Puts the XML declaration in front (requests carrying SQL in CDATA).
    GmxRequest &withDeclaration();

    const QString &call() const { return m_call; }
    QString text() const;

private:
    QString m_call;
    std::optional<int> m_sessionId;
    QList<GmxValue> m_values;
    bool m_declaration = false;
};

using GmxField = QPair<QString, QString>; // column name, value
using GmxRow = QList<GmxField>;

struct GmxResponse {
    bool hasRoot = false;
    bool hasStatus = false;
    std::optional<QString> sessionId; // the root's "SessionID" attribute
    QString code;                     // as sent
    QString text;
    bool hasRows = false; // a node named "Rows" was there (perhaps without rows)
    QList<GmxRow> rows;
};

// Reads a response; a text that is not XML gives a response without root.
GmxResponse parseResponse(const QString &text);

// The status code as a number ("01" is 1); -99 when it is not one.
int statusNumber(const QString &code);

// The value of the first field named `name` (any case), or nullopt.
std::optional<QString> fieldValue(const GmxRow &row, const QString &name);

} // namespace kv::cmlinks::gmx
