// Fuzz target for the filter text: a criterion whose value (and for dates
// the fixed date text) comes from the input is built into a filter text and
// its tags expanded for each engine. With every quoted literal taken out,
// what is left must be exactly what the same criterion leaves with a plain
// value: a value can never add SQL of its own. The input is also expanded
// as a filter text itself, which must not crash.
#include <filters/filtertext.h>
#include <filters/filtertypes.h>

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

// The text with every '...' literal replaced by "L"; nothing when a literal is left open.
std::optional<QString> skeleton(const QString &sql)
{
    QString out;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        if (sql.at(i) != QLatin1Char('\'')) {
            out += sql.at(i);
            continue;
        }
        qsizetype j = i + 1;
        for (;; ++j) {
            if (j >= sql.size())
                return std::nullopt;
            if (sql.at(j) == QLatin1Char('\'')) {
                if (j + 1 < sql.size() && sql.at(j + 1) == QLatin1Char('\'')) {
                    ++j;
                    continue;
                }
                break;
            }
        }
        out += QLatin1Char('L');
        i = j;
    }
    return out;
}

QString expanded(kv::filters::TCriteriaItem c, kv::db::SqlMode mode)
{
    kv::filters::TFilterItem f;
    f.AddCriteria(c);
    const QDateTime now(QDate(2026, 12, 31), QTime(12, 0));
    return kv::filters::FilterCondition(f, mode, now, kv::FormatSettings::us());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int operation = data[0] % 13;
    const int type = (data[1] % 3 == 0) ? 1 : (data[1] % 3 == 1 ? 3 : 11);
    const QString value = QString::fromUtf8(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    for (const auto mode : {kv::db::SqlMode::SQLite, kv::db::SqlMode::PostgreSQL}) {
        kv::filters::TCriteriaItem c;
        c.FieldName = QStringLiteral("NAME");
        c.FieldType = type;
        c.Operation = operation;
        c.UseValueIndex = data[1] & 0x80;
        c.ValueIndex = data[1] % 17;
        c.ValueString = value;
        const auto got = skeleton(expanded(c, mode));
        if (!got)
            std::abort(); // a value left a literal open
        // The same criterion with a value that is plainly a value of its kind.
        c.ValueString = type == 3 ? (kv::filters::isPlainNumber(value) ? value : QStringLiteral("x")) : QStringLiteral("x");
        if (type == 11)
            c.ValueString = QStringLiteral("1/2/2026");
        const auto plain = skeleton(expanded(c, mode));
        // A numeric value that is a number stands unquoted; compare it as "N".
        QString a = *got, b = *plain;
        if (type == 3 && kv::filters::isPlainNumber(value)) {
            a.replace(value.trimmed(), QStringLiteral("N"));
            b.replace(value.trimmed(), QStringLiteral("N"));
        }
        if (a != b)
            std::abort();
        (void)kv::filters::ExpandFilterString(value, mode, QDateTime(QDate(2026, 1, 1), QTime(0, 0)), kv::FormatSettings::us());
    }
    return 0;
}
