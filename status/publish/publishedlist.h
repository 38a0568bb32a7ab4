#pragma once

#include <core/result.h>

#include <QByteArray>
#include <QStringList>

namespace kv::status {

// The list of files the last FTP publication uploaded ("qnkvispfl.dat"): the
// names, one per line ended by CR LF, in Windows-1252, cut into blocks of at
// most 4096 bytes; each block is stored as a 4-byte little-endian length and
// that many bytes of UCL NRV2E data (8-bit bit buffer, level 10). An empty
// list is an empty file.
inline QString publishedListName() { return QStringLiteral("qnkvispfl.dat"); }

QByteArray compressPublishedList(const QStringList &names);
// Decompresses as far as the blocks allow: a broken or foreign file gives the
// names of its whole blocks, and `complete` (when given) tells whether all of
// it was read.
QStringList decompressPublishedList(const QByteArray &data, bool *complete = nullptr);

} // namespace kv::status
