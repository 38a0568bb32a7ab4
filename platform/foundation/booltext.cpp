/*
 * Reads Booleans from text and keeps the list of accepted true words, which TryStrToBool and
 * AddBoolTrueWord share under one mutex.
 */
#include "booltext.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

namespace kv {

namespace {

QMutex &wordsMutex()
{
    static QMutex mutex;
    return mutex;
}

// Returns a reference to the shared list, so callers must hold wordsMutex() for as long as they
// use it.
QStringList &trueWords()
{
    static QStringList words{QStringLiteral("True")};
    return words;
}

} // namespace

std::optional<bool> TryStrToBool(const QString &text)
{
    bool isNumber = false;
    const qlonglong number = text.toLongLong(&isNumber);
    // Numbers are settled before words, so adding "0" as a true word would not make it true.
    if (isNumber)
        return number != 0;
    {
        QMutexLocker lock(&wordsMutex());
        if (trueWords().contains(text, Qt::CaseInsensitive))
            return true;
    }
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

bool StrToBoolDef(const QString &text, bool defaultValue)
{
    return TryStrToBool(text).value_or(defaultValue);
}

void AddBoolTrueWord(const QString &word)
{
    QMutexLocker lock(&wordsMutex());
    if (!word.isEmpty() && !trueWords().contains(word, Qt::CaseInsensitive))
        trueWords() << word;
}

QString BoolToSettingText(bool value) { return value ? QStringLiteral("-1") : QStringLiteral("0"); }

} // namespace kv
