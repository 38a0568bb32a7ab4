/*
 * Builds three fixed lists of names, each made on its first call and then handed out by reference
 * for the rest of the run. The column names and the captions of the user fields both come from
 * walking one table in the same order, so an index into one list fits the other. Callers may rely
 * on that pairing, and a change to the table moves both lists together.
 */
#include "kelvaroconsts.h"

#include <QCoreApplication>

namespace kv {

namespace {

struct UserFieldKind {
    const char *column;  // column prefix
    const char *caption; // caption without the number
    int count;
    // A minimum width filled with zeros: number 3 becomes "03" with 2 digits and "3" with 1.
    int digits;          // digits of the number in the column name
};

// The macro only marks a caption for translation; the lookup in UserFieldCaptions must use the
// same context name to find it.
constexpr UserFieldKind kUserFieldKinds[] = {
    {"USERFLD_TEXT", QT_TRANSLATE_NOOP("unKelvaroConsts", "User Text"), 10, 2},
    {"USERFLD_DATE", QT_TRANSLATE_NOOP("unKelvaroConsts", "User Date"), 5, 2},
    {"USERFLD_NUM", QT_TRANSLATE_NOOP("unKelvaroConsts", "User Num"), 5, 2},
    {"USERFLD_MEMO", QT_TRANSLATE_NOOP("unKelvaroConsts", "User Memo"), 4, 1},
};

} // namespace

const QStringList &UserFieldColumns()
{
    static const QStringList columns = [] {
        QStringList list;
        for (const UserFieldKind &kind : kUserFieldKinds)
            for (int i = 1; i <= kind.count; ++i)
                list << QLatin1String(kind.column) + QStringLiteral("%1").arg(i, kind.digits, 10, QLatin1Char('0'));
        return list;
    }();
    return columns;
}

const QStringList &UserFieldCaptions()
{
    // Translated once, on the first call, so a translator installed later does not change these
    // captions.
    static const QStringList captions = [] {
        QStringList list;
        for (const UserFieldKind &kind : kUserFieldKinds)
            for (int i = 1; i <= kind.count; ++i)
                list << QCoreApplication::translate("unKelvaroConsts", kind.caption) + QLatin1Char(' ')
                            + QString::number(i);
        return list;
    }();
    return captions;
}

const QStringList &StandardContactFieldNames()
{
    static const QStringList names = {
        QStringLiteral("Contacts_ID"), QStringLiteral("Contact"),   QStringLiteral("Company"),
        QStringLiteral("Title"),       QStringLiteral("Addr1"),     QStringLiteral("Addr2"),
        QStringLiteral("City"),        QStringLiteral("State"),     QStringLiteral("Zip"),
        QStringLiteral("Country"),     QStringLiteral("Phone"),     QStringLiteral("Fax"),
        QStringLiteral("Email"),       QStringLiteral("Ext"),       QStringLiteral("FirstName"),
        QStringLiteral("LastName"),    QStringLiteral("StartDate"), QStringLiteral("StartUser"),
        QStringLiteral("LastDate"),    QStringLiteral("LastUser"),  QStringLiteral("Notes"),
    };
    return names;
}

} // namespace kv
