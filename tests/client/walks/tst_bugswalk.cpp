// The known-issue walk through the real client, on SQLite and PostgreSQL:
// MGRACE presses Known Issues in the Tools menu, opens an issue from the
// list, links an inquiry to it on its inquiries page, adds an issue note,
// and closes it with OK; meanwhile the issue is locked against every other
// opener. Then she prints the list with the linked inquiries and writes the
// preview to PDF, which is read back with pdftotext. The Information Base
// opens an issue filed under a product.
#include <clientprogramfixture.h>
#include <testsupport.h>

#include <bugs/buglinks.h>
#include <bugs/buglock.h>
#include <bugswidgets/bugdetailsform.h>
#include <bugswidgets/bugreportoptionsdlg.h>
#include <bugswidgets/bugslistform.h>
#include <bugswidgets/infobaseform.h>
#include <dialogswidgets/addnotefrm.h>

#include <mainform/mainform.h>
#include <mainform/mainformactions.h>

#include <db/connection.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

using namespace kv::bugs;

class BugsWalk : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        widgetApplication();
        if (GetParam() == Engine::PostgreSQL)
            KV_REQUIRE_PG();
        server = DemoServer::create(GetParam());
        ASSERT_NE(server, nullptr);
        auto c = server->connect();
        ASSERT_TRUE(c.ok());
        second = *c;
    }
    QVariant value(const QString &sql, const kv::db::Params &params = {}) const
    {
        auto v = second->scalar(sql, params);
        return v.ok() ? *v : QVariant();
    }

    std::unique_ptr<DemoServer> server;
    std::shared_ptr<kv::db::Connection> second;
};

TEST_P(BugsWalk, OpenLinkNoteAndPrint)
{
    const qint64 bugId = value(QStringLiteral("SELECT BUGS_ID FROM BUGS WHERE BUGNAME = 'KI-2'")).toLongLong();
    ASSERT_GT(bugId, 0);
    const QString inqNo = value(QStringLiteral("SELECT MIN(INQNO) FROM INQUIRY")).toString();
    ASSERT_FALSE(inqNo.isEmpty());
    const int bugCount = value(QStringLiteral("SELECT COUNT(*) FROM BUGS")).toInt();
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("known issues.pdf"));

    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();

    bool opened = false, noted = false, lockedElsewhere = false, printed = false;
    int listed = 0;
    auto shown = whenModal<TBugsListForm>([&](TBugsListForm &list) {
        listed = int(list.shown().rows.size());
        EXPECT_EQ(list.RzStatusPane2->text(), QStringLiteral("%1 issues currently available").arg(bugCount));
        ASSERT_TRUE(list.selectBug(bugId));
        ASSERT_TRUE(list.BtnDbedit->isEnabled());
        whenModal<TfrmBugDetails>([&](TfrmBugDetails &issue) {
            opened = true;
            EXPECT_EQ(issue.lblBugName->text(), "KI-2");
            EXPECT_FALSE(issue.model().readOnly()) << issue.model().readOnlyReason().toStdString();
            // Every other opener finds the issue locked while it is open here.
            BugEditLock other;
            lockedElsewhere = !other.take(server->serverFolder(), QStringLiteral("KI-2")) && other.heldByOther();

            // Link an inquiry by its number.
            TBugInquiriesForm *page = issue.inquiriesPage();
            issue.pgTabs->setCurrentWidget(page);
            client.prompter.answerText(inqNo);
            QTest::mouseClick(page->btnLink, Qt::LeftButton);
            EXPECT_EQ(issue.model().links().size(), 1);
            EXPECT_EQ(issue.pgTabs->tabText(issue.pgTabs->indexOf(page)), "Linked Inquiries (1)");

            // Add an issue note.
            TTabNoteFieldForm *notes = issue.notePage(0);
            issue.pgTabs->setCurrentWidget(notes);
            whenModal<kv::inquiry::TAddNoteFrm>([&](kv::inquiry::TAddNoteFrm &note) {
                noted = true;
                EXPECT_EQ(note.windowTitle(), "Add Issue Note");
                EXPECT_TRUE(note.memo()->toPlainText().startsWith("*** MGRACE *** "));
                note.memo()->moveCursor(QTextCursor::End);
                note.memo()->insertPlainText(QStringLiteral("Customer sees it after the upgrade."));
                QTest::mouseClick(note.findChild<QPushButton *>(QStringLiteral("btnUpdate")), Qt::LeftButton);
            });
            QTest::mouseClick(notes->BtnInsertRecord, Qt::LeftButton);
            EXPECT_TRUE(notes->edNotes->toPlainText().contains("Customer sees it after the upgrade."));
            QTest::mouseClick(issue.btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(list.BtnDbedit, Qt::LeftButton);

        // Print the list with the linked inquiries, then write the preview as PDF.
        whenModal<TBugReportOptionsDlg>([&](TBugReportOptionsDlg &options) {
            options.cbProblem->setChecked(true);
            options.cbLinks->setChecked(true);
            options.accept();
        });
        QTest::mouseClick(list.BtnPrint, Qt::LeftButton);
        if (auto *preview = list.preview()) {
            printed = true;
            client.prompter.answerText(pdf);
            preview->exportPdf();
            preview->close();
        }
        QTest::mouseClick(list.BtnClose, Qt::LeftButton);
    });
    QAction *command = form->actions().action(QStringLiteral("act_KnownIssues"));
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    ASSERT_TRUE(*shown);
    EXPECT_EQ(listed, bugCount);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(noted);
    EXPECT_TRUE(lockedElsewhere);
    ASSERT_TRUE(printed) << client.prompter.texts().join(u'|').toStdString();

    // Stored on OK, and the lock is given up again.
    auto links = linkedInquiries(*second, bugId);
    ASSERT_TRUE(links.ok());
    ASSERT_EQ(links->size(), 1);
    EXPECT_EQ((*links)[0].inqNo, inqNo.left(8));
    EXPECT_EQ((*links)[0].addedBy, "MGRACE");
    EXPECT_TRUE(value(QStringLiteral("SELECT ISSUENOTE FROM BUGS WHERE BUGS_ID = :id"), {{":id", bugId}})
                    .toString()
                    .contains("Customer sees it after the upgrade."));
    BugEditLock after;
    EXPECT_TRUE(after.take(server->serverFolder(), QStringLiteral("KI-2"))) << after.reason().toStdString();

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printedText = QString::fromUtf8(text.readAllStandardOutput());
    for (const QString &expected : {QStringLiteral("All Known Issues (no"), QStringLiteral("KI-2"), QStringLiteral("Linked Inquiries:"),
                                    inqNo.left(8), QStringLiteral("Issue Notes:"), QStringLiteral("Customer sees it after the upgrade.")})
        EXPECT_TRUE(printedText.contains(expected)) << expected.toStdString() << "\n" << printedText.toStdString();
}

// The Information Base of the Tools menu: a known issue filed under a
// product is found in the tree and opens in its window.
TEST_P(BugsWalk, InfoBaseOpensAKnownIssue)
{
    const qint64 prodId = value(QStringLiteral("SELECT MIN(PROD_ID) FROM PROD")).toLongLong();
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE BUGS SET PROD_ID = :p WHERE BUGNAME = 'KI-3'"), {{":p", prodId}}).ok());
    const QString catName = value(QStringLiteral("SELECT C.CATNAME FROM PROD P JOIN CATEGORY C ON C.CATEGORY_ID = P.CATEGORY_ID "
                                                 "WHERE P.PROD_ID = :p"),
                                  {{":p", prodId}})
                                .toString();
    const QString product = value(QStringLiteral("SELECT PRODCODE FROM PROD WHERE PROD_ID = :p"), {{":p", prodId}}).toString() +
                            QStringLiteral(" - ") +
                            value(QStringLiteral("SELECT PRODDESC FROM PROD WHERE PROD_ID = :p"), {{":p", prodId}}).toString();
    const QString descr = value(QStringLiteral("SELECT DESCR FROM BUGS WHERE BUGNAME = 'KI-3'")).toString();

    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    bool opened = false;
    auto shown = whenModal<TfrmInfoBase>([&](TfrmInfoBase &info) {
        EXPECT_FALSE(info.btnOpen->isEnabled());
        ASSERT_TRUE(info.selectPath({catName, product, QStringLiteral("Known Issues"), descr}));
        ASSERT_TRUE(info.btnOpen->isEnabled());
        whenModal<TfrmBugDetails>([&](TfrmBugDetails &issue) {
            opened = true;
            EXPECT_EQ(issue.lblBugName->text(), "KI-3");
            EXPECT_FALSE(issue.model().readOnly());
            QTest::mouseClick(issue.btnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(info.btnOpen, Qt::LeftButton);
        QTest::mouseClick(info.btnClose, Qt::LeftButton);
    });
    QAction *command = form->actions().action(QStringLiteral("act_InfoBase"));
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    ASSERT_TRUE(*shown);
    EXPECT_TRUE(opened);
}

INSTANTIATE_TEST_SUITE_P(Engines, BugsWalk, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
