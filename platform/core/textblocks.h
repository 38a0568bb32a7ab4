#pragma once

#include <QString>
#include <QStringView>

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kv {

// Makes many short texts in shared blocks of memory instead of one allocation
// each. Every text handed out is a QString of its own that shares its block:
// a copy shares it too, a change copies the text out first (as for any shared
// QString), and each text ends in a zero, as utf16() promises. A block is
// freed with the last text made in it, so a text kept long keeps its block
// (a few kilobytes) alive. Long texts are made the usual way.
//
// One maker serves one thread; the texts it made may go anywhere.
class TextBlocks {
public:
    // A copy of `text`.
    QString copy(QStringView text)
    {
        const qsizetype size = text.size();
        if (size <= 0 || size > kLongest)
            return text.toString();
        char16_t *at = room(size);
        std::memcpy(at, text.utf16(), size_t(size) * sizeof(char16_t));
        return finish(at, size);
    }

    // The text of `size` bytes at `text` when they are all plain ASCII; a
    // null QString otherwise (the caller then decodes it as it would).
    QString fromAscii(const char *text, qsizetype size)
    {
        if (size <= 0 || size > kLongest)
            return QString();
        // Checked and widened sixteen bytes a step where the processor
        // allows, the rest one by one.
        qsizetype k = 0;
#ifdef __SSE2__
        for (; k + 16 <= size; k += 16) {
            if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(text + k))) != 0)
                return QString();
        }
#endif
        unsigned char high = 0;
        for (qsizetype j = k; j < size; ++j)
            high |= static_cast<unsigned char>(text[j]);
        if (high & 0x80)
            return QString();
        char16_t *at = room(size);
        k = 0;
#ifdef __SSE2__
        const __m128i zero = _mm_setzero_si128();
        for (; k + 16 <= size; k += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + k));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(at + k), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(at + k + 8), _mm_unpackhi_epi8(v, zero));
        }
#endif
        for (; k < size; ++k)
            at[k] = char16_t(static_cast<unsigned char>(text[k]));
        return finish(at, size);
    }

private:
    static constexpr qsizetype kBlock = 2048; // characters
    static constexpr qsizetype kLongest = 256;

    char16_t *room(qsizetype size)
    {
        if (m_used + size + 1 > m_capacity) {
            m_block = QString(kBlock, Qt::Uninitialized);
            m_data = reinterpret_cast<char16_t *>(m_block.data());
            m_used = 0;
            m_capacity = kBlock;
        }
        return m_data + m_used;
    }

    QString finish(char16_t *at, qsizetype size)
    {
        at[size] = 0;
        m_used += size + 1;
        QString::DataPointer &block = m_block.data_ptr();
        block.d_ptr()->ref();
        return QString(QString::DataPointer(block.d_ptr(), at, size));
    }

    QString m_block; // the block being filled (the maker's own hold on it)
    char16_t *m_data = nullptr;
    qsizetype m_used = 0;
    qsizetype m_capacity = 0;
};

} // namespace kv
