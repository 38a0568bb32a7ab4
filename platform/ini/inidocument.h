#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kv::ini {

// The parsed text of an INI file with the reading rules of the Windows profile
// functions: section and key names match without regard to case and keep the
// spelling they were first written with; names and values are trimmed; a value
// enclosed in a matching pair of quotes loses them; lines starting with ';' are
// comments; only the first of two sections with the same name counts. Lines the
// rules do not understand (comments, lines without '=') are kept as they stand
// when the file is written again. Text is Windows-1252 with CRLF line ends.
//
// A value Windows-1252 cannot hold (a Cyrillic folder name, a Greek password)
// is never turned into '?': a document holding one is written as UTF-8 after
// a byte-order mark, and a file that starts with that mark is read as UTF-8
// and stays UTF-8 when written again.
class IniDocument {
public:
    static IniDocument parse(const QByteArray &bytes);
    QByteArray serialize() const;

    std::optional<QString> value(const QString &section, const QString &key) const;
    // Adds the section and the key when missing. Line breaks in the value
    // become blanks, since every value is one line.
    void setValue(const QString &section, const QString &key, const QString &value);

    QStringList sections() const;
    // Key names in file order; empty when the section does not exist.
    QStringList keys(const QString &section) const;
    bool hasSection(const QString &section) const;

    // Both return whether something was removed.
    bool eraseSection(const QString &section);
    bool deleteKey(const QString &section, const QString &key);

    // Whether serialize() writes UTF-8 with a byte-order mark.
    bool isUtf8() const;

private:
    struct Line {
        QString text;     // the line as read or written
        QString key;      // empty for anything that is not "key=value"
        QString value;
    };
    struct Section {
        QString name;     // empty for the lines before the first section header
        bool hasHeader = false;
        QString headerText; // the header line as read, kept when it was not plain "[name]"
        std::vector<Line> lines;
        // Folded key -> index of its first line; rebuilt after changes that move lines.
        mutable QHash<QString, int> keyIndex;
        mutable bool indexValid = false;
    };

    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;
    static int findKey(const Section &section, const QString &key);
    static QString fold(const QString &name) { return name.toCaseFolded(); }

    std::vector<Section> m_sections;
    bool m_readAsUtf8 = false; // the file started with a UTF-8 byte-order mark
};

} // namespace kv::ini
