#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace kv {

// The page producer: a template text whose tags are replaced when it is
// rendered. A tag is "<#name param=value param="value with blanks">"; tag and
// parameter names are matched ignoring case by the handler, text outside tags
// is copied. The template is cut into pieces once, so rendering the same
// template for many pages costs only the replacements. Used for the status
// site's pages and for the date tags of saved filters.
class PageProducer {
public:
    using Params = QList<std::pair<QString, QString>>;
    // Returns the replacement of one tag (empty for an unknown tag).
    using TagHandler = std::function<QString(const QString &tag, const Params &params)>;

    void setTemplate(const QString &text);
    const QString &templateText() const { return m_text; }
    QString render(const TagHandler &handler) const;

    // The value of a parameter by name, ignoring case; empty when absent.
    static QString param(const Params &params, const QString &name);

private:
    struct Piece {
        QString text;   // literal text, or the tag's name
        bool tag = false;
        Params params;
    };
    QString m_text;
    QList<Piece> m_pieces;
};

} // namespace kv
