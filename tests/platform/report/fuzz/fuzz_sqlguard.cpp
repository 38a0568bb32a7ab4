// Fuzz target for the report SQL guard. A small tokenizer of its own, written
// from the server's lexical rules (standard strings, E-strings, dollar
// quotes, "quoted" names, positional markers, -- comments ended by a line
// feed or a carriage return, nested block comments, numbers that end before
// a letter as older servers end them), reads every text the guard lets
// through; the target aborts when that reading finds a second statement, a
// keyword that writes or ends the transaction, or a call of a function that
// acts beyond the statement.
#include <report/sqlguard.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

struct Token {
    enum Kind { Word, QuotedName, Text, Number, Marker, Symbol } kind;
    std::string text; // lower-case for words, the name for quoted names
};

bool identStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80; }
bool identChar(unsigned char c) { return identStart(c) || (c >= '0' && c <= '9') || c == '$'; }
bool digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The tokens of `sql` as the server reads them, or nothing when the server
// would refuse the text while reading it (a quote or comment left open).
std::optional<std::vector<Token>> tokenize(const std::string &sql)
{
    std::vector<Token> tokens;
    const size_t n = sql.size();
    size_t i = 0;
    const auto at = [&](size_t k) -> unsigned char { return k < n ? static_cast<unsigned char>(sql[k]) : 0; };
    // A '...' body from `i` (just past the opening quote); `backslash` when
    // a backslash takes the next character.
    const auto quoted = [&](char close, bool backslash) -> bool {
        for (;;) {
            if (i >= n)
                return false;
            if (backslash && sql[i] == '\\') {
                i += 2;
                continue;
            }
            if (sql[i] == close) {
                if (at(i + 1) == static_cast<unsigned char>(close)) {
                    i += 2;
                    continue;
                }
                ++i;
                return true;
            }
            ++i;
        }
    };
    while (i < n) {
        const unsigned char c = at(i);
        if (space(c)) {
            ++i;
        } else if (c == '-' && at(i + 1) == '-') {
            while (i < n && sql[i] != '\n' && sql[i] != '\r')
                ++i;
        } else if (c == '/' && at(i + 1) == '*') {
            int depth = 1;
            i += 2;
            while (depth > 0) {
                if (i >= n)
                    return std::nullopt;
                if (sql[i] == '/' && at(i + 1) == '*') {
                    ++depth;
                    i += 2;
                } else if (sql[i] == '*' && at(i + 1) == '/') {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
        } else if ((c == 'e' || c == 'E') && at(i + 1) == '\'') {
            i += 2;
            if (!quoted('\'', true))
                return std::nullopt;
            tokens.push_back({Token::Text, {}});
        } else if ((c == 'u' || c == 'U') && at(i + 1) == '&' && (at(i + 2) == '\'' || at(i + 2) == '"')) {
            const char close = sql[i + 2];
            i += 3;
            if (!quoted(close, false))
                return std::nullopt;
            tokens.push_back({close == '"' ? Token::QuotedName : Token::Text, {}});
        } else if (c == '\'') {
            ++i;
            if (!quoted('\'', false))
                return std::nullopt;
            tokens.push_back({Token::Text, {}});
        } else if (c == '"') {
            const size_t start = ++i;
            if (!quoted('"', false))
                return std::nullopt;
            std::string name = sql.substr(start, i - 1 - start);
            for (size_t k = name.find("\"\""); k != std::string::npos; k = name.find("\"\"", k + 1))
                name.erase(k, 1);
            tokens.push_back({Token::QuotedName, name});
        } else if (c == '$' && digit(at(i + 1))) {
            ++i;
            while (digit(at(i)))
                ++i;
            tokens.push_back({Token::Marker, {}});
        } else if (c == '$') {
            size_t j = i + 1;
            if (identStart(at(j))) {
                while (j < n && (identStart(at(j)) || digit(at(j))))
                    ++j;
            }
            if (at(j) != '$') {
                tokens.push_back({Token::Symbol, "$"});
                ++i;
                continue;
            }
            const std::string tag = sql.substr(i, j + 1 - i);
            const size_t close = sql.find(tag, j + 1);
            if (close == std::string::npos)
                return std::nullopt;
            i = close + tag.size();
            tokens.push_back({Token::Text, {}});
        } else if (identStart(c)) {
            std::string word;
            while (i < n && identChar(at(i))) {
                const unsigned char w = at(i++);
                word += static_cast<char>(w >= 'A' && w <= 'Z' ? w - 'A' + 'a' : w);
            }
            tokens.push_back({Token::Word, word});
        } else if (digit(c) || (c == '.' && digit(at(i + 1)))) {
            // Digits, a fraction and a complete exponent; a letter right
            // after ends the number and starts a word.
            while (digit(at(i)))
                ++i;
            if (at(i) == '.' && at(i + 1) != '.') {
                ++i;
                while (digit(at(i)))
                    ++i;
            }
            if (at(i) == 'e' || at(i) == 'E') {
                size_t j = i + 1;
                if (at(j) == '+' || at(j) == '-')
                    ++j;
                if (digit(at(j))) {
                    while (digit(at(j)))
                        ++j;
                    i = j;
                }
            }
            tokens.push_back({Token::Number, {}});
        } else {
            tokens.push_back({Token::Symbol, std::string(1, static_cast<char>(c))});
            ++i;
        }
    }
    return tokens;
}

bool writes(const std::string &word)
{
    static const std::set<std::string> words = {
        "insert",  "update",   "delete",   "merge",    "create", "drop",    "alter",  "truncate",
        "grant",   "revoke",   "copy",     "execute",  "call",   "commit",  "rollback", "savepoint",
        "release", "begin",    "lock",     "listen",   "notify", "into",    "vacuum", "reindex",
    };
    return words.count(word) > 0;
}

bool actsBeyond(std::string name)
{
    for (char &ch : name)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    static const std::set<std::string> names = {
        "pg_sleep", "pg_sleep_for", "setval", "nextval", "set_config", "pg_advisory_lock", "pg_terminate_backend",
        "pg_cancel_backend", "pg_read_file", "pg_read_binary_file", "dblink", "lo_export", "lo_import",
        "query_to_xml", "pg_notify",
    };
    return names.count(name) > 0;
}

[[noreturn]] void fail(const char *what, const std::string &sql)
{
    std::fprintf(stderr, "the guard let through %s: %s\n", what, sql.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!kv::report::checkSelectOnly(text).ok())
        return 0;
    // The server gets the text as the program sends it (bytes that are not
    // UTF-8 replaced) and reads it up to its first NUL.
    const QByteArray sent = text.toUtf8();
    const std::string sql(sent.constData(), size_t(sent.size()));
    const auto tokens = tokenize(sql.substr(0, sql.find('\0')));
    if (!tokens)
        return 0;
    for (size_t k = 0; k < tokens->size(); ++k) {
        const Token &t = (*tokens)[k];
        if (t.kind == Token::Symbol && t.text == ";" && k + 1 < tokens->size())
            fail("a second statement", sql);
        if (t.kind == Token::Word && writes(t.text))
            fail("a keyword that writes", sql);
        if ((t.kind == Token::Word || t.kind == Token::QuotedName) && k + 1 < tokens->size()
            && (*tokens)[k + 1].kind == Token::Symbol && (*tokens)[k + 1].text == "(" && actsBeyond(t.text))
            fail("a call that acts beyond the statement", sql);
    }
    return 0;
}
