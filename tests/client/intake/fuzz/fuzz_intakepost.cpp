// Fuzz target for what the fill-in page posts (the query of its GET
// submission) and for the hex form of the contact id: the reader must keep
// every pair, decode without crashing, and the escaping must leave no markup
// character in what it returns; an encoded id must decode to itself.
#include <intake/intakehtml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray query(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList values = kv::intake::ParseIntakeQuery(query);
    for (const QString &line : values) {
        if (!line.contains(QLatin1Char('=')))
            std::abort();
        const QString escaped = kv::intake::htmlEscape(line);
        for (const QChar c : escaped)
            if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('"') || c == QLatin1Char('\''))
                std::abort();
    }
    const QString text = QString::fromUtf8(query);
    if (kv::intake::HexDecodeText(kv::intake::HexEncodeText(text)) != text)
        std::abort();
    kv::intake::HexDecodeText(text);
    return 0;
}
