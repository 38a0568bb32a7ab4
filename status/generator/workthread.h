#pragma once

#include "contactfilter.h"
#include "indexsorter.h"
#include "pageproducer.h"
#include "pagewriter.h"
#include "statusreport.h"

#include <core/result.h>
#include <db/connection.h>
#include <status/settings/statussettings.h>
#include <status/settings/statustheme.h>

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <thread>

namespace kv::registry {
class Registry;
}
namespace kv::secrets {
class SecretBox;
}

namespace kv::status {

// What the run tells its window: step texts (shown, logged and, unattended,
// sent to the scheduler), count lines (logged and sent), and the work
// module's own log lines (log file only). `Quiet` keeps a line from the
// scheduler.
class IStatusMsg {
public:
    virtual ~IStatusMsg() = default;
    virtual void StatusMessage(const QString &text, bool quiet) = 0;
    virtual void WriteLogLine(const QString &text, bool quiet) = 0;
    virtual void WorkLogLine(const QString &text) = 0;
    // Lets the window process pending events during long loops.
    virtual void ProcessMessages() {}
};

// What one run works with. The program fills it from the registry and its
// command line; tests fill it directly.
struct WorkEnvironment {
    QString rootDir;        // the status root folder, ending with '/'
    QString serverDir;      // the server folder, ending with '/'
    std::shared_ptr<db::Connection> connection;
    const registry::Registry *registry = nullptr;
    const secrets::SecretBox *secretBox = nullptr; // opens sealed passwords
    bool unattended = false;
    // Errors that would open a dialog: the window shows them, unattended they
    // go to the scheduler at level 5.
    std::function<void(const QString &)> reportError;
    // Scheduler notices (unattended only; may be empty).
    std::function<void(const QString &text, int level)> notifyScheduler;
    // Asked before a folder that is not a previous site is emptied.
    std::function<bool(const QString &folder)> confirmFolder;
    // Replaces the link client (tests); given the user and password.
    std::function<Result<ContactFieldReader>(const QString &user, const QString &password)> openContacts;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    int sortMemoryRecords = 500;
};

// The work module of one generator run (it runs on the caller's thread): the
// settings, theme and field files, the inquiry query, the contact filter, the
// pages, the index sorts, publishing and the report. Operations in the order
// the run calls them.
class TWorkThread {
public:
    TWorkThread(WorkEnvironment env, IStatusMsg &status);
    ~TWorkThread();

    QString buildDir() const { return m_env.rootDir + buildFolderName() + QLatin1Char('/'); }

    void CleanBuildDir();
    bool LoadSettings();
    bool LoadTemplate();
    Result<void> Initialize();
    Result<void> CopyTemplateFiles();
    Result<int> LoadInquiries();
    Result<int> EvaluateContacts();
    void GenerateEmailIndexPages();
    Result<void> GeneratePhoneIndexPages();
    Result<void> GenerateCompanyIndexPages();
    bool NeedsToPublishToFolder() const;
    Result<void> PublishToFolder();
    bool NeedsToPublishFTP() const;
    bool PublishToFTP();
    Result<void> SaveReportFile(bool ftpOk);

    bool EvaluateOneContact(const QString &contactId);

    const QStringList &generatedItems() const { return m_generatedItems; }
    const QStringList &ftpReport() const { return m_ftpReport; }
    const QList<SkippedInquiry> &skipped() const { return m_skipped; }
    const QStringList &lastTrace() const { return m_filter ? m_filter->trace() : m_noTrace; }
    TXMLParser *settings() const { return m_settings.get(); }

private:
    void saveTrace();
    QString renderTemplate(const PageProducer &producer);
    Result<void> writePage(const QString &name, const QString &html);
    // Queues the current inquiry's page and markers; `files` gets every file
    // the inquiry needs, `owned` those it wrote itself.
    void BuildInquiryPage(QStringList *files, QStringList *owned);
    QString currentInquiryPage() const;
    QString emailPageKey(const QString &email) const;
    Result<void> generateIndexPages(IndexSorter &sorter, const QString &logName,
                                    const std::function<QString(const QString &)> &pageName);
    QString tag(const QString &name, const PageProducer::Params &params);
    QString columnText(const QString &column, bool forDetail) const;
    bool option(const QString &name) const;
    QString helpText(const QString &name) const;
    void log(const QString &text) { m_status.WorkLogLine(text); }
    void ftpLine(const QString &text);
    QString timeText() const;

    WorkEnvironment m_env;
    IStatusMsg &m_status;
    std::unique_ptr<TXMLParser> m_settings;
    int m_flags = 0;
    StatusTheme m_theme;
    InquiryFieldList m_fields;
    QList<GridColumn> m_grid;
    QHash<QString, const TXMLElement *> m_templateFields; // upper-cased name
    PageProducer m_page;
    PageProducer m_detail;
    QString m_bodyHtml, m_pageTitle, m_preBodyScript, m_indexLink;
    std::unique_ptr<db::RecordSet> m_inquiries;
    QHash<QString, int> m_rowOfInquiry;
    std::unique_ptr<ContactFilterEvaluator> m_filter;
    ContactFieldReader m_contacts;
    std::unique_ptr<IndexSorter> m_emailSort, m_phoneSort, m_companySort;
    QStringList m_generatedItems;
    QList<StatusReportRow> m_generatedRecords;
    QStringList m_ftpLog, m_ftpReport;
    QStringList m_noTrace;
    QSet<QString> m_markers;
    QHash<QString, QString> m_companyPages; // cut company -> its index page
    QHash<QString, QString> m_emailPages;   // address -> key of its index page and marker
    QList<SkippedInquiry> m_skipped;
    QSet<QString> m_skippedNumbers;
    QStringList m_notes; // what the report adds about records published in part
    QHash<QString, QString> m_pageOfInquiry; // inquiry number -> its page file
    QSet<QString> m_notUploaded;             // files the FTP server did not take
    QByteArray m_blankImage;
    std::thread m_oldSiteRemoval; // joined by the destructor
    PageWriter m_writer; // last: its destructor waits for the files in flight
};

// The whole run, step by step, with its status texts; the END line is always
// written. Returns true when it went through to the end.
bool RunStatusGeneration(WorkEnvironment env, IStatusMsg &status);

} // namespace kv::status
