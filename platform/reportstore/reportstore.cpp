/*
 * Reads and writes the report store, a compound file of records and designs, and makes report
 * engines from it. LoadReports copies the records and designs into memory in one pass; the menu
 * lists and the load methods then work from these copies without opening the file again. Indexes
 * given out by menuReports and singleReports are positions in m_reports, so they hold until the
 * next LoadReports. writeStore produces the same layout, with encodeRecord and decodeRecord as the
 * two directions of the record format.
 */
#include "reportsengine.h"

#include <docfile/docfile.h>
#include <fs/fileresolver.h>
#include <ini/windows1252.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace kv::reports {

namespace {

// Each text field is a length byte followed by its maximum of characters, and the fields adjoin:
// the caption fills 8 to 58, the design name 59 to 209, the title 210 to 261, then come the
// private flag and the kind. The trailing text's length stands at 269 and the text itself starts
// at 273. Changing an offset makes existing stores unreadable.
constexpr int FixedSize = 269;
constexpr int CaptionAt = 8, CaptionMax = 50;
constexpr int DesignAt = 59, DesignMax = 150;
constexpr int TitleAt = 210, TitleMax = 51;
constexpr int PrivateAt = 262, KindAt = 263;

QString shortString(const QByteArray &bytes, int at, int max)
{
    // The quint8 cast matters because char may be signed: a length of 150 would otherwise read as
    // -106. The cap keeps a wrong length byte from running into the next field. The caller must
    // have checked that the record holds the fixed part.
    const int length = qMin(int(quint8(bytes.at(at))), max);
    return text::fromWindows1252(bytes.mid(at + 1, length));
}

void putShortString(QByteArray &bytes, int at, int max, const QString &text)
{
    // Cut after encoding, so the limit counts stored bytes. Text beyond the field is dropped
    // without an error, and the unused rest keeps the zeros the record was filled with.
    const QByteArray encoded = text::toWindows1252(text).left(max);
    bytes[at] = char(encoded.size());
    for (int i = 0; i < encoded.size(); ++i)
        bytes[at + 1 + i] = encoded.at(i);
}

// An absent stream gives nullopt, which callers can tell apart from a stream that is there but
// empty.
std::optional<QByteArray> readStream(TDocFileStorage &folder, const QString &name)
{
    auto stream = folder.OpenStream(name, STGM_READ | STGM_SHARE_DENY_NONE);
    if (!stream)
        return std::nullopt;
    return stream->readAll();
}

} // namespace

QByteArray TFastReportsEngine::encodeRecord(const TReportData &record)
{
    QByteArray bytes(FixedSize, '\0');
    putShortString(bytes, CaptionAt, CaptionMax, record.caption);
    putShortString(bytes, DesignAt, DesignMax, record.designName);
    putShortString(bytes, TitleAt, TitleMax, record.title);
    bytes[PrivateAt] = record.isPrivate ? 1 : 0;
    // A record whose kind was never set is stored as a menu report.
    bytes[KindAt] = record.kind.isNull() ? 'G' : char(record.kind.toLatin1());
    char length[4];
    qToLittleEndian<quint32>(quint32(record.trailing.size()), length);
    bytes.append(length, 4);
    bytes.append(record.trailing);
    return bytes;
}

Result<TReportData> TFastReportsEngine::decodeRecord(const QByteArray &bytes)
{
    if (bytes.size() < FixedSize + 4)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("A report record of the report store is too short (%1 bytes).").arg(bytes.size()));
    TReportData r;
    r.caption = shortString(bytes, CaptionAt, CaptionMax);
    r.designName = shortString(bytes, DesignAt, DesignMax);
    r.title = shortString(bytes, TitleAt, TitleMax);
    r.isPrivate = bytes.at(PrivateAt) != 0;
    r.kind = QChar::fromLatin1(bytes.at(KindAt));
    const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + FixedSize);
    // The size check above keeps this subtraction from going below zero. A record of 280 bytes
    // leaves 7 for the text, so a length of 8 is refused. Comparing unsigned also stops huge
    // lengths before the cast to int below. Bytes after the text are ignored.
    if (length > quint32(bytes.size() - FixedSize - 4))
        return makeError(ErrorKind::InvalidInput, QStringLiteral("A report record of the report store ends before its text."));
    r.trailing = bytes.mid(FixedSize + 4, int(length));
    return r;
}

Result<void> TFastReportsEngine::LoadReports(const QString &folder)
{
    // Cleared before anything can fail, so that a missing or unreadable file does not leave the
    // reports of an earlier store in place.
    m_storeOpen = false;
    m_reports.clear();
    m_designs.clear();
    const auto path = fs::defaultFileResolver().find(folder, QStringLiteral("StdReports.dat"));
    if (!path || !QFileInfo(*path).isFile())
        return {};
    auto root = OpenDocFile(*path, STGM_READ | STGM_SHARE_DENY_NONE);
    if (!root)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("The report store \"%1\" cannot be read.").arg(*path));
    m_storeOpen = true;
    auto reports = root->OpenStorage(QStringLiteral("REPORTS"), STGM_READ | STGM_SHARE_EXCLUSIVE);
    if (!reports)
        return {};
    const auto registry = readStream(*reports, QStringLiteral("REGISTRY.TXT"));
    if (!registry)
        return {};
    for (QByteArray line : registry->split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // The piece after the final line break is empty and is skipped below like any blank line.
        const QString name = text::fromWindows1252(line).trimmed();
        if (name.isEmpty())
            continue;
        const auto bytes = readStream(*reports, name + QStringLiteral(".DAT"));
        if (!bytes)
            continue;
        auto record = decodeRecord(*bytes);
        if (!record)
            return record.failure().withContext(QStringLiteral("The report store's record \"%1\": ").arg(name));
        // A missing design is no error here; loadStoreReport reports it when that report is asked
        // for. The key is upper-cased on both sides, so records may spell a shared design name
        // differently.
        if (const auto design = readStream(*reports, record->designName + QStringLiteral(".FR3")))
            m_designs.insert(record->designName.toUpper(), *design);
        m_reports.append(*record);
    }
    return {};
}

QList<int> TFastReportsEngine::menuReports(bool isSupervisor) const
{
    QList<int> out;
    for (int i = 0; i < m_reports.size(); ++i)
        if (m_reports.at(i).kind == QLatin1Char('G') && (!m_reports.at(i).isPrivate || isSupervisor))
            out << i;
    return out;
}

QList<int> TFastReportsEngine::singleReports(QChar kind) const
{
    QList<int> out;
    // The kind is compared exactly, so "i" does not find reports of kind "I".
    for (int i = 0; i < m_reports.size(); ++i)
        if (m_reports.at(i).kind == kind)
            out << i;
    return out;
}

Result<std::unique_ptr<report::ReportEngine>> TFastReportsEngine::loadStoreReport(int index) const
{
    if (index < 0 || index >= m_reports.size())
        return makeError(ErrorKind::NotFound, QStringLiteral("The report store has no report %1.").arg(index));
    const TReportData &r = m_reports.at(index);
    const auto design = m_designs.constFind(r.designName.toUpper());
    if (design == m_designs.cend())
        return makeError(ErrorKind::NotFound, QStringLiteral("The report store holds no design \"%1\".").arg(r.designName));
    // Parsed anew from the kept bytes on each call, so every engine gets a design of its own and a
    // broken one shows up only when its report is opened.
    auto parsed = report::parseDesign(*design);
    if (!parsed)
        return parsed.failure();
    auto engine = std::make_unique<report::ReportEngine>();
    engine->setDesign(std::move(*parsed));
    engine->setConnection(m_connection);
    engine->setTitle(r.title); // what the design's "ReportTitle" prints
    return engine;
}

Result<std::unique_ptr<report::ReportEngine>> TFastReportsEngine::loadSingleReport(int index, int recordId) const
{
    auto engine = loadStoreReport(index);
    if (!engine)
        return engine.failure();
    // Checked before setting, so that the user gets the message written for this case rather than
    // the engine's own error.
    if (!(*engine)->hasVariable(QStringLiteral("RecordId")))
        return makeError(ErrorKind::InvalidInput, missingRecordIdText());
    if (auto set = (*engine)->setVariable(QStringLiteral("RecordId"), recordId); !set)
        return set.failure();
    return engine;
}

Result<void> TFastReportsEngine::writeStore(const QString &path, const QList<StoreEntry> &entries)
{
    QFile::remove(path);
    auto root = CreateDocFile(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE);
    if (!root)
        return makeError(ErrorKind::Io, QStringLiteral("The report store \"%1\" cannot be written.").arg(path));
    auto reports = root->CreateStorage(QStringLiteral("REPORTS"), STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE);
    if (!reports)
        return makeError(ErrorKind::Io, root->sLastError());
    QByteArray registry;
    // Captures `reports` by reference, so it must not be called once the folder is released below.
    auto write = [&](const QString &name, const QByteArray &bytes) -> Result<void> {
        auto stream = reports->CreateStream(name, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE);
        if (!stream || stream->write(bytes) != bytes.size())
            return makeError(ErrorKind::Io, QStringLiteral("\"%1\" cannot be written into the report store: %2").arg(name, reports->sLastError()));
        return {};
    };
    for (const StoreEntry &e : entries) {
        // The caption serves as registry line and as the record's stream name, which is how
        // LoadReports gets from one to the other.
        const QString name = e.record.caption;
        registry += text::toWindows1252(name) + "\r\n";
        if (auto w = write(name + QStringLiteral(".DAT"), encodeRecord(e.record)); !w)
            return w;
        // A report without design bytes still gets its record and registry line; it is listed
        // after loading, but loadStoreReport answers NotFound for it.
        if (!e.design.isEmpty())
            if (auto w = write(e.record.designName + QStringLiteral(".FR3"), e.design); !w)
                return w;
    }
    if (auto w = write(QStringLiteral("REGISTRY.TXT"), registry); !w)
        return w;
    // The folder is released before the root is committed; the early returns above leave without
    // reaching the commit.
    reports.reset();
    if (!root->Commit())
        return makeError(ErrorKind::Io, root->sLastError());
    return {};
}

} // namespace kv::reports
