/*
 * Hands an operator's identity from one program to another through a short-lived private file
 * paired with a ledger record. Issuing writes the file under a temporary name, renames it into
 * place and then records the token's hash; redeeming checks the file, claims it by renaming, reads
 * and deletes it, and then takes the record. Both halves must agree before a holder is returned,
 * and the holder comes from the record, not from the file. The order of the steps matters: each
 * early return relies on what has been removed or checked before it.
 */
#include "ticket.h"

#include "programlock.h"

#include <ipc/runtimefolder.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::ticket {

namespace {

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// `bytes` must be a multiple of 4, because the buffer is filled in whole 32-bit words: 32 bytes
// are 8 words and give 64 hex digits. A remainder would stay uninitialized.
QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), bytes / int(sizeof(quint32)));
    return QString::fromLatin1(raw.toHex());
}

constexpr int kTokenBytes = 32;
// Bytes. redeem() compares the file's size with this before it allocates the buffer.
constexpr qint64 kMaxTicketSize = 4096;

// Accepts exactly 64 lowercase hex digits before ".ticket", the form that randomHex() produces.
// The captured group is the token, which redeem() uses for the ledger lookup.
const QRegularExpression &ticketName()
{
    static const QRegularExpression re(QStringLiteral("^([0-9a-f]{%1})\\.ticket$").arg(kTokenBytes * 2));
    return re;
}

// The file at `path` (not followed when a link) belongs to this user, is a
// plain file and is open to nobody else.
Result<void> checkPrivateFile(const struct stat &st, const QString &path)
{
    if (!S_ISREG(st.st_mode))
        return makeError(QStringLiteral("The ticket %1 is not a plain file.").arg(path));
    if (st.st_uid != geteuid())
        return makeError(QStringLiteral("The ticket %1 belongs to another user.").arg(path));
    // Any permission bit for group or others refuses the file, not just reading: 0600 & 077 is 0,
    // while 0640 & 077 leaves 040.
    if ((st.st_mode & 077) != 0)
        return makeError(QStringLiteral("The ticket %1 can be read by other users.").arg(path));
    return {};
}

Result<void> writeAll(int fd, const QByteArray &data, const QString &path)
{
    // write() may accept fewer bytes than asked, so the loop goes on from `done` until everything
    // is written. An interrupted call is repeated and not reported as an error.
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return makeError(QStringLiteral("The ticket %1 cannot be written: %2").arg(path, systemText(errno)));
        }
        done += n;
    }
    return {};
}

} // namespace

// A null ledger is accepted here; issue() and redeem() then answer with NotConfigured.
TicketOffice::TicketOffice(std::shared_ptr<TicketLedger> ledger, QString folder, Clock clock, std::chrono::seconds lifetime)
    : m_ledger(std::move(ledger)), m_folder(folder.isEmpty() ? defaultFolder() : std::move(folder)), m_clock(std::move(clock)),
      m_lifetime(lifetime)
{
}

// issue() records under this value and redeem() looks it up, so a change to the hash or its
// spelling makes tickets already recorded impossible to find.
QString TicketOffice::tokenHash(const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toLatin1(), QCryptographicHash::Sha256).toHex());
}

QString TicketOffice::defaultFolder()
{
    return runtimeFolder() + QStringLiteral("/kelvaro-tickets");
}

QDateTime TicketOffice::now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }

QString TicketOffice::ticketArgument(const QStringList &arguments)
{
    // Stops one short of the end, so an option given last without a path yields an empty result.
    // The first occurrence wins.
    for (int i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == ticketOption())
            return arguments.at(i + 1);
    }
    return {};
}

Result<void> TicketOffice::ensureFolder() const
{
    const QByteArray native = QFile::encodeName(m_folder);
    // The folder that holds the ticket folder must be this user's own too, or
    // its owner could swap the ticket folder after every check.
    if (auto parent = ipc::ensurePrivateFolder(QFileInfo(m_folder).absolutePath()); !parent)
        return parent.failure();
    // An existing entry is no error at this point; the checks that follow decide whether it is
    // usable.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return makeError(QStringLiteral("The ticket folder %1 cannot be made: %2").arg(m_folder, systemText(errno)));
    struct stat st {};
    // lstat() describes a symbolic link itself and not its target, so a link in the folder's place
    // fails the directory test below.
    if (::lstat(native.constData(), &st) != 0)
        return makeError(QStringLiteral("The ticket folder %1 cannot be read: %2").arg(m_folder, systemText(errno)));
    if (!S_ISDIR(st.st_mode))
        return makeError(QStringLiteral("The ticket folder %1 is not a folder.").arg(m_folder));
    if (st.st_uid != geteuid())
        return makeError(QStringLiteral("The ticket folder %1 belongs to another user.").arg(m_folder));
    // A folder left open to others is closed instead of refused. The owner was checked just
    // before, since only an own folder may be repaired.
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return makeError(QStringLiteral("The ticket folder %1 cannot be closed to other users: %2").arg(m_folder, systemText(errno)));
    return {};
}

Result<IssuedTicket> TicketOffice::issue(const QString &program, const TicketHolder &holder) const
{
    if (program.isEmpty() || holder.usersId <= 0)
        return makeError(QStringLiteral("A ticket needs a program and an operator."));
    if (!m_ledger)
        return makeError(ErrorKind::NotConfigured, QStringLiteral("Tickets cannot be issued without the database."));
    if (auto ready = ensureFolder(); !ready)
        return ready.failure();
    IssuedTicket ticket;
    ticket.token = randomHex(kTokenBytes);
    ticket.path = m_folder + QLatin1Char('/') + ticket.token + QStringLiteral(".ticket");
    // The temporary file lies in the same folder, so the rename stays within one file system and
    // is atomic. Its name does not match ticketName(), so redeem() refuses it.
    const QString temp = m_folder + QStringLiteral("/.") + ticket.token + QStringLiteral(".tmp");

    QByteArray text;
    text += "KelvaroTicket=1\n";
    text += "Token=" + ticket.token.toLatin1() + '\n';
    text += "Program=" + program.toUtf8() + '\n';
    text += "UsersId=" + QByteArray::number(holder.usersId) + '\n';
    // The file holds one field per line; a line break in the operator's id would begin another
    // field when redeem() splits the text.
    text += "OperId=" + holder.operId.toUtf8().replace('\n', ' ') + '\n';
    const QDateTime issuedAt = now().toUTC();
    // With the default lifetime of 120 seconds, a ticket issued at 10:00:00 expires at 10:02:00
    // UTC. The same moment goes into the file and the record, but redeem() judges by the record.
    const QDateTime expires = issuedAt.addSecs(m_lifetime.count());
    text += "Expires=" + expires.toString(Qt::ISODate).toLatin1() + '\n';

    // Created exclusively with its final permissions: there is no moment in
    // which another user could open it.
    const int fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return makeError(QStringLiteral("The ticket %1 cannot be made: %2").arg(temp, systemText(errno)));
    Result<void> written = writeAll(fd, text, temp);
    // The contents are flushed before the rename, so the final name does not appear ahead of the
    // data. After a failure the later steps are skipped, yet the descriptor is closed and the
    // temporary file removed in every case.
    if (written && ::fsync(fd) != 0)
        written = makeError(QStringLiteral("The ticket %1 cannot be written: %2").arg(temp, systemText(errno)));
    ::close(fd);
    if (written && ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(ticket.path).constData()) != 0)
        written = makeError(QStringLiteral("The ticket %1 cannot be put in place: %2").arg(ticket.path, systemText(errno)));
    if (!written) {
        ::unlink(QFile::encodeName(temp).constData());
        return written.failure();
    }
    // The record is what makes the file worth anything: without it the file goes.
    if (auto recorded = m_ledger->record(TicketRecord{tokenHash(ticket.token), program, holder, expires}, issuedAt); !recorded) {
        ::unlink(QFile::encodeName(ticket.path).constData());
        return recorded.failure().reworded(QStringLiteral("The ticket cannot be recorded: %1").arg(recorded.error()));
    }
    // The path is handed out after the record exists, so a program started with it finds the
    // ledger entry.
    return ticket;
}

// Refusals before the rename leave the file where it is; from the rename on the ticket is spent. A
// file whose contents are damaged is refused before the ledger is asked, so its record is not
// taken.
Result<TicketHolder> TicketOffice::redeem(const QString &path, const QString &program, std::optional<qint64> expectedUsersId) const
{
    const QFileInfo info(path);
    const QRegularExpressionMatch name = ticketName().match(info.fileName());
    if (!name.hasMatch())
        return makeError(QStringLiteral("%1 is not a ticket.").arg(path));
    if (!m_ledger)
        return makeError(ErrorKind::NotConfigured, QStringLiteral("The ticket %1 cannot be checked without the database.").arg(path));
    // Canonical paths are compared, so another spelling of the folder or a link to it still
    // matches. A ticket folder that does not exist gives an empty path and is refused.
    const QString folder = QFileInfo(m_folder).canonicalFilePath();
    if (folder.isEmpty() || QFileInfo(info.absolutePath()).canonicalFilePath() != folder)
        return makeError(QStringLiteral("The ticket %1 is not in the ticket folder.").arg(path));
    const QByteArray native = QFile::encodeName(info.absoluteFilePath());

    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return makeError(QStringLiteral("The ticket %1 was used already or never issued.").arg(path));
    if (auto own = checkPrivateFile(st, path); !own)
        return own.failure();

    // Claimed by a rename: of two programs redeeming the same ticket only one
    // gets it; the other finds it gone.
    const QByteArray claimed = native + ".claimed." + randomHex(8).toLatin1();
    // The claimed name no longer ends in ".ticket", so it cannot itself be passed to redeem().
    if (::rename(native.constData(), claimed.constData()) != 0)
        return makeError(QStringLiteral("The ticket %1 was used already or never issued.").arg(path));
    const int fd = ::open(claimed.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    QByteArray text;
    Result<void> read;
    if (fd < 0) {
        read = makeError(QStringLiteral("The ticket %1 cannot be read: %2").arg(path, systemText(errno)));
    } else {
        struct stat opened {};
        // Checks the file again through the open descriptor: the earlier lstat() went by path, and
        // what lay there could have changed before the rename.
        if (::fstat(fd, &opened) != 0)
            read = makeError(QStringLiteral("The ticket %1 cannot be read: %2").arg(path, systemText(errno)));
        else if (auto own = checkPrivateFile(opened, path); !own)
            read = own.failure();
        else if (opened.st_size > kMaxTicketSize)
            read = makeError(QStringLiteral("The ticket %1 is too large.").arg(path));
        else {
            text.resize(qsizetype(opened.st_size));
            qint64 done = 0;
            while (done < text.size()) {
                const ssize_t n = ::read(fd, text.data() + done, size_t(text.size() - done));
                if (n < 0 && errno == EINTR)
                    continue;
                // End of file or a read error ends the loop. The text is cut to the bytes that
                // arrived, and the field checks below judge what is there.
                if (n <= 0)
                    break;
                done += n;
            }
            text.truncate(qsizetype(done));
        }
        ::close(fd);
    }
    ::unlink(claimed.constData());
    if (!read)
        return read.failure();

    QHash<QString, QString> values;
    for (const QByteArray &line : text.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // Lines without a name or an equals sign are ignored, among them the empty piece after the
        // last line break. Only the first equals sign divides, so values may contain more.
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    // The token inside must equal the one in the file name, so a ticket copied to another
    // well-formed name is refused.
    if (values.value(QStringLiteral("KelvaroTicket")) != QLatin1String("1") ||
        values.value(QStringLiteral("Token")) != name.captured(1))
        return makeError(QStringLiteral("The ticket %1 is damaged.").arg(path));

    // Only a ticket that a logged-in program recorded counts, once: the record
    // is taken away here whatever the checks below find.
    auto taken = m_ledger->take(tokenHash(name.captured(1)));
    if (!taken)
        return taken.failure().reworded(QStringLiteral("The ticket %1 cannot be checked: %2").arg(path, taken.error()));
    if (!taken->has_value())
        return makeError(ErrorKind::Refused,
                         QStringLiteral("The ticket %1 was not issued by a logged-in program, or was used already.").arg(path));
    // Refers into `taken`, which must stay alive until the holder is returned.
    const TicketRecord &record = **taken;
    bool ok = false;
    const qint64 fileUsersId = values.value(QStringLiteral("UsersId")).toLongLong(&ok);
    if (!ok || fileUsersId != record.holder.usersId || values.value(QStringLiteral("Program")) != record.program)
        return makeError(ErrorKind::Refused, QStringLiteral("The ticket %1 does not match its record.").arg(path));
    if (record.program != program)
        return makeError(ErrorKind::Refused, QStringLiteral("The ticket %1 is not meant for %2.").arg(path, program));
    // The moment of expiry itself is too late: for 10:02:00, 10:01:59 still passes and 10:02:00
    // does not. A record without a valid expiry is refused as well.
    if (!record.expires.isValid() || now() >= record.expires)
        return makeError(ErrorKind::Refused, QStringLiteral("The ticket %1 has expired.").arg(path));
    if (record.holder.usersId <= 0)
        return makeError(QStringLiteral("The ticket %1 is damaged.").arg(path));
    if (expectedUsersId && *expectedUsersId != record.holder.usersId)
        return makeError(ErrorKind::Refused, QStringLiteral("The ticket %1 was issued to another operator.").arg(path));
    // The holder is the record's, so the OperId line in the file has no influence on who is
    // reported.
    return record.holder;
}

} // namespace kv::ticket
