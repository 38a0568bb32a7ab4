/*
 * Builds the static inquiry status site for one run and publishes it. RunStatusGeneration drives a
 * TWorkThread through a fixed sequence: settings, theme, database and contact access, search
 * pages, inquiry pages, index pages, publishing, report. The steps share members rather than
 * passing data along: the cursor of m_inquiries decides which inquiry a page is about, and
 * m_bodyHtml, m_pageTitle and m_indexLink must be set before a template is rendered. Page writes
 * are handed to m_writer, and their failures come back only when a step waits for it. Records for
 * the index pages pass through three sorters, filled while the inquiry pages are built and read
 * back afterwards in key order.
 */
#include "workthread.h"

#include "contactlink.h"
#include "inquiryquery.h"
#include "searchforms.h"
#include "sitekeys.h"

#include <core/atomicfile.h>
#include <foundation/ansitext.h>
#include <publish/folderpublish.h>
#include <publish/ftpclient.h>
#include <publish/publishedlist.h>
#include <secrets/secretbox.h>
#include <status/settings/statuspasswords.h>
#include <xml/xmldocumentfile.h>

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace kv::status {

namespace {
const QString crlf = QStringLiteral("\r\n");

// Puts a carriage return before a line feed that has none, so mixed input comes out uniform and
// text that already has CRLF is unchanged: "a\nb\r\nc" becomes "a\r\nb\r\nc".
QString withCrlf(const QString &text)
{
    QString out;
    // The extra fortieth is an estimate of one added character per 40, so 4000 characters reserve
    // 4100. A text with more line breaks still works; the string just grows again.
    out.reserve(text.size() + text.size() / 40);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The check looks back in the source text, not in the output, and i == 0 is tested first
        // because there is no character before the first one.
        if (c == QLatin1Char('\n') && (i == 0 || text.at(i - 1) != QLatin1Char('\r')))
            out += QLatin1Char('\r');
        out += c;
    }
    return out;
}

// No valid address is longer (RFC 5321); a longer one is not indexed.
constexpr int maxEmailBytes = 254;
// The limit is in UTF-8 bytes, not characters: 130 two-byte letters make 260 bytes and do not fit.
// An empty address does fit, so callers test for emptiness themselves.
bool emailFits(const QString &email)
{
    return email.trimmed().toUtf8().size() <= maxEmailBytes;
}

// The company part as the company sort keeps it: trimmed, at most 64 bytes.
QString cutCompany(const QString &company)
{
    // The 64 must stay equal to the width given to m_companySort. The page names in m_companyPages
    // are looked up both with this text and with the keys the sorter returns, and differently cut
    // names would not meet.
    return IndexSorter::fieldText(company, 64);
}
} // namespace

// Creates the build and sort folders before the sorters that are given the sort folder. File names
// are appended to rootDir directly here and elsewhere in the class, so it has to end with a
// separator.
TWorkThread::TWorkThread(WorkEnvironment env, IStatusMsg &status) : m_env(std::move(env)), m_status(status)
{
    const QString sortDir = m_env.rootDir + sortFolderName();
    QDir().mkpath(buildDir());
    QDir().mkpath(sortDir);
    // Whole addresses (up to the longest valid one): the index page is named
    // after the address the search is given, so it may not be cut.
    m_emailSort = std::make_unique<IndexSorter>(maxEmailBytes, sortDir, QStringLiteral("EML"), m_env.sortMemoryRecords);
    // Phone records are sorted by the number's key, not as typed, so that
    // "(555) 010-7788" and "555-010-7788" share one page instead of the
    // second overwriting the first's.
    m_phoneSort = std::make_unique<IndexSorter>(100, sortDir, QStringLiteral("PHN"), m_env.sortMemoryRecords);
    // Same 64 bytes as cutCompany, so a key read back from this sort finds its page name.
    m_companySort = std::make_unique<IndexSorter>(64, sortDir, QStringLiteral("SCOM"), m_env.sortMemoryRecords);
}

// Waits for the removal of the old site that PublishToFolder may have started, so destruction can
// take as long as that removal. Destroying a std::thread that is still joinable would terminate
// the program.
TWorkThread::~TWorkThread()
{
    if (m_oldSiteRemoval.joinable())
        m_oldSiteRemoval.join();
}

// Has to run before pages are built: PublishToFTP uploads the files it finds in this folder, so a
// page left from an earlier run would be published again. Only files directly in the folder are
// removed, hidden ones included; subfolders stay.
void TWorkThread::CleanBuildDir()
{
    QDir dir(buildDir());
    int n = 0;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        QFile::remove(dir.filePath(name));
        ++n;
    }
    log(QStringLiteral("deleted %1 files").arg(n));
}

// Succeeds only when the settings file exists, can be parsed and has HexPasswordsFlag set. The
// other steps read m_settings and m_flags without checking them, so none of them may run after a
// false result.
bool TWorkThread::LoadSettings()
{
    const QString path = findInFolder(m_env.rootDir, settingsFileName());
    bool ok = false;
    if (QFileInfo::exists(path)) {
        auto document = loadXmlFile(path);
        if (document) {
            m_settings = std::move(*document);
            m_flags = intAttribute(m_settings->RootElement(), QStringLiteral("flags"));
            // A file that parses but lacks this flag is refused like an unreadable one, which
            // leads to the request below to save the settings again with the configuration
            // program.
            if (m_flags & HexPasswordsFlag) {
                ok = true;
                if (TXMLElement *fields = m_settings->GetElement(QStringLiteral("templatefields"))) {
                    // Keys are upper case because tag() looks fields up in upper case, which makes
                    // template field names case-insensitive. The values are pointers into the
                    // document held by m_settings and are valid only as long as that document is.
                    for (const TXMLElement *f : fields->Elements())
                        m_templateFields.insert(attribute(f, QStringLiteral("name")).toUpper(), f);
                }
            }
        } else {
            log(document.error());
        }
    }
    if (!ok && m_env.reportError) {
        const QString text = QStringLiteral("There was a problem loading the settings.\r\n\r\nPlease launch the configuration "
                                            "program and\r\nsave before executing to correct this issue.\r\n\r\n");
        m_env.reportError(text + (m_env.unattended ? QStringLiteral("Inquiry Status Publisher has been terminated.")
                                                   : QStringLiteral("This program will now terminate.")));
    }
    return ok;
}

// Needs the settings, whose root element names the theme. The theme read here later tells
// CopyTemplateFiles what to copy and BuildInquiryPage which body layout to use.
bool TWorkThread::LoadTemplate()
{
    const QString name = attribute(m_settings->RootElement(), QStringLiteral("template"));
    if (name.isEmpty())
        return false;
    auto theme = readTheme(m_env.rootDir, name);
    if (!theme) {
        log(theme.error());
        return false;
    }
    m_theme = *theme;
    return true;
}

// Prepares what the inquiry steps need: field and grid definitions, the contact connection and the
// contact filter. It stops at the first failure, so on an error the later members may still be
// unset.
Result<void> TWorkThread::Initialize()
{
    auto fields = readInquiryFields(findInFolder(m_env.rootDir, fieldsFileName()));
    if (!fields)
        return fields.failure();
    m_fields = *fields;
    auto grid = readGridColumns(findInFolder(m_env.rootDir, gridFileName()));
    if (!grid)
        return grid.failure();
    m_grid = *grid;
    // Names from the files reach only the view's known columns.
    auto columns = schemaColumns(m_fields.viewName);
    if (!columns)
        return columns.failure();
    // Each grid column is replaced by the name the check returns, and one rejected column ends the
    // run. columnText would show a column it does not find as an empty cell, so a wrong name would
    // otherwise go unnoticed.
    for (GridColumn &c : m_grid) {
        auto checked = checkedColumn(*columns, c.fieldName, gridFileName());
        if (!checked)
            return checked.failure();
        c.fieldName = *checked;
    }
    const TXMLElement *root = m_settings->RootElement();
    const QString user = attribute(root, QStringLiteral("cmuser"));
    // The flags read by LoadSettings are passed along with the stored text, so this cannot run
    // before the settings are loaded.
    auto password = readStoredPassword(attribute(root, QStringLiteral("cmpassword")), m_flags, m_env.secretBox);
    if (!password)
        return password.failure()
            .withContext(QStringLiteral("The contact manager password of the settings cannot be read: "));
    // A caller that supplies openContacts decides where contacts come from; without it the link
    // client is opened with the connection and registry of the environment.
    auto contacts = m_env.openContacts
                        ? m_env.openContacts(user, *password)
                        : openLinkClientContacts(m_env.connection, m_env.registry, m_env.serverDir, user, *password);
    if (!contacts)
        return contacts.failure();
    m_contacts = *contacts;
    // The evaluator gets m_contacts, so the contacts are assigned first. Its log callback captures
    // this object, which therefore has to outlive the evaluator.
    m_filter = std::make_unique<ContactFilterEvaluator>(m_settings->GetElement(QStringLiteral("contactfilter")), m_contacts,
                                                        [this](const QString &line) { log(line); });
    return {};
}

// Only the exact text "1" switches an option on; "true" or "yes" counts as off.
bool TWorkThread::option(const QString &name) const
{
    return attribute(m_settings->GetElement(QStringLiteral("indexoptions")), name) == QLatin1String("1");
}

// Gives an empty string when the settings hold no such help text, so the search page then simply
// ends after its form.
QString TWorkThread::helpText(const QString &name) const
{
    const TXMLElement *options = m_settings->GetElement(QStringLiteral("indexoptions"));
    const TXMLElement *help = options ? options->GetElement(name) : nullptr;
    return help ? decodeHelpText(help->Text()) : QString();
}

// Formats a column of the current inquiry as HTML that is already escaped, so callers insert it as
// it is and must not escape it again. With no current row, an unknown column or a null value the
// result is empty.
QString TWorkThread::columnText(const QString &column, bool forDetail) const
{
    // Both cases occur in a normal run: the search pages are rendered before any inquiry is
    // loaded, and generateIndexPages moves the cursor past the end on purpose. Detail tags in the
    // page template then come out blank.
    if (!m_inquiries || m_inquiries->eof())
        return {};
    const int i = m_inquiries->indexOf(column);
    if (i < 0)
        return {};
    const QVariant v = m_inquiries->value(i);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    if (v.typeId() == QMetaType::QDateTime) {
        // Dates in the system's short format; index pages show the day only.
        const QDateTime when = v.toDateTime();
        // Midnight is taken as a date without a time. A value at 14:30 shows its time on a detail
        // page but not on an index page, while one at 00:00 shows only the day on both.
        if (!forDetail || when.time() == QTime(0, 0))
            return escapeHtml(QLocale::system().toString(when.date(), QLocale::ShortFormat));
        return escapeHtml(QLocale::system().toString(when, QLocale::ShortFormat));
    }
    return escapeHtml(v.toString().trimmed());
}

// Supplies the text for one template tag, matching names without regard to case. Most of it comes
// from members set just before rendering, so a page shows whatever those members hold at that
// moment. An unknown tag yields nothing and so vanishes from the page.
QString TWorkThread::tag(const QString &name, const PageProducer::Params &params)
{
    if (name.compare(QLatin1String("body"), Qt::CaseInsensitive) == 0)
        return m_bodyHtml;
    if (name.compare(QLatin1String("prebodyscript"), Qt::CaseInsensitive) == 0)
        return m_preBodyScript;
    // The title is kept as plain text and escaped here, so code that sets m_pageTitle must not
    // escape it. m_bodyHtml above is the opposite: it is finished HTML and goes in unchanged.
    if (name.compare(QLatin1String("pagetitle"), Qt::CaseInsensitive) == 0)
        return escapeHtml(m_pageTitle);
    if (name.compare(QLatin1String("field"), Qt::CaseInsensitive) == 0) {
        const TXMLElement *f = m_templateFields.value(PageProducer::param(params, QStringLiteral("name")).toUpper());
        return f ? attribute(f, QStringLiteral("value")) : QString();
    }
    if (name.compare(QLatin1String("detail"), Qt::CaseInsensitive) == 0)
        return columnText(PageProducer::param(params, QStringLiteral("field")), true);
    // The e-mail and phone links depend on the same options by which CopyTemplateFiles decides to
    // build those search pages, so the menu does not link to a page that was not made. The inquiry
    // search is built without a condition and is always linked.
    if (name.compare(QLatin1String("TOPMENU"), Qt::CaseInsensitive) == 0) {
        const QString link = escapeHtml(PageProducer::param(params, QStringLiteral("LinkClass")));
        const QString sep = QStringLiteral("<span class=\"%1\">&nbsp;|&nbsp;</span>")
                                .arg(escapeHtml(PageProducer::param(params, QStringLiteral("SepClass"))));
        QString menu = QStringLiteral("<a href=\"searchinquiry.htm\" class=\"%1\">Search Inquiry #</a>").arg(link);
        if (option(QStringLiteral("emailindex")))
            menu += sep + QStringLiteral("<a href=\"searchemail.htm\" class=\"%1\">Search Email</a>").arg(link);
        if (option(QStringLiteral("phoneindex")))
            menu += sep + QStringLiteral("<a href=\"searchphone.htm\" class=\"%1\">Search Phone</a>").arg(link);
        // m_indexLink is filled only while an inquiry page is being rendered, so search and index
        // pages lack this entry. The three texts are passed in one arg call, which keeps a "%1"
        // inside a company name from being taken as a placeholder.
        if (!m_indexLink.isEmpty())
            menu += sep + QStringLiteral("<a href=\"%1\" class=\"%2\">Inquiry Status for %3</a>")
                              .arg(escapeHtml(m_indexLink), link, columnText(QStringLiteral("CONCOM"), true));
        return menu;
    }
    return {};
}

QString TWorkThread::renderTemplate(const PageProducer &producer)
{
    return producer.render([this](const QString &name, const PageProducer::Params &params) { return tag(name, params); });
}

// Hands the page to the writer as UTF-8 with CRLF line ends. The result returned here is always
// success; a failed write shows up later, from m_writer.wait() or waitForFailures().
Result<void> TWorkThread::writePage(const QString &name, const QString &html)
{
    m_writer.write(buildDir() + name, withCrlf(html).toUtf8());
    return {};
}

// Puts the theme's files and the pages that do not depend on inquiries into the build folder. It
// also loads m_page, m_detail and m_blankImage, which BuildInquiryPage and the index pages use, so
// it has to come before them.
Result<void> TWorkThread::CopyTemplateFiles()
{
    for (const QString &name : m_theme.copiedFiles) {
        const QString from = findInFolder(m_theme.folder, name);
        // QFile::copy does not overwrite, so an existing file of that name, for instance from a
        // theme that lists it twice, would make the copy fail.
        QFile::remove(buildDir() + name);
        if (!QFile::copy(from, buildDir() + name))
            return makeError(ErrorKind::Io, QStringLiteral("Cannot copy the theme file %1").arg(QDir::toNativeSeparators(from)));
    }
    if (m_theme.templateFile.isEmpty())
        return makeError(ErrorKind::InvalidInput, QStringLiteral("The theme %1 names no page template.").arg(m_theme.fileName));
    QFile page(findInFolder(m_theme.folder, m_theme.templateFile));
    if (!page.open(QIODevice::ReadOnly))
        return makeError(ErrorKind::Io, QStringLiteral("Cannot read the page template %1").arg(QDir::toNativeSeparators(page.fileName())));
    m_page.setTemplate(DecodeXMLDocumentText(page.readAll()));
    // The detail template is read under exactly the condition in which BuildInquiryPage renders
    // it. The two tests must be changed together, or inquiry pages would be rendered from a
    // template that was never set.
    if (m_theme.hasOptions && !m_theme.allowFieldChooser) {
        QFile detail(findInFolder(m_theme.folder, QStringLiteral("detailtemplate.htm")));
        if (!detail.open(QIODevice::ReadOnly))
            return makeError(ErrorKind::Io, QStringLiteral("Cannot read the detail template %1").arg(QDir::toNativeSeparators(detail.fileName())));
        m_detail.setTemplate(DecodeXMLDocumentText(detail.readAll()));
    }
    // One search page to build. A null option means that the page does not depend on the settings.
    struct Search {
        const char *option;
        QString form;
        const char *help;
        const char *title;
        const char *file;
    };
    const Search searches[] = {
        {"emailindex", emailSearchForm(), "emailsearchhelp", "Search Inquiries by EMail Address", "searchemail.htm"},
        {"phoneindex", phoneSearchForm(), "phonesearchhelp", "Search Inquiries by Phone Number", "searchphone.htm"},
        {nullptr, inquirySearchForm(), "inquirysearchhelp", "Search Inquiries by Inquiry Number", "searchinquiry.htm"},
    };
    for (const Search &s : searches) {
        if (s.option && !option(QString::fromLatin1(s.option)))
            continue;
        // Body and title must be set before renderTemplate, because tag() reads them from the
        // members while the template is expanded.
        m_bodyHtml = s.form + QStringLiteral("<br>") + helpText(QString::fromLatin1(s.help));
        m_pageTitle = QString::fromLatin1(s.title);
        if (auto r = writePage(QString::fromLatin1(s.file), renderTemplate(m_page)); !r)
            return r;
    }
    // Each entry holds the page to write, the phrase for its message and the search page it leads
    // back to.
    const char *const none[][3] = {{"nocompanyinquiries.htm", "requested inquiry number and company name", "searchinquiry.htm"},
                                   {"noemailinquiries.htm", "requested email address", "searchemail.htm"},
                                   {"nophoneinquiries.htm", "requested phone number", "searchphone.htm"}};
    for (const auto &n : none) {
        m_pageTitle = QStringLiteral("No Inquiries Found");
        m_bodyHtml = QStringLiteral("<br><div style=\"text-align:center\">No inquiries were found which match the %1.</div>"
                                    "<br><div style=\"text-align:center\"><a href=\"%2\">Search Again</a></div>")
                         .arg(QString::fromLatin1(n[1]), QString::fromLatin1(n[2]));
        // A search page that is not built is not linked to.
        const QString again = QString::fromLatin1(n[2]);
        // The three "not found" pages are written whatever the options say; only their link
        // varies. With the e-mail index off, noemailinquiries.htm leads to searchinquiry.htm
        // instead of searchemail.htm.
        const bool built = again == QLatin1String("searchinquiry.htm")
                           || (again == QLatin1String("searchemail.htm") && option(QStringLiteral("emailindex")))
                           || (again == QLatin1String("searchphone.htm") && option(QStringLiteral("phoneindex")));
        if (!built)
            m_bodyHtml.replace(QString::fromLatin1(n[2]), QStringLiteral("searchinquiry.htm"));
        if (auto r = writePage(QString::fromLatin1(n[0]), renderTemplate(m_page)); !r)
            return r;
    }
    const QString blank = findInFolder(findInFolder(m_env.rootDir, themesFolderName()), blankImageName());
    QFile blankFile(blank);
    if (!blankFile.open(QIODevice::ReadOnly))
        return makeError(ErrorKind::Io, QStringLiteral("Cannot read %1").arg(QDir::toNativeSeparators(blank)));
    // Kept in memory because BuildInquiryPage writes the same bytes again for every marker image.
    m_blankImage = blankFile.readAll();
    m_writer.write(buildDir() + blankImageName(), m_blankImage);
    m_bodyHtml.clear();
    m_pageTitle.clear();
    // Waiting here makes a failed write of a fixed page end the run now. In EvaluateContacts it
    // could not be assigned to an inquiry.
    return m_writer.wait();
}

// Runs the filtered query and returns the number of rows; zero is a valid result that the caller
// handles. The date given to the filter comes from the environment's clock.
Result<int> TWorkThread::LoadInquiries()
{
    auto query = buildInquiryQuery(m_fields.viewName, m_settings->GetElement(QStringLiteral("inquiryfilter")),
                                   m_env.now().date());
    if (!query)
        return query.failure();
    auto rows = m_env.connection->query(query->sql, query->params);
    if (!rows)
        return rows.failure();
    m_inquiries = std::move(*rows);
    m_rowOfInquiry.clear();
    const int inqNo = m_inquiries->indexOf(QStringLiteral("INQNO"));
    if (inqNo < 0)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("The inquiry view %1 has no column INQNO.").arg(m_fields.viewName));
    // Maps the trimmed inquiry number to its row, because the sorters return only numbers and
    // generateIndexPages has to get back to the data. If a number occurs on rows 3 and 8, row 8 is
    // kept.
    for (int r = 0; r < m_inquiries->rowCount(); ++r) {
        m_inquiries->seek(r);
        m_rowOfInquiry.insert(m_inquiries->value(inqNo).toString().trimmed(), r);
    }
    m_inquiries->first();
    return m_inquiries->rowCount();
}

bool TWorkThread::EvaluateOneContact(const QString &contactId)
{
    // Set to the same value before each contact, so that an evaluation does not start with what
    // the previous contact left behind.
    m_filter->setLastOper(1);
    return m_filter->EvaluateOneContact(contactId);
}

void TWorkThread::saveTrace()
{
    // The trace of the last contact evaluated; written once when the contacts
    // are done rather than for every contact (the file holds the same).
    if (!m_filter || m_filter->trace().isEmpty())
        return;
    // The result of the write is dropped on purpose: the trace is only a diagnostic aid, and
    // failing to save it does not stop the run.
    QByteArray text;
    for (const QString &line : m_filter->trace())
        text += line.toUtf8() + "\r\n";
    (void)writeFileAtomically(m_env.rootDir + QStringLiteral("stacklog.txt"), text);
}

// Works in three passes: find the rows whose contact qualifies, build their pages and feed the
// sorters, then wait for the writer and separate published inquiries from failed ones. Returns the
// number published, which can be smaller than the number that qualified.
Result<int> TWorkThread::EvaluateContacts()
{
    // First which inquiries qualify: the names of the company pages depend
    // on every company of the run, and the inquiry pages link to them.
    QList<int> rows;
    QStringList companies, emails;
    {
        QString previous;
        bool qualifies = false;
        const int conId = m_inquiries->indexOf(QStringLiteral("CONID"));
        for (m_inquiries->first(); !m_inquiries->eof(); m_inquiries->next()) {
            m_status.ProcessMessages();
            const QString id = conId >= 0 ? m_inquiries->value(conId).toString() : QString();
            // The filter runs only when the contact changes from one row to the next, and the
            // answer is reused for the rows that follow. Contacts in the order A, A, B, A cost
            // three evaluations, so rows grouped by contact are the cheapest.
            if (id != previous) {
                previous = id;
                qualifies = EvaluateOneContact(id);
            }
            if (!qualifies)
                continue;
            // Remembers row numbers, since the next pass visits the qualifying rows again with
            // seek().
            rows.append(m_inquiries->row());
            const QString company = cutCompany(m_inquiries->value(QStringLiteral("CONCOM")).toString());
            if (!company.isEmpty())
                companies.append(company);
            const QString email = m_inquiries->value(QStringLiteral("CONEMAIL")).toString().trimmed();
            if (!email.isEmpty() && emailFits(email))
                emails.append(IndexSorter::fieldText(email, maxEmailBytes));
        }
    }
    saveTrace();
    m_companyPages = companyPageNames(companies);
    m_emailPages = emailPageKeys(emails);

    // Reads from the row the cursor is on, so a seek() has to come before it in both loops below.
    auto raw = [this](const char *column) { return m_inquiries->value(QString::fromLatin1(column)).toString(); };
    struct Built {
        QString inqNo;
        QStringList files; // what this inquiry needs: its page and its markers
        QStringList owned; // what it wrote first
    };
    // built[i] belongs to rows[i]; the last loop uses the shared index to get back to the row.
    // Nothing may be left out of one list without the other.
    QList<Built> built;
    QHash<QString, int> ownerOf; // path -> index in built
    // The index records go to the sorts while the pages are being written;
    // a record whose page then fails is passed over when the index pages are
    // made (m_skippedNumbers).
    for (int row : rows) {
        // BuildInquiryPage takes no row argument and works on the current one, so the cursor has
        // to be moved first.
        m_inquiries->seek(row);
        m_status.ProcessMessages();
        Built b;
        b.inqNo = raw("INQNO").trimmed();
        BuildInquiryPage(&b.files, &b.owned);
        // built.size() is the index this entry will have once it is appended, so the owners are
        // recorded before the append.
        for (const QString &path : b.owned)
            ownerOf.insert(path, int(built.size()));
        built.append(b);
        const QString &inqNo = b.inqNo;
        const QString email = raw("CONEMAIL").trimmed();
        if (option(QStringLiteral("emailindex")) && !email.isEmpty()) {
            // An address that is too long is left out of the search and noted in the log and the
            // report. The inquiry itself still gets its page.
            if (!emailFits(email)) {
                const QString note = QStringLiteral("Inquiry %1: its e-mail address is longer than %2 bytes and is not in the e-mail search.")
                                         .arg(inqNo)
                                         .arg(maxEmailBytes);
                m_notes.append(note);
                m_status.WriteLogLine(note, false);
            } else if (auto r = m_emailSort->add(email, inqNo); !r) {
                // Unlike a page that cannot be written, a failing sort ends the run, because the
                // records already given to it are needed for complete index pages.
                return r.failure();
            }
        }
        const QString phone = raw("CONPHONE");
        // The sort receives the key in its file-name form, which lets GeneratePhoneIndexPages
        // build the page name from it directly. A number that yields an empty key is not indexed.
        if (option(QStringLiteral("phoneindex")) && !phoneKey(phone).isEmpty())
            if (auto r = m_phoneSort->add(fileSafeKey(phoneKey(phone)), inqNo); !r)
                return r.failure();
        // The shortened form only decides whether there is a company at all; the full text is
        // passed on, and the sorter applies its own 64-byte width.
        if (!cutCompany(raw("CONCOM")).isEmpty())
            if (auto r = m_companySort->add(raw("CONCOM"), inqNo); !r)
                return r.failure();
    }
    // A record whose files cannot be written is left out with its reason;
    // the rest of the site is published.
    QHash<int, QString> failed;
    // Waits for the queued writes to finish, so it must follow the loop that queues them. The
    // failed path leads to the inquiry that wrote the file.
    for (const PageWriter::Failure &f : m_writer.waitForFailures()) {
        const int owner = ownerOf.value(f.path, -1);
        // A file that no inquiry wrote cannot be blamed on one of them, so the whole step fails
        // instead of leaving an inquiry out.
        if (owner < 0)
            return makeError(ErrorKind::Io, f.error);
        // If several files of one inquiry fail, the first reported error is kept as the reason
        // shown in the report.
        if (!failed.contains(owner))
            failed.insert(owner, f.error);
    }
    // Collects the files that the remaining inquiries still use. If inquiries 1 and 2 share an
    // e-mail marker written by 1, and the page of 1 fails, the marker is in the list of 2 and must
    // survive the removal below.
    QSet<QString> needed;
    if (!failed.isEmpty())
        for (int i = 0; i < built.size(); ++i)
            if (!failed.contains(i))
                for (const QString &path : built[i].files)
                    needed.insert(path);
    int count = 0;
    for (int i = 0; i < built.size(); ++i) {
        const Built &b = built[i];
        if (failed.contains(i)) {
            for (const QString &path : b.owned)
                if (!needed.contains(path))
                    QFile::remove(path);
            m_skipped.append({b.inqNo, failed.value(i)});
            // generateIndexPages checks this set, because the sort records of the inquiry were
            // added before the failure was known.
            m_skippedNumbers.insert(b.inqNo);
            m_status.WriteLogLine(QStringLiteral("Inquiry %1 was not published: %2").arg(b.inqNo, failed.value(i)), false);
            continue;
        }
        // The cursor still stands where the build loop left it, and both currentInquiryPage() and
        // raw() read the current row.
        m_inquiries->seek(rows[i]);
        // SaveReportFile uses this to tell from the name of a file that failed to upload which
        // inquiry is affected.
        m_pageOfInquiry.insert(b.inqNo, currentInquiryPage());
        ++count;
        m_generatedItems.append(b.inqNo);
        m_generatedRecords.append({b.inqNo, raw("CONNAME").trimmed() + QStringLiteral(", ") + raw("CONCOM").trimmed(),
                                   raw("CONPHONE").trimmed(), raw("STATUS").trimmed()});
    }
    return count;
}

// The marker files and the e-mail index page both take their key from here, so their names agree.
// The address is cut to the sorter's width first, so the column text and the key read back from
// the sort find the same entry; an address without an entry gets a key computed from itself.
QString TWorkThread::emailPageKey(const QString &email) const
{
    const QString key = m_emailPages.value(IndexSorter::fieldText(email, maxEmailBytes));
    return key.isEmpty() ? fileSafeKey(markerEmailKey(email.trimmed())) : key;
}

// Builds the file name from the number, company and contact of the current row. The page itself,
// the index links and the upload check all use this one function, so a change to the name reaches
// them together.
QString TWorkThread::currentInquiryPage() const
{
    return QStringLiteral("inq")
           + inquiryPageKey(m_inquiries->value(QStringLiteral("INQNO")).toString().trimmed(),
                            m_inquiries->value(QStringLiteral("CONCOM")).toString(),
                            m_inquiries->value(QStringLiteral("CONID")).toString())
           + QStringLiteral(".htm");
}

// Renders the page of the current inquiry and queues it with its marker files. "files" receives
// the paths the inquiry depends on, "owned" only those queued by this call; EvaluateContacts needs
// the difference when a write fails.
void TWorkThread::BuildInquiryPage(QStringList *files, QStringList *owned)
{
    // Without theme options, or when the theme allows choosing fields, the body is a table of the
    // detail fields in the settings. Otherwise the theme's own detail template lays them out.
    if (!m_theme.hasOptions || m_theme.allowFieldChooser) {
        QString body = QStringLiteral("<table class=\"fieldtable\" id=\"fieldtable\">");
        if (const TXMLElement *detail = m_settings->GetElement(QStringLiteral("detailfields"))) {
            for (const TXMLElement *f : detail->Elements()) {
                QString caption = attribute(f, QStringLiteral("caption"));
                if (caption.isEmpty())
                    caption = attribute(f, QStringLiteral("FieldName"));
                body += QStringLiteral("<tr><th class=\"fieldcaption\">%1&nbsp;</th><td class=\"fieldvalue\">%2&nbsp;</td></tr>")
                            .arg(escapeHtml(caption), columnText(attribute(f, QStringLiteral("fieldname")), true));
            }
        }
        body += QStringLiteral("</table>");
        m_bodyHtml = body;
    } else {
        m_bodyHtml = renderTemplate(m_detail);
    }
    const QString inqNo = m_inquiries->value(QStringLiteral("INQNO")).toString().trimmed();
    const QString company = m_inquiries->value(QStringLiteral("CONCOM")).toString();
    // The menu links to the company's index page by the name that page gets.
    const QString cut = cutCompany(company);
    // An inquiry without a company leaves the link empty, and tag() then omits the menu entry.
    m_indexLink = cut.isEmpty() ? QString() : m_companyPages.value(cut);
    m_pageTitle = QStringLiteral("Inquiry ") + inqNo + QStringLiteral(" Status");
    const QString page = currentInquiryPage();
    // The recorded path is the same string the writer gets, which is what allows a reported
    // failure to be matched to its inquiry.
    auto put = [&](const QString &name, const QByteArray &bytes) {
        const QString path = buildDir() + name;
        files->append(path);
        owned->append(path);
        m_writer.write(path, bytes);
    };
    put(page, withCrlf(renderTemplate(m_page)).toUtf8());
    // Meant to be loaded in a frame: if the parent page has a logon form with a filled emailaddr
    // field, the script sends the parent to that value plus ".htm". With "a" in the field it goes
    // to "a.htm".
    const QString frameScript = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title><link rel=\"icon\" href=\"data:,\">\n"
                                               "<script>\nif (parent.document.logon && parent.document.logon.emailaddr.value != '')\n"
                                               "    parent.location.href = parent.document.logon.emailaddr.value + '.htm';\n"
                                               "</script></head><body></body></html>\n");
    const QString emptyPage = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title><link rel=\"icon\" href=\"data:,\"></head><body></body></html>\n");
    // Several inquiries of one contact share its e-mail and phone markers:
    // each is written once, by the first inquiry that needs it.
    auto marker = [&](const QString &k, bool withScript) {
        // No key means there is nothing to look for, and the files would be called ".gif" and
        // "e.htm".
        if (k.isEmpty())
            return;
        const QString image = buildDir() + k + QStringLiteral(".gif");
        const QString frame = buildDir() + QStringLiteral("e") + k + QStringLiteral(".htm");
        // The marker was already queued in this run. It is recorded as needed but not as owned, so
        // a failure of this inquiry does not remove a file that another one wrote.
        if (m_markers.contains(k)) {
            files->append({image, frame});
            return;
        }
        m_markers.insert(k);
        // A marker is a pair of files: the blank image under the key, and a small page under "e"
        // plus the key. For the key "k" these are "k.gif" and "ek.htm".
        put(k + QStringLiteral(".gif"), m_blankImage);
        put(QStringLiteral("e") + k + QStringLiteral(".htm"),
            withCrlf((withScript ? frameScript : emptyPage).arg(escapeHtml(k))).toUtf8());
    };
    const QString email = m_inquiries->value(QStringLiteral("CONEMAIL")).toString().trimmed();
    const QString phone = m_inquiries->value(QStringLiteral("CONPHONE")).toString();
    if (!email.isEmpty() && emailFits(email))
        marker(emailPageKey(email), true);
    if (!phone.trimmed().isEmpty())
        marker(fileSafeKey(phoneKey(phone)), true);
    // The inquiry search asks for number and company together, so this marker needs both. Its page
    // has no script.
    if (!inqNo.isEmpty() && !company.trimmed().isEmpty())
        marker(fileSafeKey(inquiryKey(inqNo, company.trimmed())), false);
    // Emptied so that pages rendered later, such as the index pages, do not show a menu link to
    // the company of the last inquiry.
    m_indexLink.clear();
}

// Turns the sorted records into one page per key. It relies on equal keys arriving one after the
// other: a change of key closes the current page and opens the next. pageName turns a key into the
// file name.
Result<void> TWorkThread::generateIndexPages(IndexSorter &sorter, const QString &logName,
                                             const std::function<QString(const QString &)> &pageName)
{
    log(logName + QStringLiteral(" index pages sort record count = ") + QString::number(sorter.count()));
    // Completes the sort; records can be read with next() only after this.
    if (auto r = sorter.finish(); !r)
        return r;
    QString headerCols = QStringLiteral("<colgroup><col>");
    QString headerCells = QStringLiteral("<tr><th>Inquiry #</th>");
    for (const GridColumn &c : m_grid) {
        // The header is the same on each page of this index, so it is built once before the loop.
        headerCols += c.align.isEmpty() ? QStringLiteral("<col>")
                                        : QStringLiteral("<col class=\"align-%1\">").arg(escapeHtml(c.align.toLower()));
        headerCells += QStringLiteral("<th style=\"text-align:center\">%1</th>").arg(escapeHtml(c.caption));
    }
    const QString header = headerCols + QStringLiteral("</colgroup>") + crlf + headerCells + QStringLiteral("</tr>");
    QStringList lines;
    QString currentKey;
    int rowsOnPage = 0;
    int duplicates = 0;
    int pages = 0;
    // Writes the page collected in "lines" and empties it. With nothing collected it does nothing,
    // which covers the call made before the first key.
    auto finishPage = [&]() -> Result<void> {
        if (lines.isEmpty())
            return {};
        lines.append(QStringLiteral("</table>"));
        m_bodyHtml = lines.join(crlf);
        m_pageTitle = QStringLiteral("Inquiry Status for ") + currentKey;
        log(QStringLiteral("Generating index page for ") + currentKey);
        ++pages;
        const int keep = m_inquiries->row();
        // Row numbers start at 0, so with 12 rows seek(12) is past the end. columnText then
        // returns empty text, and the page does not show details of whichever inquiry was read
        // last.
        m_inquiries->seek(m_inquiries->rowCount()); // no inquiry is current on an index page
        auto r = writePage(pageName(currentKey), renderTemplate(m_page));
        m_inquiries->seek(keep);
        lines.clear();
        return r;
    };
    QString key, inqNo;
    bool first = true;
    while (sorter.next(&key, &inqNo)) {
        // Tested before the key is compared, so a key whose inquiries were all left out does not
        // open a page.
        if (m_skippedNumbers.contains(inqNo))
            continue; // its page could not be written
        // Keys that differ only in case share a page, headed by the spelling that comes first.
        // Keys A, A, A, B give two pages and two combined duplicates. The "first" flag is needed
        // because currentKey starts empty and would match an empty key.
        if (!first && key.compare(currentKey, Qt::CaseInsensitive) == 0) {
            ++duplicates;
        } else {
            // The finished page takes its title and file name from currentKey, so it has to be
            // written before the key is replaced.
            if (auto r = finishPage(); !r)
                return r;
            currentKey = key;
            rowsOnPage = 0;
            lines << QStringLiteral("<h3>Inquiry Status for ") + escapeHtml(key) + QStringLiteral("</h3>")
                  << QStringLiteral("<table class=\"indextable\" border=\"1\" style=\"width:100%;border-collapse:collapse\">")
                  << header;
        }
        first = false;
        m_status.ProcessMessages();
        const int row = m_rowOfInquiry.value(inqNo, -1);
        if (row < 0)
            continue;
        m_inquiries->seek(row);
        ++rowsOnPage;
        // The count restarts on each page, so the first row is always an odd one.
        lines << (rowsOnPage % 2 == 1 ? QStringLiteral("<tr class=\"oddrow\">") : QStringLiteral("<tr class=\"evenrow\">"));
        const QString number = m_inquiries->value(QStringLiteral("INQNO")).toString().trimmed();
        QString cells = QStringLiteral("<td><a href=\"%1\">%2</a></td>").arg(escapeHtml(currentInquiryPage()), escapeHtml(number));
        for (const GridColumn &c : m_grid)
            cells += QStringLiteral("<td>%1&nbsp;</td>").arg(columnText(c.fieldName, false));
        lines << cells << QStringLiteral("</tr>");
    }
    // The last page has no following key that would close it, so it is written here.
    if (auto r = finishPage(); !r)
        return r;
    // The pages were only queued; their write errors are returned here and make the step fail.
    if (auto r = m_writer.wait(); !r)
        return r;
    log(QStringLiteral("Completed Genearate HTML Index Pages"));
    log(QStringLiteral("Duplicates Combined: ") + QString::number(duplicates));
    log(QStringLiteral("Unique Pages Generated: ") + QString::number(pages));
    return {};
}

// Returns nothing: an error is logged and the run continues, whereas a failure of the phone or
// company pages ends it. With the e-mail index switched off no records were added, so the count is
// zero.
void TWorkThread::GenerateEmailIndexPages()
{
    if (m_emailSort->count() == 0)
        return;
    auto r = generateIndexPages(*m_emailSort, QStringLiteral("Email"),
                                [this](const QString &k) {
                                    // Named by the key the search computes (the marker's), made safe.
                                    return QStringLiteral("index") + emailPageKey(k) + QStringLiteral(".htm");
                                });
    if (!r)
        log(QStringLiteral("*** ERROR ") + r.error() + QStringLiteral(" ***"));
}

// The key is already in its file-name form, because EvaluateContacts converted it before adding
// the record.
Result<void> TWorkThread::GeneratePhoneIndexPages()
{
    if (m_phoneSort->count() == 0)
        return {};
    return generateIndexPages(*m_phoneSort, QStringLiteral("Phone"),
                              [](const QString &k) { return QStringLiteral("index") + k + QStringLiteral(".htm"); });
}

Result<void> TWorkThread::GenerateCompanyIndexPages()
{
    if (m_companySort->count() == 0)
        return {};
    return generateIndexPages(*m_companySort, QStringLiteral("Company"), [this](const QString &k) {
        // Taken from the same table as the menu link on the inquiry pages, so link and file agree.
        // A key without an entry gets a name derived from the company itself.
        const QString name = m_companyPages.value(k);
        return name.isEmpty() ? QStringLiteral("index_contact_") + fileSafeKey(companyKey(k)) + QStringLiteral(".htm") : name;
    });
}

// Does not look at the publishing mode, so one run can publish to a folder and to FTP. A folder of
// blanks counts as not set.
bool TWorkThread::NeedsToPublishToFolder() const
{
    return !attribute(m_settings->GetElement(QStringLiteral("publishlocation")), QStringLiteral("folder")).trimmed().isEmpty();
}

Result<void> TWorkThread::PublishToFolder()
{
    const QString folder = attribute(m_settings->GetElement(QStringLiteral("publishlocation")), QStringLiteral("folder")).trimmed();
    // An unattended run passes no confirmation callback, as nobody is there to answer. The removal
    // thread started below works on its own copy of the result, because this local one is gone
    // when the function returns.
    auto done = publishToFolder(buildDir(), QDir::fromNativeSeparators(folder), m_env.unattended ? nullptr : m_env.confirmFolder);
    if (!done) {
        log(done.error());
        return done.failure();
    }
    // The old site goes while the run carries on (FTP, report); the work
    // module waits for it at its end.
    if (!done->oldSite.isEmpty())
        m_oldSiteRemoval = std::thread([old = *done] { (void)removeOldSite(old); });
    if (done->removed > 0)
        log(QStringLiteral("Removed %1 files from publish directory").arg(done->removed));
    log(QStringLiteral("Published %1 files to publish directory").arg(done->published));
    return {};
}

bool TWorkThread::NeedsToPublishFTP() const
{
    return attribute(m_settings->GetElement(QStringLiteral("publishlocation")), QStringLiteral("mode"))
               .compare(QLatin1String("FTP"), Qt::CaseInsensitive)
           == 0;
}

QString TWorkThread::timeText() const
{
    return QLocale::system().toString(m_env.now(), QLocale::ShortFormat);
}

// m_ftpLog holds the exchange of the current step only. PublishToFTP clears it between steps and
// copies it to m_ftpReport when a step fails, so the report shows the details of failures and not
// of what went well.
void TWorkThread::ftpLine(const QString &text)
{
    m_ftpLog.append(timeText() + QLatin1Char(' ') + text);
}

// Logs in, changes to the target directory, deletes what the last run's list names, uploads the
// build folder and stores a new list. Failures before the deletes end it at once; later ones are
// counted and the rest goes on. True means that none occurred.
bool TWorkThread::PublishToFTP()
{
    const TXMLElement *location = m_settings->GetElement(QStringLiteral("publishlocation"));
    FtpClient::Target target;
    target.server = attribute(location, QStringLiteral("ftpserver")).trimmed();
    target.user = attribute(location, QStringLiteral("ftpuser"));
    target.directory = attribute(location, QStringLiteral("ftpdirectory"));
    auto password = readStoredPassword(attribute(location, QStringLiteral("ftppassword")), m_flags, m_env.secretBox);
    const QString T = timeText();
    auto transcript = [this]() { return m_ftpLog.join(crlf); };
    if (!password) {
        m_ftpReport << T + QStringLiteral(" Error \"") + password.error() + QStringLiteral("\" reading the FTP password.");
        return false;
    }
    target.password = *password;
    FtpClient ftp(target, [this](const QString &line) { ftpLine(line); });
    if (auto r = ftp.login(); !r) {
        m_ftpReport << transcript();
        // A refused logon is reported with a fixed text; other failures, such as a lost
        // connection, keep their own message.
        const QString message = r.failedWith(ErrorKind::Refused) ? QStringLiteral("Unable to logon") : r.error();
        m_ftpReport << timeText() + QStringLiteral(" Error ") + message;
        if (m_env.reportError)
            m_env.reportError(message);
        return false;
    }
    m_ftpLog.clear();
    m_ftpReport << timeText() + QStringLiteral(" Connection to \"") + target.server + QStringLiteral("\" succeeded.");
    if (auto r = ftp.changeDirectory(); !r) {
        m_ftpReport << transcript();
        m_ftpReport << timeText() + QStringLiteral(" Error \"") + ftp.lastReply() + QStringLiteral("\" changing to directory \"")
                           + target.directory + QLatin1Char('"');
        return false;
    }
    m_ftpLog.clear();
    QStringList previous;
    auto names = ftp.nameList();
    // A server without the list, as on a first run, leaves "previous" empty, and nothing is
    // deleted.
    if (names && names->contains(publishedListName(), Qt::CaseInsensitive)) {
        auto data = ftp.retrieve(publishedListName());
        // The list is there but cannot be fetched. Going on would replace it at the end, and the
        // names of the old files would be lost, so the publishing stops before anything is
        // changed.
        if (!data) {
            m_ftpReport << transcript();
            m_ftpReport << timeText() + QStringLiteral(" Error ") + data.error() + QStringLiteral(" retrieving last published file list.");
            return false;
        }
        previous = decompressPublishedList(*data);
    }
    int failures = 0;
    QStringList stillOnline; // listed last time, and the server would not delete them
    if (!previous.isEmpty()) {
        int deleted = 0;
        for (const QString &name : previous) {
            // The names come from a file on the server and are about to be used for deleting.
            // Entries that are not plain file names are reported and passed over, and do not count
            // as failures.
            if (!isPlainFileName(name)) {
                m_ftpReport << timeText() + QStringLiteral(" Skipped \"") + name + QStringLiteral("\": not a plain file name.");
                continue;
            }
            m_status.StatusMessage(QStringLiteral("Removing ") + name, true);
            m_ftpLog.clear();
            if (auto r = ftp.remove(name); !r) {
                stillOnline.append(name);
                m_ftpReport << transcript();
                m_ftpReport << timeText() + QStringLiteral(" Error ") + r.error() + QStringLiteral(" Removing ") + name;
            } else {
                ++deleted;
            }
        }
        // A refused delete of a file that is no longer there (deleted by hand,
        // or a name of a broken list) leaves nothing online.
        if (!stillOnline.isEmpty()) {
            // One new listing decides which refused deletes matter: if three were refused and only
            // one of those files is still listed, one failure is counted. If the listing itself
            // fails, all three remain counted.
            if (auto present = ftp.nameList()) {
                QStringList kept;
                for (const QString &name : stillOnline)
                    if (present->contains(name))
                        kept.append(name);
                stillOnline = kept;
            }
            failures += int(stillOnline.size());
        }
        const QString line = QStringLiteral(" Deleted %1 previously published files.").arg(deleted);
        m_ftpReport << timeText() + line;
        m_status.WriteLogLine(line, false);
    }
    QStringList uploaded;
    int published = 0;
    QDir build(buildDir());
    // CleanBuildDir emptied this folder at the start, so the files found here come from the
    // current run.
    const QStringList built = build.entryList(QDir::Files, QDir::Name);
    for (const QString &name : built) {
        m_status.StatusMessage(QStringLiteral("Publishing ") + name, true);
        m_ftpLog.clear();
        uploaded.append(name); // listed even when it failed, so the next run deletes what arrived of it
        if (auto r = ftp.storeFile(name, build.filePath(name)); !r) {
            ++failures;
            // SaveReportFile compares these names with the inquiry pages and moves affected
            // inquiries to the skipped ones.
            m_notUploaded.insert(name);
            m_ftpReport << transcript();
            m_ftpReport << timeText() + QStringLiteral(" Error ") + r.error() + QStringLiteral(" publishing \"") + name + QLatin1Char('"');
        } else {
            ++published;
        }
    }
    m_ftpReport << timeText() + QStringLiteral(" Published %1 total files.").arg(published);
    if (m_env.unattended && m_env.notifyScheduler)
        m_env.notifyScheduler(QStringLiteral(" Published %1 total files.").arg(published), 1);
    // Pages the server kept although this run withdrew them stay on the list,
    // so the next run deletes them again.
    QStringList withdrawn;
    // A file the server kept is withdrawn only if this run did not build it again. With a and b
    // kept and b and c built, a is withdrawn and the new list holds b, c and a.
    for (const QString &name : stillOnline) {
        if (!built.contains(name, Qt::CaseInsensitive))
            withdrawn.append(name);
        if (!uploaded.contains(name, Qt::CaseInsensitive))
            uploaded.append(name);
    }
    (void)ftp.remove(publishedListName());
    // Stored after the uploads, replacing the old list removed just before; the result of that
    // removal is ignored because there may have been none. A failure here counts, since the next
    // run depends on this list for its deletes.
    if (auto r = ftp.store(publishedListName(), compressPublishedList(uploaded)); !r) {
        ++failures;
        m_ftpReport << timeText() + QStringLiteral(" Error ") + r.error() + QStringLiteral(" storing the published file list.");
    }
    ftp.quit();
    if (!withdrawn.isEmpty()) {
        const QString line = QStringLiteral(" %1 withdrawn files could not be deleted and are still online: %2")
                                 .arg(withdrawn.size())
                                 .arg(withdrawn.join(QStringLiteral(", ")));
        m_ftpReport << timeText() + line;
        m_status.WriteLogLine(line, true);
        if (m_env.unattended && m_env.notifyScheduler)
            m_env.notifyScheduler(line, 5);
    }
    // Counts old files that are still online, failed uploads and a list that could not be stored:
    // one, two and one give 4. The files that did arrive stay published even though the result is
    // false.
    if (failures > 0) {
        m_ftpReport << timeText() + QStringLiteral(" %1 files could not be deleted or published.").arg(failures);
        if (m_env.unattended && m_env.notifyScheduler)
            m_env.notifyScheduler(QStringLiteral(" %1 files could not be deleted or published.").arg(failures), 5);
    }
    m_ftpReport << timeText() + QStringLiteral(" Disconnected from FTP server.");
    return failures == 0;
}

// Writes generated.lst first and the PDF report second; if the list cannot be written there is no
// report. The list holds the inquiries that were built, the report separates those that did not
// reach the FTP server.
Result<void> TWorkThread::SaveReportFile(bool ftpOk)
{
    QStringList sorted = m_generatedItems;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Compares text, not numeric values, so "10" comes before "9". Numbers that differ only in
    // case keep the order in which they were generated.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QByteArray list;
    for (const QString &n : sorted)
        list += toAnsi(n) + "\r\n";
    if (auto r = writeFileAtomically(m_env.rootDir + QStringLiteral("generated.lst"), list); !r)
        return r;
    // The sorted list holds only numbers, so this finds the row for each. If a number was
    // generated twice, the later record is used.
    QHash<QString, StatusReportRow> byNumber;
    for (const StatusReportRow &row : m_generatedRecords)
        byNumber.insert(row.inquiryNumber, row);
    StatusReport report;
    report.skipped = m_skipped;
    report.notes = m_notes;
    // Without FTP publishing m_notUploaded is empty, and the generated inquiries all go to the
    // published rows. Those moved to the skipped ones come after the inquiries that failed while
    // being built.
    for (const QString &n : sorted) {
        // An inquiry whose page did not reach the FTP server is not published.
        if (m_notUploaded.contains(m_pageOfInquiry.value(n))) {
            report.skipped.append({n, QStringLiteral("its page could not be uploaded to the FTP server")});
            continue;
        }
        report.rows.append(byNumber.value(n));
    }
    report.ftpConfigured = NeedsToPublishFTP();
    report.ftpOk = ftpOk;
    report.ftpLines = m_ftpReport;
    report.when = m_env.now();
    return writeStatusReportPdf(report, m_env.rootDir + QStringLiteral("StatusGenReport.pdf"));
}

// Runs the steps in the order their shared data requires and returns true only if the run got as
// far as the report and publishing succeeded. A run in which no inquiry matches or qualifies ends
// early with false, without publishing or writing a report.
bool RunStatusGeneration(WorkEnvironment env, IStatusMsg &status)
{
    status.StatusMessage(QStringLiteral("=== BEGIN INQUIRY STATUS GENERATION ==="), false);
    bool completed = false;
    // Logs and reports an error but does not stop anything itself; callers leave with "return
    // fail(...)". Folder publishing calls it without returning, so the run continues from there.
    auto fail = [&](const QString &text) {
        status.WorkLogLine(QStringLiteral("*** ERROR ") + text + QStringLiteral(" ***"));
        if (env.reportError)
            env.reportError(text);
    };
    {
        // Lives in its own block so that its destructor, which waits for the old site's removal,
        // has finished before the closing log line. It gets a copy of env, because fail() still
        // uses the original.
        TWorkThread work(env, status);
        auto run = [&]() {
            status.StatusMessage(QStringLiteral("Cleaning build directory"), false);
            work.CleanBuildDir();
            status.StatusMessage(QStringLiteral("Load settings"), false);
            // Returns without fail(), since LoadSettings has already reported the problem to the
            // user.
            if (!work.LoadSettings())
                return;
            status.StatusMessage(QStringLiteral("Load template"), false);
            if (!work.LoadTemplate())
                return;
            if (auto r = work.Initialize(); !r)
                return fail(r.error());
            status.StatusMessage(QStringLiteral("Copying standard template files"), false);
            if (auto r = work.CopyTemplateFiles(); !r)
                return fail(r.error());
            status.StatusMessage(QStringLiteral("Identifying Inquiries"), false);
            auto count = work.LoadInquiries();
            if (!count)
                return fail(count.error());
            status.WriteLogLine(QStringLiteral("There are %1 inquiries which match the criteria").arg(*count), false);
            if (*count == 0)
                return;
            status.StatusMessage(QStringLiteral("Evaluating Contacts/Building Pages"), false);
            auto generated = work.EvaluateContacts();
            if (!generated)
                return fail(generated.error());
            status.WriteLogLine(QStringLiteral("Generated status for %1 inquiries").arg(*generated), false);
            if (*generated == 0)
                return;
            status.StatusMessage(QStringLiteral("Building Email Index Pages"), false);
            work.GenerateEmailIndexPages();
            status.StatusMessage(QStringLiteral("Building Phone Index Pages"), false);
            if (auto r = work.GeneratePhoneIndexPages(); !r)
                return fail(r.error());
            status.StatusMessage(QStringLiteral("Building Company Index Pages"), false);
            if (auto r = work.GenerateCompanyIndexPages(); !r)
                return fail(r.error());
            status.StatusMessage(QStringLiteral("Completed Build"), false);
            bool ok = true;
            if (work.NeedsToPublishToFolder()) {
                status.StatusMessage(QStringLiteral("Publishing to folder"), false);
                // A failed folder does not prevent the FTP upload or the report; it only makes the
                // final result false.
                if (auto r = work.PublishToFolder(); !r) {
                    ok = false;
                    fail(r.error());
                }
            }
            bool ftpOk = true;
            if (work.NeedsToPublishFTP()) {
                status.StatusMessage(QStringLiteral("Publishing to FTP site"), false);
                // The result is handed to the report instead of ending the run, because the report
                // is where the FTP errors are shown.
                ftpOk = work.PublishToFTP();
            }
            status.StatusMessage(QStringLiteral("Saving report file"), false);
            if (auto r = work.SaveReportFile(ftpOk); !r)
                return fail(r.error());
            // The only place where the result can become true, so leaving at an earlier step
            // counts as not completed.
            completed = ok && ftpOk;
        };
        run();
    }
    status.WriteLogLine(QStringLiteral("=== END INQUIRY STATUS GENERATION ==="), false);
    status.WriteLogLine(QString(), true);
    return completed;
}

} // namespace kv::status
