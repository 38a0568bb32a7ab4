#pragma once

#include <foundation/pageproducer.h>

#include <QString>

namespace kv::status {

using PageProducer = kv::PageProducer;

// Data values on the public pages: "&", "<", ">" and '"' escaped; CR LF (and a
// lone line feed) becomes "<br>".
QString escapeHtml(const QString &value);

} // namespace kv::status
