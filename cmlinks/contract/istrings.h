#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

namespace kv::cmlinks {

// The list type of the link interfaces: a count and items by zero-based
// index. A link may keep the object it hands out and refill it on the next
// call of the same method, so a caller copies the items at once
// (copyStrings). A null reference is "no list" and differs from an empty one.
class IStrings {
public:
    static QUuid iid() { return QUuid::fromString(u"{9E85688A-3A16-47CA-8AE8-6C2639DFCE08}"); }

    virtual ~IStrings() = default;
    virtual int Count() const = 0;
    // An index outside 0..Count()-1 gives an empty text.
    virtual QString Item(int index) const = 0;
};

using StringsRef = std::shared_ptr<IStrings>;

// IStrings over a QStringList.
class TStringsList final : public IStrings {
public:
    TStringsList() = default;
    explicit TStringsList(QStringList lines) : m_lines(std::move(lines)) {}

    int Count() const override { return int(m_lines.size()); }
    QString Item(int index) const override
    {
        return index >= 0 && index < m_lines.size() ? m_lines.at(index) : QString();
    }
    QStringList &lines() { return m_lines; }
    const QStringList &lines() const { return m_lines; }

private:
    QStringList m_lines;
};

inline StringsRef makeStrings(QStringList lines) { return std::make_shared<TStringsList>(std::move(lines)); }

// The items of a list; empty optional for a null reference.
std::optional<QStringList> copyStrings(const StringsRef &list);

// "Name=Value" line helpers of the list formats: the text before the first
// "=" and after it (the whole line is the name when it holds no "=").
QString lineName(const QString &line);
QString lineValue(const QString &line);
// The comma piece `index` (0-based) of a field description value
// "Type,Length,Label"; the label keeps any further commas.
QString fieldPiece(const QString &value, int index);

} // namespace kv::cmlinks
