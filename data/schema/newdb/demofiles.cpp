/*
 * Writes the sample files that go with the demo data: a report catalogue and its designs, an INI
 * file of contact prompts and grid columns, inbox messages with their attachment archives, and
 * small text files for hot tips. Each writer leaves a file that already exists untouched, so a
 * second run only adds what is missing and keeps local edits. The first failure is returned at
 * once and files written before it stay, so a later run can complete the set. Message and archive
 * share a base name, which is what pairs them on disk.
 */
#include "demofiles.h"

#include <core/atomicfile.h>
#include <ini/inifile.h>
#include <mailsplit/attachmentarchive.h>

#include <QDir>
#include <QFileInfo>

#include <iterator>
#include <tuple>

namespace kv::newdb {

namespace {

// Main menu reports take no record; the single-record ones get the chosen
// record's key as RecordId and the operator as User.
const char kCatalogue[] = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<kelvaro-reports version="1.0">
 <engines>
  <engine name="standard" caption="Built-in reports" canedit="True" alterparams="True" preview="True" print="True"/>
 </engines>
 <main-menu-reports>
  <report id="M1" engine="standard" name="Open inquiries by operator" filename="openinquiries.xml" title="Open inquiries"/>
  <report id="M2" engine="standard" name="Inquiries of one operator" filename="operatorinquiries.xml" title="Inquiries of [Operator]">
   <parameter name="Operator" caption="Operator id" datatype="String" default="TBAKER" fixed="0"/>
  </report>
  <report id="M3" engine="standard" name="Hot tips" filename="hottips.xml" title="Hot tips"/>
 </main-menu-reports>
 <inquiry-reports>
  <report id="I1" engine="standard" name="Inquiry sheet" filename="inquirysheet.xml" title="Inquiry sheet"/>
 </inquiry-reports>
 <rma-reports/>
 <known-issue-reports>
  <report id="K1" engine="standard" name="Known issue sheet" filename="knownissue.xml" title="Known issue"/>
 </known-issue-reports>
</kelvaro-reports>
)XML";

// Header and row bands repeat the same left and width values so that captions stand over their
// columns; change both together. The last column starts at 93 and is 97 wide, which ends it at
// 190, the width of the title.
const char kOpenInquiries[] = R"XML(<report-design>
 <variable name="ReportTitle"/>
 <dataset name="q">SELECT INQNO, NOPER, CONNAME, CONCOM, DESCR FROM INQUIRY WHERE FINISHED = 0 ORDER BY NOPER, INQNO</dataset>
 <band type="title" name="Title" height="12"><text width="190" height="8" bold="True">[ReportTitle] ([Date])</text></band>
 <band type="page-header" name="Head" height="7">
  <text left="0" width="22" bold="True">Inquiry</text><text left="24" width="20" bold="True">Operator</text>
  <text left="46" width="45" bold="True">Contact</text><text left="93" width="97" bold="True">Company</text>
 </band>
 <band type="master" name="Row" dataset="q" height="6">
  <text left="0" width="22">[INQNO]</text><text left="24" width="20">[NOPER]</text>
  <text left="46" width="45">[CONNAME]</text><text left="93" width="97">[CONCOM]</text>
 </band>
 <band type="page-footer" name="Foot" height="6"><text width="190">Page [Page#] of [TotalPages#]</text></band>
</report-design>
)XML";

// The variable Operator feeds :Operator in the query and has the same name as the parameter of
// report M2 in the catalogue, so a rename must be made in all three places. Unlike the open
// inquiries report, this query has no FINISHED condition and lists finished inquiries too.
const char kOperatorInquiries[] = R"XML(<report-design>
 <variable name="Operator" category="Parameters"/>
 <variable name="ReportTitle"/>
 <dataset name="q">SELECT INQNO, STATE, CONNAME, DESCR FROM INQUIRY WHERE NOPER = :Operator ORDER BY INQNO</dataset>
 <band type="title" name="Title" height="12"><text width="190" height="8" bold="True">[ReportTitle]</text></band>
 <band type="master" name="Row" dataset="q" height="6">
  <text left="0" width="22">[INQNO]</text><text left="24" width="10">[STATE]</text>
  <text left="36" width="50">[CONNAME]</text><text left="88" width="102">[DESCR]</text>
 </band>
</report-design>
)XML";

const char kHotTips[] = R"XML(<report-design>
 <variable name="ReportTitle"/>
 <dataset name="q">SELECT TIPID, TIPDESC, TIPSTATUS FROM HOTTIPS ORDER BY TIPID</dataset>
 <band type="title" name="Title" height="12"><text width="190" height="8" bold="True">[ReportTitle]</text></band>
 <band type="master" name="Row" dataset="q" height="6">
  <text left="0" width="25">[TIPID]</text><text left="27" width="120">[TIPDESC]</text><text left="150" width="40">[TIPSTATUS]</text>
 </band>
</report-design>
)XML";

// RecordId is matched against INQUIRY_ID, the record's key, while the sheet prints INQNO; the two
// must not be swapped. The description starts at 21 and may stretch, with 12 units before the
// "Printed by" line at 33.
const char kInquirySheet[] = R"XML(<report-design>
 <variable name="RecordId" type="number"/>
 <variable name="User"/>
 <dataset name="q">SELECT * FROM INQUIRY WHERE INQUIRY_ID = :RecordId</dataset>
 <band type="master" name="Row" dataset="q" height="40">
  <text top="0" width="190" height="8" bold="True">Inquiry [INQNO]</text>
  <text top="9" width="190">Contact: [CONNAME], [CONCOM]</text>
  <text top="15" width="190">Operator: [NOPER]   State: [STATE]</text>
  <text top="21" width="190" stretch="True">[DESCR]</text>
  <text top="33" width="190">Printed by [User] on [Date]</text>
 </band>
</report-design>
)XML";

// As in the inquiry sheet, RecordId is compared with the key column, here BUGS_ID. User is not
// declared because this design does not print it.
const char kKnownIssue[] = R"XML(<report-design>
 <variable name="RecordId" type="number"/>
 <dataset name="q">SELECT * FROM BUGS WHERE BUGS_ID = :RecordId</dataset>
 <band type="master" name="Row" dataset="q" height="20">
  <text top="0" width="190" height="8" bold="True">[BUGNAME]: [DESCR]</text>
  <text top="9" width="190">Product [PRODNAME], status [STATUS], logged by [LOGBY]</text>
 </band>
</report-design>
)XML";

// Success means that the path exists afterwards, not that it holds this content: an existing file
// is neither read nor compared. Otherwise the parent folders are made first, so callers can name a
// file in a sub-folder that does not exist yet, such as Reports.
Result<void> writeOnce(const QString &path, const QByteArray &content)
{
    if (QFileInfo::exists(path))
        return {};
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return makeError(QStringLiteral("The folder %1 cannot be created.").arg(QFileInfo(path).absolutePath()));
    return writeFileAtomically(path, content);
}

} // namespace

Result<void> writeDemoReports(const QString &serverFolder)
{
    const QDir root(serverFolder);
    // Paths are relative to the server folder. The names after "Reports/" must equal the filename
    // attributes in the catalogue, or an entry there would point to a design that was not written.
    const std::pair<const char *, const char *> files[] = {
        {"KVREPORTS.XML", kCatalogue},
        {"Reports/openinquiries.xml", kOpenInquiries},
        {"Reports/operatorinquiries.xml", kOperatorInquiries},
        {"Reports/hottips.xml", kHotTips},
        {"Reports/inquirysheet.xml", kInquirySheet},
        {"Reports/knownissue.xml", kKnownIssue},
    };
    for (const auto &[name, text] : files) {
        if (auto r = writeOnce(root.filePath(QLatin1String(name)), QByteArray(text)); !r)
            return r;
    }
    return {};
}

Result<void> writeDemoContactPrompts(const QString &serverFolder)
{
    // The check covers the whole file: if it exists, no key is added to it, even when one of the
    // sections below is absent.
    const QString path = QDir(serverFolder).filePath(QStringLiteral("SAPROMPTS.INI"));
    if (QFileInfo::exists(path))
        return {};
    // Column name, caption, width in pixels.
    const std::tuple<const char *, const char *, int> columns[] = {
        {"CONTACT", "Contact", 150}, {"COMPANY", "Company", 160}, {"PHONE", "Phone", 110}, {"EMAIL", "E-mail", 200}, {"CITY", "City", 110},
    };
    ini::IniFile file(path);
    return file.change([&](ini::IniDocument &d) {
        const QString prompts = QStringLiteral("Contact_Field_Prompts");
        const QString grid = QStringLiteral("Contacts_Grid_columns");
        int n = 0;
        for (const auto &[name, caption, width] : columns)
            d.setValue(prompts, QLatin1String(name), QLatin1String(caption));
        // The count comes from the table, so adding a column there keeps ColumnCount and the
        // numbered keys in step.
        d.setValue(grid, QStringLiteral("ColumnCount"), QString::number(std::size(columns)));
        for (const auto &[name, caption, width] : columns) {
            // Key and last field both carry the zero-based position: the first entry is Column0 =
            // CONTACT|150|0 and the last Column4 = CITY|110|4, with a ColumnCount of 5.
            d.setValue(grid, QStringLiteral("Column%1").arg(n), QStringLiteral("%1|%2|%3").arg(QLatin1String(name)).arg(width).arg(n));
            ++n;
        }
        d.setValue(QStringLiteral("Contacts_Grid_filter"), QStringLiteral("Field"), QStringLiteral("COMPANY"));
        return true;
    });
}

QString demoInboxAttachmentName() { return QStringLiteral("error-log.txt"); }

// Built from the message's subject and time alone, so the same message gives the same bytes each
// time. A message received at 09:15 local time on 2 March 2026 gives a second line starting
// "2026-03-02T09:15:00  E1042".
QByteArray demoInboxAttachmentContent(const DemoInboxMessage &message)
{
    return "Error log sent with \"" + message.subject.toUtf8() + "\"\r\n" + message.received.toString(Qt::ISODate).toLatin1()
        + "  E1042  The operation could not be completed.\r\n";
}

Result<void> writeDemoInboxMessage(const QString &inboxFolder, const DemoInboxMessage &message)
{
    const QDir folder(inboxFolder);
    const QString path = folder.filePath(message.fileName);
    // Without a display name the bare address is used, which avoids an empty pair of quotes before
    // it.
    const QByteArray from = message.fromName.isEmpty() ? message.fromAddress.toUtf8()
                                                        : "\"" + message.fromName.toUtf8() + "\" <" + message.fromAddress.toUtf8() + ">";
    // The Message-ID takes the file name without its last extension, so it is unique only as long
    // as the file names are. The empty line after Content-Type ends the headers; the subject then
    // serves again as the body's sentence.
    QByteArray text = "From: " + from + "\r\nTo: " + message.to.toUtf8() + "\r\nSubject: " + message.subject.toUtf8() +
                      "\r\nDate: " + message.received.toString(Qt::RFC2822Date).toLatin1() + "\r\nMessage-ID: <" +
                      QFileInfo(message.fileName).completeBaseName().toLatin1() + "@customer.example>\r\nMIME-Version: 1.0\r\n"
                      "Content-Type: text/plain; charset=utf-8\r\n\r\nHello,\r\n\r\n" + message.subject.toUtf8() + ".\r\n";
    if (message.attachments)
        text += "The error log is attached.\r\n";
    text += "\r\nThank you,\r\n" + (message.fromName.isEmpty() ? message.fromAddress : message.fromName).toUtf8() + "\r\n";
    // An existing message file also counts as success and the code goes on, so an archive missing
    // beside it is still made. This step comes first because it also creates the folder the
    // archive needs.
    if (auto r = writeOnce(path, text); !r)
        return r;
    if (!message.attachments)
        return {};
    const QString att = folder.filePath(QFileInfo(message.fileName).completeBaseName() + QStringLiteral(".ATT"));
    if (QFileInfo::exists(att))
        return {};
    // The mail text itself is plain and holds no attachment part, so the part is described by hand
    // here. The type appears both in the fields and in the header lines, and the two must agree.
    mime::DetachedPart part;
    part.part.contentType = QStringLiteral("text/plain");
    part.part.mediaType = QStringLiteral("text");
    part.part.subType = QStringLiteral("plain");
    part.part.fileName = demoInboxAttachmentName();
    part.part.safeFileName = part.part.fileName;
    part.part.disposition = QStringLiteral("attachment");
    part.part.headerLines = {QStringLiteral("Content-Type: text/plain; name=\"%1\"").arg(part.part.fileName),
                             QStringLiteral("Content-Disposition: attachment; filename=\"%1\"").arg(part.part.fileName)};
    part.content = demoInboxAttachmentContent(message);
    return services::writeAttachmentArchive(att, {part});
}

// Returns the paths in table order, including those of files that were already there, so a
// repeated run gives the same list. On a failure only the error is returned, without the paths
// collected so far. A relative folder gives relative paths.
Result<QStringList> writeDemoTipAttachments(const QString &folder)
{
    const std::pair<const char *, const char *> files[] = {
        {"invoice-reprint-checklist.txt", "1. Open the invoice.\n2. Choose Reprint.\n3. Tick 'Copy' before printing.\n"},
        {"move-checklist.txt", "Before moving: note the licence key, back up the data folder, export the settings.\n"},
        {"backup-settings.txt", "Backup job: daily at 22:00, keep 14 copies, verify after writing.\n"},
    };
    QStringList paths;
    for (const auto &[name, text] : files) {
        const QString path = QDir(folder).filePath(QLatin1String(name));
        if (auto r = writeOnce(path, QByteArray(text)); !r)
            return r.failure();
        paths << path;
    }
    return paths;
}

} // namespace kv::newdb
