#pragma once
// Fetches a picture by HTTP for the designer. The designer asks only when the
// user asks for a picture (inserting one, choosing a background, or loading
// a document's pictures), never on its own while a stored document is read,
// so opening a template tells no outside server that it was opened.
#include <core/result.h>

#include <QByteArray>
#include <QString>

namespace kv::authoring {

class PictureFetcher {
public:
    virtual ~PictureFetcher() = default;
    // The bytes at `address` (http or https); an error names the address.
    virtual Result<QByteArray> fetch(const QString &address) = 0;
};

// The real fetcher over QNetworkAccessManager, waiting in a local event loop
// (at most `timeoutMs`). A picture larger than `maxBytes` is refused: the
// transfer stops as soon as the server announces or sends more.
class HttpPictureFetcher : public PictureFetcher {
public:
    static constexpr qint64 DefaultMaxBytes = 16 * 1024 * 1024;
    explicit HttpPictureFetcher(int timeoutMs = 30000, qint64 maxBytes = DefaultMaxBytes)
        : m_timeoutMs(timeoutMs), m_maxBytes(maxBytes) {}
    Result<QByteArray> fetch(const QString &address) override;

private:
    int m_timeoutMs;
    qint64 m_maxBytes;
};

// "http://" in front of an address that does not start with it (any case);
// blanks trimmed.
QString completeHttpAddress(const QString &typed);

} // namespace kv::authoring
