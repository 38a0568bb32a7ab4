/*
 * Packs notices into messages of a number, a 32-bit word and a text, and converts mailslot lines
 * to and from bytes. The three builders pass their text through noticeText(), so its length limit
 * holds for job ids as well as for log lines.
 */
#include "schedulernotices.h"

#include "textfit.h"

#include <QtEndian>

namespace kv::services {

std::optional<QString> jobTypeTag(quint32 code)
{
    static const char *const tags[] = {"APP", "EIN", "EOUT", "ESCL", "PUBL", "TEST", "ISP "};
    if (code > 6)
        return std::nullopt;
    return QString::fromLatin1(tags[code]);
}

quint16 jobTypeFromWord(const QString &word)
{
    static const char *const words[] = {"APP", "EIN", "EOUT", "ESCL", "PUBL", "TEST"};
    // The loop stops before 6, because that code is the fallback: "ISP" gets it by matching no
    // word.
    for (quint16 code = 0; code < 6; ++code)
        if (word.compare(QLatin1String(words[code]), Qt::CaseInsensitive) == 0)
            return code;
    return JobTypeIsp;
}

QString noticeText(const QString &text)
{
    if (text.size() > 255)
        return QString();
    if (text.size() == 255)
        return cutToWidth(text, 254); // never half of a character
    return text;
}

ipc::Message logNotice(quint16 jobType, int level, const QString &text)
{
    // Job type 2 with level 5 gives 0x00020005. The mask keeps a negative level out of the job
    // type's half: -1 becomes 0xFFFF.
    const quint32 wParam = (quint32(jobType) << 16) | (quint32(level) & 0xFFFFu);
    return ipc::Message{WM_SCHEDULER_LOG, wParam, noticeText(text)};
}

ipc::Message jobDoneNotice(const QString &jobId) { return ipc::Message{WM_SCHEDULER_JOBDONE, 0, noticeText(jobId)}; }

ipc::Message retryNotice(const QString &jobId) { return ipc::Message{WM_SCHEDULER_RETRY, 0, noticeText(jobId)}; }

LogNotice decodeLogNotice(const ipc::Message &message)
{
    return LogNotice{static_cast<quint16>(message.wParam >> 16), static_cast<quint16>(message.wParam & 0xFFFFu),
                     message.text};
}

QByteArray encodeMailslotText(const QString &text)
{
    QByteArray out;
    out.reserve((text.size() + 1) * 2);
    for (const QChar c : text) {
        char b[2];
        qToLittleEndian(c.unicode(), b);
        out.append(b, 2);
    }
    out.append('\0').append('\0');
    return out;
}

QString decodeMailslotText(const QByteArray &data)
{
    QString text;
    // An odd last byte is ignored, and text without a terminating zero is read to its end.
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        const char16_t u = qFromLittleEndian<char16_t>(data.constData() + i);
        if (u == 0)
            break;
        text += QChar(u);
    }
    return text;
}

} // namespace kv::services
