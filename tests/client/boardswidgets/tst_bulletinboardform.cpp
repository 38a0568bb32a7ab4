// The cork-board window with real widgets on both engines: dragging a note by
// its pin (stopped at the corner), a locked note on screen, the colours of a
// dark note, a long title, deleting by the note menu, and the question on
// closing (No writes nothing, Cancel keeps the window, Yes saves).

#include <boardfixture.h>

#include <client/boards/bulletinboard.h>
#include <client/boardswidgets/bbspostobject.h>
#include <client/boardswidgets/bulletinboardform.h>
#include <prompter/scriptedprompter.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTextEdit>

using namespace kv::boards;
using kv::boardswidgets::TBBSPostObject;
using kv::boardswidgets::TBulletinBoardForm;

namespace kvtest {
namespace {

// Puts the real board window on screen over a database seeded before each test, with one note by
// the current user, ANNA, and one by another member, BERT. The fixture builds the model on the
// database and the form on the model, so a mouse or key event on a note widget goes through the
// form into the model. Tests that change a note check the widget and the model first, and those
// that close the window then read the table with SQL. Answers must be queued in the prompter
// before the call that asks. The application object has to exist before the first widget, so the
// setup calls for it first.
QApplication &application()
{
    // QApplication keeps a reference to argc and uses the argv array for as long as it lives, so
    // these must be static and not locals of the first call.
    static int argc = 1;
    static char name[] = "tst_client_boardswidgets";
    static char *argv[] = {name, nullptr};
    // Made on the first call and shared by later ones, because Qt allows one application object
    // per process. It is never deleted, so it also outlives each fixture's widgets.
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

class BoardFormTest : public BoardTest {
protected:
    void SetUp() override
    {
        application();
        BoardTest::SetUp();
        // A skip or fatal failure in the base setup only returns from that function, so it has to
        // be tested again here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        anna = addUser(QStringLiteral("ANNA"));
        bert = addUser(QStringLiteral("BERT"));
        board = addBoard(QStringLiteral("Team"));
        addMember(board, anna);
        addMember(board, bert);
        own = addPost(board, QStringLiteral("ANNA"), QStringLiteral("mine"), QVariant(), 20, 20);
        // The numbers are top, then left: 20, 300 puts this note at x 300, y 20. The locked-note
        // test depends on it, as a drag by (10, 10) ends at (310, 30).
        theirs = addPost(board, QStringLiteral("BERT"), QStringLiteral("theirs"), QVariant(), 20, 300);
        model = std::make_unique<BulletinBoard>(db, BoardUser{anna, QStringLiteral("ANNA"), false});
        form = std::make_unique<TBulletinBoardForm>(*model, prompter);
        form->LoadBoard(board);
        form->resize(900, 600);
        form->show();
        // Lets Qt handle the pending show and resize events, so the widgets are laid out before a
        // test sends mouse events to them.
        QApplication::processEvents();
    }
    // Finds a note by the title it shows and returns the first match, or null. A deleted note is
    // still found, since its widget is only hidden; a renamed one is no longer found under its old
    // title.
    TBBSPostObject *post(const QString &subject)
    {
        for (TBBSPostObject *p : form->postObjects())
            if (p->lblTitle->text() == subject)
                return p;
        return nullptr;
    }
    // Reads the table directly, past the model, so it shows what has really been saved.
    QString subjectOf(int id)
    {
        return scalar(QStringLiteral("select PostSubject from BBSPOST where BBSPost_Id = :p"), {{QStringLiteral(":p"), id}}).toString();
    }
    int anna = 0, bert = 0, board = 0, own = 0, theirs = 0;
    // Members are destroyed in reverse order: the form goes first, then the model and the prompter
    // it was given. Keep this order when adding members.
    kv::prompt::ScriptedPrompter prompter;
    std::unique_ptr<BulletinBoard> model;
    std::unique_ptr<TBulletinBoardForm> form;
};

TEST_P(BoardFormTest, DraggingThePinMovesTheNoteAndStopsAtTheCorner)
{
    TBBSPostObject *note = post(QStringLiteral("mine"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->pos(), QPoint(20, 20));
    // The press fixes the point where the pin is held; the moves below keep the same local point
    // and change only the global position.
    QTest::mousePress(note->imgPin, Qt::LeftButton, {}, QPoint(5, 5));
    // Built by hand so that the global position can run ahead of the local one: (20, 20) plus (40,
    // 30) gives the expected (60, 50).
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), note->imgPin->mapToGlobal(QPointF(5, 5)) + QPointF(40, 30), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(note->imgPin, &move);
    EXPECT_EQ(note->pos(), QPoint(60, 50));
    // The global point is worked out again because the pin has moved along with its note.
    // Unchecked, the move would end at (-440, -450); the form stops it at (1, 1).
    QMouseEvent far(QEvent::MouseMove, QPointF(5, 5), note->imgPin->mapToGlobal(QPointF(5, 5)) + QPointF(-500, -500), Qt::NoButton,
                    Qt::LeftButton, {});
    QApplication::sendEvent(note->imgPin, &far);
    EXPECT_EQ(note->pos(), QPoint(1, 1));
    QTest::mouseRelease(note->imgPin, Qt::LeftButton);
    EXPECT_TRUE(model->hasChanges());
}

TEST_P(BoardFormTest, ALockedNoteIsReadOnlyWithTheBoardMenu)
{
    TBBSPostObject *locked = post(QStringLiteral("theirs"));
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(locked->body->isReadOnly());
    EXPECT_FALSE(post(QStringLiteral("mine"))->body->isReadOnly());
    // Dragging it moves it on screen, but there is nothing to save.
    QTest::mousePress(locked->imgPin, Qt::LeftButton, {}, QPoint(5, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), locked->imgPin->mapToGlobal(QPointF(5, 5)) + QPointF(10, 10), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(locked->imgPin, &move);
    QTest::mouseRelease(locked->imgPin, Qt::LeftButton);
    EXPECT_EQ(locked->pos(), QPoint(310, 30));
    EXPECT_FALSE(model->hasChanges());
    // Its pin's double-click opens no properties.
    bool asked = false;
    // The replacement dialog records that it was called and returns an empty optional, which
    // stands for a cancelled dialog.
    form->setPostDialog([&](const QString &, int, const PostValues &) {
        asked = true;
        return std::optional<PostValues>();
    });
    QTest::mouseDClick(locked->imgPin, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(asked);
    // The same gesture on the user's own note does open the dialog, which proves that the callback
    // is connected and the check above is not passing by accident.
    QTest::mouseDClick(post(QStringLiteral("mine"))->imgPin, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(asked);
    form->close();
}

TEST_P(BoardFormTest, DarkNotesGetWhiteTextAndLongTitlesStartLeft)
{
    // Any note's values will do as a base here, as the test overwrites the colour and the subject,
    // the two values it checks.
    const int i = model->indexOf(form->postObjects().first()->uid());
    PostValues v = model->valuesOf(i);
    // All three channels are equal, so the colour is dark whichever order red and blue are stored
    // in.
    v.color = 0x202020;
    v.subject = QStringLiteral("A subject much too long to stand centred on its note");
    form->setPostDialog([&](const QString &caption, int, const PostValues &) {
        EXPECT_EQ(caption, boardtexts::editPostCaption());
        return std::optional<PostValues>(v);
    });
    // The uid must be taken before the properties are changed: afterwards the title is no longer
    // "mine" and a search by title would find nothing.
    const int uid = model->note(model->indexOf(post(QStringLiteral("mine"))->uid())).uid;
    form->properties(uid);
    TBBSPostObject *note = form->postObject(uid);
    EXPECT_EQ(note->lblTitle->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_TRUE(note->lblTitle->alignment() & Qt::AlignLeft);
    EXPECT_TRUE(note->body->styleSheet().contains(QLatin1String("#ffffff")));
}

TEST_P(BoardFormTest, ClosingAsksAndNoWritesNothing)
{
    form->deleteNote(post(QStringLiteral("mine"))->uid());
    EXPECT_FALSE(post(QStringLiteral("mine"))->isVisible());
    // One answer for each reject() below, used in this order. The answers are given without the
    // ampersand that the button captions carry.
    prompter.answerButton(QStringLiteral("Cancel")).answerButton(QStringLiteral("No"));
    form->reject();
    EXPECT_TRUE(form->isVisible()) << "Cancel keeps the board open";
    // Stops the test if nothing was asked, because first() on an empty list is not allowed.
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_EQ(prompter.texts().first(), boardtexts::closeQuestion());
    EXPECT_EQ(prompter.prompts().first().buttons, (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")}));
    form->reject();
    EXPECT_FALSE(form->isVisible());
    // The note was deleted on screen, yet after No its row still has no expiry date.
    EXPECT_TRUE(scalar(QStringLiteral("select PostExpires from BBSPOST where BBSPost_Id = :p"), {{QStringLiteral(":p"), own}}).isNull());
}

TEST_P(BoardFormTest, ClosingWithYesSavesAndAddsThroughTheDialog)
{
    // Stands in for the dialog: it checks what the form proposes for a new note and hands the
    // proposal back with only the subject filled in.
    form->setPostDialog([](const QString &caption, int defaultColor, const PostValues &preset) {
        EXPECT_EQ(caption, boardtexts::newPostCaption());
        EXPECT_EQ(defaultColor, 9699327);
        EXPECT_EQ(preset.priority, ppMedium);
        PostValues v = preset;
        v.subject = QStringLiteral("added");
        return std::optional<PostValues>(v);
    });
    form->action(QStringLiteral("actAddNote"))->trigger();
    ASSERT_NE(post(QStringLiteral("added")), nullptr);
    // Typed as real key events, so the text has to travel from the editor through the model before
    // the save can store it.
    QTest::keyClicks(post(QStringLiteral("added"))->body, QStringLiteral("Hello board"));
    prompter.answerButton(QStringLiteral("Yes"));
    form->reject();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(count(QStringLiteral("select count(*) from BBSPOST where PostSubject = 'added' and PostedBy = 'ANNA'")), 1);
    EXPECT_TRUE(scalar(QStringLiteral("select PostMessage from BBSPOST where PostSubject = 'added'")).toString().contains(QLatin1String("Hello board")));
    EXPECT_EQ(flags(board, bert), std::make_pair(true, false));
    // Saving the board leaves the other member's note as it was.
    EXPECT_EQ(subjectOf(theirs), QStringLiteral("theirs"));
}

// TEST_P bodies run only for the parameters an instantiation supplies; without this line none of
// the tests above would run.
KV_DB_INSTANTIATE(BoardFormTest);

} // namespace
} // namespace kvtest
