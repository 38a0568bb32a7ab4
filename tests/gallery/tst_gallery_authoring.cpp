// The authoring windows in the window gallery: KvTemplates' manager, editor
// and dialogs, and KvTipPublisher's login, selection, Tag All, creation and
// summary windows, over a small SQLite database of the system's schema.
#include <templates/picturefetcher.h>
#include <templates/styletext.h>
#include <templates/templatemanager.h>
#include <templates/templatestore.h>
#include <templateswidgets/designerform.h>
#include <templateswidgets/editordialogs.h>
#include <templateswidgets/templatedialogs.h>
#include <templateswidgets/templatemainform.h>
#include <tippublisherwidgets/publisherwindows.h>

#include <db/connection.h>
#include <spelling/spellchecker.h>
#include <newdb/newdatabase.h>
#include <prompter/scriptedprompter.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "gallery.h"

namespace kvtest {
namespace {

using namespace kv::authoring;

// Creates the process's one QApplication on the first call; later calls find the instance and do
// nothing. Qt needs it before the first widget is constructed, so AuthoringData calls this at the
// start of its constructor. The object is never deleted and lives until the process ends.
void application()
{
    // QApplication keeps a reference to argc and the argv pointers for as long as it lives, which
    // is longer than this call. They are static for that reason; plain locals would leave it
    // reading dead stack memory.
    static int argc = 1;
    static char name[] = "tst_gallery";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// Every fetch fails, with the requested address as the error text, so a window that asks for a
// picture gets an error result at once and the gallery does not depend on a network.
struct NoFetch : PictureFetcher {
    kv::Result<QByteArray> fetch(const QString &address) override { return kv::makeError(address); }
};

// Each test builds its own copy, with a new folder and a new database, so nothing one test writes
// reaches the next. Members are destroyed in reverse order: the store goes before the connection,
// and dir, declared first, removes the folder last.
struct AuthoringData {
    QTemporaryDir dir;
    std::shared_ptr<kv::db::Connection> db;
    std::unique_ptr<Tdm> store;
    kv::prompt::ScriptedPrompter prompter;
    NoFetch fetcher;
    QString server, program;

    AuthoringData()
    {
        application();
        kv::db::DataLink link;
        link.providerName = QStringLiteral("SQLite");
        link.dataSource = dir.filePath(QStringLiteral("kelvaro.db"));
        // The temporary folder starts empty, so the database file cannot exist yet and the open
        // mode has to let it be created.
        db = *kv::db::Connection::open(link, kv::db::OpenMode::CreateIfMissing);
        kv::newdb::NewDatabaseOptions options;
        options.supervisorPassword = QStringLiteral("gallery");
        (void)kv::newdb::createSchema(*db, options);
        // Runs one statement and drops its result. A failed insert therefore does not stop the
        // constructor; it only shows later, as a missing row in a picture or as a failed
        // assertion.
        const auto exec = [this](const QString &sql, const kv::db::Params &p = {}) { (void)db->execute(sql, p); };
        // User 901 is the author and last editor of both templates below, and the same id is
        // passed to the manager and the main window, so the number has to stay the same in all
        // these places.
        exec(QStringLiteral("INSERT INTO USERS (USERS_ID, OPERID) VALUES (901, 'ALICE')"));
        exec(QStringLiteral("INSERT INTO PRIORITY (PRIORITY_ID, ESCDESC) VALUES (71, 'Urgent')"));
        // Points at priority 71 by id, which is why that row is inserted just before this one.
        exec(QStringLiteral("INSERT INTO INQUIRY (INQUIRY_ID, INQNO, PRIORITY_ID, CONNAME) VALUES (1, 'Q100', 71, 'Ann Smith')"));
        // Keyword ids come from the post-increment in the loop: InqNo gets 1, ConName 2 and Date
        // 3. The first two names also stand in square brackets in the Welcome template, so that
        // document has merge fields the keyword table knows.
        int k = 1;
        for (const auto &[kw, field, group] : {std::tuple{"InqNo", "INQNO", "Inquiry"}, std::tuple{"ConName", "CONNAME", "Inquiry"},
                                               std::tuple{"Date", "", "General"}})
            exec(QStringLiteral("INSERT INTO EmailTemplateKeywords (Keyword_ID, Keyword, Keyword_Table, Keyword_Field, "
                                "Keyword_Group) VALUES (:i, :k, 'Inquiry', :f, :g)"),
                 {{QStringLiteral(":i"), k++}, {QStringLiteral(":k"), kw}, {QStringLiteral(":f"), field}, {QStringLiteral(":g"), group}});
        store = std::make_unique<Tdm>(db);
        // A fixed moment instead of the current time, so the created and changed dates of the
        // templates are the same in every run.
        const QDateTime when(QDate(2026, 3, 4), QTime(9, 30));
        (void)store->saveStyle(DocumentKind::Template, {QStringLiteral("Arial"), QStringLiteral("10pt"), QStringLiteral("clNavy")});
        // Inserted before Solved because the designer tests load document 1 and so count on the
        // first id in a fresh database. The body mixes a heading, paragraphs, merge fields and a
        // list to give the editor and its preview varied content.
        auto welcome = store->insertDocument(DocumentKind::Template, QStringLiteral("Sales"), QStringLiteral("Welcome"),
                                             QStringLiteral("<html><body><h2>Welcome</h2><p>Dear [ConName],</p><p>thank you for "
                                                            "your inquiry [InqNo].</p><ul><li>Our team</li><li>Our hours</li></ul>"
                                                            "</body></html>"),
                                             901, when, 901, when);
        (void)store->insertDocument(DocumentKind::Template, QStringLiteral("Support"), QStringLiteral("Solved"),
                                    newTemplateDocument({}), 901, when, 901, when);
        // The defaults need the id of the new document, so they are set only when the insert
        // succeeded. One template then serves as both the inquiry default and the general default.
        if (welcome) {
            (void)store->setInquiryDefault(DocumentKind::Template, *welcome);
            (void)store->setGeneralDefault(DocumentKind::Template, *welcome);
        }
        // The server path ends in a slash and the program path does not. Code that appends to
        // server, such as the users folder below and the publish folders in the last test, relies
        // on that slash to get a separate folder name.
        server = dir.filePath(QStringLiteral("server")) + u'/';
        program = dir.filePath(QStringLiteral("program"));
        // mkpath creates missing parents too, so this one call makes both the server folder and
        // its users folder.
        QDir().mkpath(server + QStringLiteral("users"));
        QDir().mkpath(program);
        // Six tips with ids 1 to 6. The loop number also goes into each tip's code, title and
        // text, so the rows can be told apart in a picture.
        for (int i = 1; i <= 6; ++i) {
            exec(QStringLiteral("INSERT INTO HOTTIPS (HOTTIPS_ID, TIPID, TIPDESC, TIPMEMO, TIPATTACH, TIPSTATUS) VALUES "
                                "(:i, :t, :d, :m, :a, 'Active')"),
                 {{QStringLiteral(":i"), i},
                  {QStringLiteral(":t"), QStringLiteral("TIP%1").arg(i, 7, 10, QLatin1Char('0'))},
                  {QStringLiteral(":d"), QStringLiteral("How to fix problem number %1").arg(i)},
                  {QStringLiteral(":m"), QStringLiteral("{\\rtf1\\ansi Restart the device and try step %1 again.\\par}").arg(i)},
                  {QStringLiteral(":a"), i % 2 ? QStringLiteral("Guide|C:\\Docs\\guide%1.pdf").arg(i) : QString()}});
            // One keyword row per tip. The same number serves as the row's own id and as the tip
            // id, which works only while each tip has exactly one keyword.
            exec(QStringLiteral("INSERT INTO HTKEYS (HTKEYS_ID, HOTTIPS_ID, KEYWORD) VALUES (:i, :i, 'PRINTER')"), {{QStringLiteral(":i"), i}});
        }
    }

    // Returns a new context on each call, but all of them point to the one prompter inside this
    // object. The data must therefore outlive every window made from it, which the test ensures by
    // declaring it first.
    kv::tippublisher::PublisherContext context()
    {
        return {db, server, program, &prompter};
    }
};

TEST(GalleryAuthoring, KvTemplatesTfrmMain)
{
    AuthoringData data;
    // The manager takes these dialogs and the window takes the manager, so they are declared in
    // that order and destroyed in the reverse one, after the window is gone.
    WidgetManagerDialogs dialogs(data.prompter, nullptr);
    TemplateManager manager(*data.store, DocumentKind::Template, 901, data.prompter, dialogs);
    TfrmMain window(*data.store, manager, data.prompter, data.fetcher, 901);
    window.startUp();
    save(window, QStringLiteral("KvTemplates.TfrmMain"), QSize(820, 420));
}

TEST(GalleryAuthoring, KvTemplatesTfrmDesigner)
{
    AuthoringData data;
    TfrmDesigner designer(*data.store, DocumentKind::Template, data.prompter, data.fetcher);
    ASSERT_TRUE(designer.load(1).ok());
    designer.ToggleMergeFieldsClick();
    save(designer, QStringLiteral("KvTemplates.TfrmDesigner"), QSize(900, 600));
    // The same designer is pictured a second time after its tab changes to index 2, so the preview
    // shows the document loaded above and not a separate sample.
    designer.pages()->setCurrentIndex(2);
    save(designer, QStringLiteral("KvTemplates.TfrmDesigner.Preview"), QSize(900, 600));
}

TEST(GalleryAuthoring, KvTemplatesEditorDialogs)
{
    AuthoringData data;
    TfrmDesigner designer(*data.store, DocumentKind::Template, data.prompter, data.fetcher);
    ASSERT_TRUE(designer.load(1).ok());
    // The dialog works on the designer's own editor, so the designer has to exist, with its
    // document loaded, before this line and must outlive the dialog.
    TFindReplaceDialog find(designer.editor());
    find.edtFind->setText(QStringLiteral("printer"));
    find.edtReplace->setText(QStringLiteral("laser printer"));
    find.chkWholeWords->setChecked(true);
    // The status line is written by hand. No replacement is run, and the count of 2 is sample text
    // only.
    find.lblStatus->setText(QStringLiteral("2 replacement(s) made."));
    save(find, QStringLiteral("KvTemplates.TFindReplaceDialog"), QSize(460, 200));
    THyperlinkDialog link({QStringLiteral("http://help.example.test/portal"), QStringLiteral("our help portal")});
    save(link, QStringLiteral("KvTemplates.THyperlinkDialog"), QSize(420, 140));
    TSpellSetupDialog setup(SpellOptions{});
    save(setup, QStringLiteral("KvTemplates.TSpellSetupDialog"), QSize(360, 200));
    // Looks for an installed en_US dictionary. A machine without one fails the assertion below,
    // after the first three dialogs have been saved.
    auto base = kv::spelling::findDictionary({}, {QStringLiteral("en_US")});
    ASSERT_TRUE(base.ok());
    auto checker = kv::spelling::HunspellChecker::open(*base);
    ASSERT_TRUE(checker.ok());
    QTextDocument text;
    // The misspelt "recieve" is deliberate: it gives the session a word to stop at. Correcting it
    // would leave the dialog with nothing to show.
    text.setPlainText(QStringLiteral("Your printer will recieve the new driver today."));
    SpellSession session(text, **checker);
    TSpellCheckDialog spelling(session, data.prompter);
    ASSERT_TRUE(spelling.start());
    save(spelling, QStringLiteral("KvTemplates.TSpellCheckDialog"), QSize(440, 300));
}

TEST(GalleryAuthoring, KvTemplatesDialogs)
{
    AuthoringData data;
    TfrmTempProperties properties(DocumentKind::Template, data.prompter);
    // The dates are ready-made text with the day first: 04/03/2026 09:30 is the 4 March 2026 that
    // the templates in the data carry.
    properties.setData({QStringLiteral("Template Properties"), QStringLiteral("ALICE"), QStringLiteral("04/03/2026 09:30"),
                        QStringLiteral("ALICE"), QStringLiteral("04/03/2026 09:30"), QStringLiteral("Sales"), QStringLiteral("Welcome")});
    save(properties, QStringLiteral("KvTemplates.TfrmTempProperties"), QSize(420, 300));
    TfrmDefaults defaults;
    defaults.setStyle({QStringLiteral("Arial"), QStringLiteral("10pt"), QStringLiteral("clNavy")});
    save(defaults, QStringLiteral("KvTemplates.TfrmDefaults"), QSize(360, 180));
    TfrmInsertImage image;
    image.addressEdit()->setText(QStringLiteral("www.example.test/logo.png"));
    save(image, QStringLiteral("KvTemplates.TfrmInsertImage"), QSize(420, 170));
}

TEST(GalleryAuthoring, KvTipPublisherWindows)
{
    AuthoringData data;
    using namespace kv::tippublisher;
    TfrmQNKVLogin login(data.context());
    login.userEdit()->setText(QStringLiteral("ADMIN"));
    save(login, QStringLiteral("KvTipPublisher.TfrmQNKVLogin"), QSize(340, 170));

    TfrmMainForm selection(data.context());
    ASSERT_TRUE(selection.loadTips().ok());
    QAbstractItemModel *tips = selection.tipList()->model();
    // Ticks the first and third tips through the model's check state, so no mouse click is needed.
    // The rows exist only after loadTips, and the windows below use this selection, so the ticks
    // have to come before them.
    tips->setData(tips->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    tips->setData(tips->index(2, 0), Qt::Checked, Qt::CheckStateRole);
    save(selection, QStringLiteral("KvTipPublisher.TfrmMainForm"), QSize(900, 560));

    // One class serves both windows: false gives the tagging form and true the untagging one. Both
    // work on the selection of the form above, which must stay alive while they do.
    TfrmTagAll tagAll(false, selection.selection());
    save(tagAll, QStringLiteral("KvTipPublisher.TfrmTagAll"), QSize(360, 170));
    TfrmTagAll untagAll(true, selection.selection());
    save(untagAll, QStringLiteral("KvTipPublisher.TfrmUntagAll"), QSize(360, 170));

    // Takes a report from the selection made above. The creation window is prepared from its
    // value, so the test stops here if there is none.
    auto report = selection.selection().next();
    ASSERT_TRUE(report.ok());
    TfrmCreateDoc create(data.context());
    create.prepare(*report);
    save(create, QStringLiteral("KvTipPublisher.TfrmCreateDoc"), QSize(760, 520));

    // Filled in by hand, since no tip is published in this test. The two folders are only names
    // under the server path and are not created here.
    PublishSummary summary;
    summary.tipCount = 2;
    summary.attachmentCount = 1;
    summary.pageFolder = data.server + QStringLiteral("Publish/WebPages");
    summary.attachFolder = data.server + QStringLiteral("Publish/Attachments");
    TfrmFinished finished(summary);
    save(finished, QStringLiteral("KvTipPublisher.TfrmFinished"), QSize(520, 340));
}

} // namespace
} // namespace kvtest
