#pragma once

#include <QString>

#include <vector>

namespace kv::pascalscript {

enum class Tok { End, Ident, Int, Float, String, Symbol };

struct Token {
    Tok kind = Tok::End;
    QString text;   // identifiers: lower-cased; symbols: the symbol; strings: the value
    QString spelling; // identifiers as written
    qint64 ival = 0;
    double fval = 0;
    int line = 1;
    int column = 1;
};

// A compile error at a position in the script.
struct CompileFailure {
    int line;
    int column;
    QString message;
};

// Splits script text into tokens. Identifiers and keywords are
// case-insensitive; strings join 'quoted' pieces and #nn / #$hh characters.
std::vector<Token> tokenize(const QString &src); // throws CompileFailure

} // namespace kv::pascalscript
