/*
 * Turns script text into tokens in a single left-to-right pass. The main loop skips blanks and
 * comments, notes the position, then picks a scanner from the next character; the scanner fills in
 * the token and leaves the cursor just past it. All methods share the cursor and line data, and
 * only advance() updates the line data, so code that moves p directly must not step over a
 * newline. The first error throws CompileFailure, so a caller gets either the complete list,
 * closed by an End token, or nothing.
 */
#include "lexer.h"

namespace kv::pascalscript {

namespace {

// Letters are judged by Unicode, so accented names are accepted. A digit may continue a name but
// not start one.
bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

class Lexer {
public:
    explicit Lexer(const QString &src) : s(src) {}

    std::vector<Token> run()
    {
        std::vector<Token> out;
        for (;;) {
            skipBlanks();
            Token t;
            // Taken after the blanks and before scanning, so an error raised through t points at
            // the first character of the token.
            t.line = line;
            t.column = col();
            if (p >= s.size()) {
                // t still has its default kind, End. Even empty text therefore yields one token.
                out.push_back(t);
                return out;
            }
            QChar c = s[p];
            if (isIdentStart(c)) {
                qsizetype b = p;
                while (p < s.size() && isIdentChar(s[p]))
                    ++p;
                t.kind = Tok::Ident;
                t.spelling = s.mid(b, p - b);
                t.text = t.spelling.toLower();
            } else if (c.isDigit()) {
                number(t);
            } else if (c == u'$') {
                ++p;
                qsizetype b = p;
                while (p < s.size() && isxdigit(s[p].toLatin1()))
                    ++p;
                if (b == p)
                    fail(t, QStringLiteral("Invalid hexadecimal number"));
                bool ok = false;
                t.kind = Tok::Int;
                // The digits are read as unsigned and then reinterpreted, so $FFFFFFFFFFFFFFFF
                // becomes -1. A value that needs more than 64 bits clears ok and fails.
                t.ival = qint64(s.mid(b, p - b).toULongLong(&ok, 16));
                if (!ok)
                    fail(t, QStringLiteral("Invalid hexadecimal number"));
            } else if (c == u'\'' || c == u'#') {
                string(t);
            } else {
                symbol(t);
            }
            out.push_back(std::move(t));
        }
    }

private:
    // Held by reference, so the source text must outlive the Lexer. The tokens keep their own
    // strings.
    const QString &s;
    qsizetype p = 0;
    int line = 1;
    qsizetype lineStart = 0;

    // Columns count from 1: with lineStart 10 and p 12 the result is 3. A tab counts as one
    // column.
    int col() const { return int(p - lineStart) + 1; }

    [[noreturn]] void fail(const Token &t, const QString &msg) { throw CompileFailure{t.line, t.column, msg}; }

    void advance()
    {
        if (s[p] == u'\n') {
            ++line;
            lineStart = p + 1;
        }
        ++p;
    }

    void skipBlanks()
    {
        while (p < s.size()) {
            QChar c = s[p];
            if (c.isSpace()) {
                advance();
            } else if (c == u'/' && p + 1 < s.size() && s[p + 1] == u'/') {
                // Stops on the newline without consuming it, so the next round passes it to
                // advance() and the line is counted.
                while (p < s.size() && s[p] != u'\n')
                    ++p;
            } else if (c == u'{') {
                // This token only carries the position of the opening brace, so an unterminated
                // comment is reported where it starts. Comments do not nest: the first closing
                // brace ends this one.
                Token t{Tok::End, {}, {}, 0, 0, line, col()};
                while (p < s.size() && s[p] != u'}')
                    advance();
                if (p >= s.size())
                    fail(t, QStringLiteral("Unterminated comment"));
                ++p;
            } else if (c == u'(' && p + 1 < s.size() && s[p + 1] == u'*') {
                Token t{Tok::End, {}, {}, 0, 0, line, col()};
                // Both opening characters are skipped before the search, so the star in "(*)"
                // cannot also serve as the start of the closing mark.
                p += 2;
                while (p + 1 < s.size() && !(s[p] == u'*' && s[p + 1] == u')'))
                    advance();
                if (p + 1 >= s.size())
                    fail(t, QStringLiteral("Unterminated comment"));
                p += 2;
            } else {
                return;
            }
        }
    }

    void number(Token &t)
    {
        qsizetype b = p;
        while (p < s.size() && s[p].isDigit())
            ++p;
        bool real = false;
        // "1..5" is a range, not a real number.
        if (p + 1 < s.size() && s[p] == u'.' && s[p + 1].isDigit()) {
            real = true;
            ++p;
            while (p < s.size() && s[p].isDigit())
                ++p;
        }
        if (p < s.size() && (s[p] == u'e' || s[p] == u'E')) {
            // q looks ahead and p follows only when a digit is found, so 1e3 is a Float of 1000.
            // For "2e+" p stays on the e, which the identifier check below then rejects.
            qsizetype q = p + 1;
            if (q < s.size() && (s[q] == u'+' || s[q] == u'-'))
                ++q;
            if (q < s.size() && s[q].isDigit()) {
                real = true;
                p = q;
                while (p < s.size() && s[p].isDigit())
                    ++p;
            }
        }
        // Without this, "3abc" would split into the number 3 and the name abc.
        if (p < s.size() && isIdentStart(s[p]))
            fail(t, QStringLiteral("Invalid number"));
        const QString text = s.mid(b, p - b);
        bool ok = false;
        if (real) {
            t.kind = Tok::Float;
            t.fval = text.toDouble(&ok);
        } else {
            t.kind = Tok::Int;
            t.ival = text.toLongLong(&ok);
            // An integer too large for 64 bits becomes a Float: 9223372036854775808 is one past
            // the limit and loses its Int kind here.
            if (!ok) {
                t.kind = Tok::Float;
                t.fval = text.toDouble(&ok);
            }
        }
        if (!ok)
            fail(t, QStringLiteral("Invalid number"));
    }

    // Adjacent pieces form one token, so 'It''s'#33 gives It's! as its text. The loop ends at the
    // first character that opens neither kind of piece.
    void string(Token &t)
    {
        t.kind = Tok::String;
        QString v;
        while (p < s.size() && (s[p] == u'\'' || s[p] == u'#')) {
            if (s[p] == u'\'') {
                ++p;
                for (;;) {
                    // A newline ends the search with an error, so a string never spans lines and p
                    // can move without advance().
                    if (p >= s.size() || s[p] == u'\n')
                        fail(t, QStringLiteral("Unterminated string"));
                    if (s[p] == u'\'') {
                        if (p + 1 < s.size() && s[p + 1] == u'\'') {
                            v += u'\'';
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    v += s[p++];
                }
            } else {
                ++p;
                qsizetype b = p;
                bool ok = false;
                uint code = 0;
                if (p < s.size() && s[p] == u'$') {
                    ++p;
                    b = p;
                    while (p < s.size() && isxdigit(s[p].toLatin1()))
                        ++p;
                    code = s.mid(b, p - b).toUInt(&ok, 16);
                } else {
                    while (p < s.size() && s[p].isDigit())
                        ++p;
                    code = s.mid(b, p - b).toUInt(&ok, 10);
                }
                // A code fills exactly one UTF-16 unit, hence the limit. ok is also false when no
                // digits follow the mark.
                if (!ok || code > 0xFFFF)
                    fail(t, QStringLiteral("Invalid character code"));
                v += QChar(char16_t(code));
            }
        }
        t.text = v;
    }

    void symbol(Token &t)
    {
        static const char *const two[] = {":=", "<=", ">=", "<>", ".."};
        t.kind = Tok::Symbol;
        if (p + 1 < s.size()) {
            // Pairs are tried before single characters; otherwise ":=" would come out as ":" and
            // "=".
            for (const char *sym : two) {
                if (s[p] == QLatin1Char(sym[0]) && s[p + 1] == QLatin1Char(sym[1])) {
                    t.text = QString::fromLatin1(sym);
                    p += 2;
                    return;
                }
            }
        }
        static const QString one = QStringLiteral("+-*/=<>()[],;:.^@");
        if (!one.contains(s[p]))
            fail(t, QStringLiteral("Unexpected character '%1'").arg(s[p]));
        t.text = s[p++];
    }
};

} // namespace

std::vector<Token> tokenize(const QString &src) { return Lexer(src).run(); }

} // namespace kv::pascalscript
