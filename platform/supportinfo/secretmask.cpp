/*
 * Finds secrets by two tests, the name a value stands under and the form of the value itself, and
 * takes them out of text meant for a support report. Settings text that looks like JSON is parsed
 * and walked value by value; text that does not parse is handled as Name=Value lines. Connection
 * strings take another path: properties with a secret name are dropped before the string is built,
 * and password attributes are cut from the result. The caller's text and link stay unchanged.
 */
#include "secretmask.h"

#include <db/datalink.h>
#include <secrets/secretbox.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

namespace kv::secretmask {

bool isSecretName(const QString &name)
{
    // Matches anywhere in the name and in any case: "SMTPPassword" counts through "pass",
    // "KeyboardLayout" through "key". A word added here widens the masking of settings and of
    // connection strings alike.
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
    // Both a digit and a letter are required, so a run of 30 digits or one very long word is not
    // taken for a key.
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
    return keyLike.match(v).hasMatch() && digit.match(v).hasMatch() && letter.match(v).hasMatch();
}

namespace {

// A secret name covers everything below it: in {"auth":{"user":"bob"}} the key "auth" sets
// secretByName, and "bob" is masked although "user" is harmless. Array items have no name of their
// own and take over that of the array.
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
    // Null stays null even under a secret name.
    if (value.isNull() || value.isUndefined())
        return value;
    // Numbers and booleans are judged by their text, but a value that is kept goes back with its
    // own JSON type.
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
    // Split from the untrimmed text, so blank lines survive. The lines are joined again with CR LF
    // whatever ending they had.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (QString &line : lines) {
        // The first equals sign divides the line, so padding stays with the value: "Token=abc="
        // gives the name "Token" and the value "abc=".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            // No name to go by: the whole line is judged by its form and words.
            if (isSecretValue(line) || (isSecretName(line) && line.contains(QLatin1Char(':'))))
                line = mask();
            continue;
        }
        const QString name = line.left(eq);
        const QString value = line.mid(eq + 1);
        // An empty value is left as it is, which lets a report show that a password is not set.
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
    // The captured separator is put back, so "A=1;Password=x;B=2" becomes "A=1;;B=2", and the next
    // step folds the doubled semicolon into one.
    text.replace(attribute, QStringLiteral("\\1"));
    text.replace(QRegularExpression(QStringLiteral(";{2,}")), QStringLiteral(";"));
    return text;
}

} // namespace kv::secretmask
