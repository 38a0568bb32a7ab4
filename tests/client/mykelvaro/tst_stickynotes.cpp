// Sticky notes: stored by one user and read by another when assigned to all,
// kept to its own owner otherwise, the stored bounds while minimised, the
// to-do tick, the size limits and the shown colour and alpha.

#include <boardfixture.h>

#include <client/mykelvaro/stickynotes.h>

#include <QMap>

using namespace kv::mykelvaro;

namespace kvtest {
namespace {

// Covers sticky notes from the pure rules up to the stored row. The rule tests run without a
// database: StickyNotes gets a null one and reads its defaults through two callbacks backed by a
// map. The database tests let two StickyNotes objects, one per user, work on the same table, so
// what one saves the other must load. The save, minimize and setCompleted calls work on the
// caller's StickyNote, so the same object is carried through a test and its state builds up from
// step to step.
const QDateTime kNow(QDate(2026, 3, 10), QTime(14, 0));

TEST(StickyRules, ResizeLimits)
{
    struct Case {
        QSize wanted;
        bool minimized;
        QSize size;
        bool accepted;
    };
    // A side below 70 is raised to 70. The resize is refused when neither side exceeds 70, so 50 x
    // 50 and 70 x 70 are both turned down, while 50 x 200 is accepted as 70 x 200. A minimised
    // note skips the limit, or its 45 pixel height could not exist.
    const Case cases[] = {
        {QSize(50, 50), false, QSize(70, 70), false}, {QSize(70, 70), false, QSize(70, 70), false},
        {QSize(50, 200), false, QSize(70, 200), true}, {QSize(200, 40), false, QSize(200, 70), true},
        {QSize(186, 230), false, QSize(186, 230), true}, {QSize(110, 45), true, QSize(110, 45), true},
    };
    for (const Case &c : cases) {
        const auto out = constrainResize(c.wanted, c.minimized);
        EXPECT_EQ(out.size, c.size) << c.wanted.width() << "x" << c.wanted.height();
        EXPECT_EQ(out.accepted, c.accepted) << c.wanted.width() << "x" << c.wanted.height();
    }
}

TEST(StickyRules, ShownColourTransparencyAndBounds)
{
    // Colour values 0 and 1 stand for no choice and show the default yellow.
    EXPECT_EQ(shownColor(0), QColor(0xFF, 0xFF, 0x80));
    EXPECT_EQ(shownColor(1), QColor(0xFF, 0xFF, 0x80));
    EXPECT_EQ(shownColor(0x0000FF), QColor(0xFF, 0, 0)) << "red in the low byte";
    // 50 is too faint to be shown and gives the default 210, while 175 is kept as it is.
    EXPECT_EQ(shownTransparency(50), 210);
    EXPECT_EQ(shownTransparency(175), 175);
    EXPECT_EQ(boundsText(QRect(10, 20, 186, 230)), QStringLiteral("X=10\r\nY=20\r\nHEIGHT=230\r\nWIDTH=186\r\n"));
    EXPECT_EQ(parseBoundsText(QStringLiteral("X=10\r\nY=20\r\nHEIGHT=230\r\nWIDTH=186\r\n")), QRect(10, 20, 186, 230));
    // The parser looks for the names and does not depend on the line breaks or the order that
    // boundsText writes. Where no number can be read, the fallback rectangle is returned.
    EXPECT_EQ(parseBoundsText(QStringLiteral("X=5,Y=6 WIDTH=100,HEIGHT=90")), QRect(5, 6, 100, 90));
    EXPECT_EQ(parseBoundsText(QStringLiteral("junk X=abc"), QRect(1, 2, 3, 4)), QRect(1, 2, 3, 4));
    EXPECT_EQ(stickyDefaultsGroup(QStringLiteral("P")), QStringLiteral("PersonalNote"));
    EXPECT_EQ(stickyDefaultsGroup(QStringLiteral("I")), QStringLiteral("InquiryNote"));
    EXPECT_EQ(stickyDefaultsGroup(QStringLiteral("B")), QStringLiteral("BulletinNote"));
    EXPECT_EQ(stickyDefaultsGroup(QString()), QString());
}

TEST(StickyRules, NewNotesTakeTheirKindsDefaultsAndSaveDefaultWritesThem)
{
    // Height and Transparency are left out on purpose of the expectations below: they show what a
    // missing setting gives. The colour 8454143 is 0x80FFFF, which with red in the low byte is the
    // yellow FF FF 80.
    QMap<QString, QString> store{{QStringLiteral("PersonalNote/Left"), QStringLiteral("300")},
                                 {QStringLiteral("PersonalNote/Top"), QStringLiteral("40")},
                                 {QStringLiteral("PersonalNote/Width"), QStringLiteral("50")}, // below the least size
                                 {QStringLiteral("PersonalNote/Color"), QStringLiteral("8454143")},
                                 {QStringLiteral("PersonalNote/FontName"), QStringLiteral("Verdana")},
                                 {QStringLiteral("PersonalNote/FontSize"), QStringLiteral("x")}};
    // Counts the calls to the save callback, not the values, so that a call that should write
    // nothing can be detected.
    int saves = 0;
    StickySettings settings;
    settings.get = [&](const QString &g, const QString &n) { return store.value(g + QLatin1Char('/') + n); };
    settings.save = [&](const QString &g, const QList<std::pair<QString, QString>> &values) {
        ++saves;
        for (const auto &[n, v] : values)
            store[g + QLatin1Char('/') + n] = v;
    };
    StickyUser plain{1, QStringLiteral("ANNA"), QStringLiteral("anna")};
    // The null database is enough because creating notes and handling defaults go through the
    // settings callbacks alone.
    StickyNotes notes(nullptr, plain, [] { return kNow; });
    notes.setSettings(settings);
    const StickyNote n = notes.newNote(QStringLiteral("P"), 1);
    // Left and Top come from the settings, the width of 50 is raised to the least size of 70, and
    // the height without a setting becomes 230.
    EXPECT_EQ(n.bounds, QRect(300, 40, 70, 230));
    EXPECT_EQ(n.color, 8454143);
    EXPECT_EQ(n.transparency, 210);
    EXPECT_EQ(n.fontName, QStringLiteral("Verdana"));
    EXPECT_EQ(n.fontSize, 0) << "not a number: none";
    EXPECT_EQ(notes.newNote(QStringLiteral("I"), 5).bounds, QRect(100, 100, 186, 230)) << "another kind, its own group";

    // Either being a supervisor or lifting the admin requirement is enough; a plain user with the
    // default requirement has neither.
    EXPECT_FALSE(notes.canChangeDefaults());
    StickyUser boss = plain;
    boss.supervisor = true;
    EXPECT_TRUE(StickyNotes(nullptr, boss, [] { return kNow; }).canChangeDefaults());
    StickyUser free = plain;
    free.requireAdminToChange = false;
    EXPECT_TRUE(StickyNotes(nullptr, free, [] { return kNow; }).canChangeDefaults());

    notes.saveDefaults(QStringLiteral("B"), QRect(10, 20, 200, 150), 255, 175);
    EXPECT_EQ(store.value(QStringLiteral("BulletinNote/Left")), QStringLiteral("10"));
    EXPECT_EQ(store.value(QStringLiteral("BulletinNote/Height")), QStringLiteral("150"));
    EXPECT_EQ(store.value(QStringLiteral("BulletinNote/Transparency")), QStringLiteral("175"));
    notes.saveDefaultFont(QStringLiteral("I"), QStringLiteral("Arial"), 11, 128);
    EXPECT_EQ(store.value(QStringLiteral("InquiryNote/FontSize")), QStringLiteral("11"));
    notes.saveDefaults(QString(), QRect(), 0, 0); // no kind: nothing
    // One call for the bounds and colour and one for the font; the call without a kind has no
    // group to write to and adds none.
    EXPECT_EQ(saves, 2);
}

class StickyNotesTest : public BoardTest {
protected:
    // The two spellings matter later: CreatedBy shows the lower-case name, CompletedBy the
    // upper-case one.
    StickyUser user(int id, const QString &operId) { return StickyUser{id, operId, operId.toLower(), false}; }
};

TEST_P(StickyNotesTest, ANoteAssignedToAllIsReopenedByAnotherUser)
{
    const int anna = addUser(QStringLiteral("ANNA"));
    const int bert = addUser(QStringLiteral("BERT"));
    StickyNotes annas(db, user(anna, QStringLiteral("ANNA")), [] { return kNow; });
    // For a personal note the second argument is the id of the user it belongs to, which load then
    // matches.
    StickyNote note = annas.newNote(QStringLiteral("P"), anna);
    note.message = QStringLiteral("<p>Team meeting <b>Friday</b></p>");
    note.bounds = QRect(40, 50, 200, 180);
    note.color = 0x80FFFF;
    note.transparency = 175;
    annas.save(note);
    // save fills in the id on the caller's note, so the second save below updates this row instead
    // of adding another.
    ASSERT_GT(note.StickyId, 0);

    StickyNotes berts(db, user(bert, QStringLiteral("BERT")), [] { return kNow.addSecs(300); });
    EXPECT_TRUE(berts.load(QStringLiteral("P"), bert).empty()) << "anna's own note stays hers";

    note.LinkId = 0; // "Assign Note To All"
    annas.save(note);
    const auto seen = berts.load(QStringLiteral("P"), bert);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].StickyId, note.StickyId);
    EXPECT_EQ(seen[0].message, note.message);
    EXPECT_EQ(seen[0].bounds, QRect(40, 50, 200, 180));
    EXPECT_EQ(seen[0].CreatedBy, QStringLiteral("anna"));
    EXPECT_EQ(seen[0].CreatedById, anna);
    // Bert's clock runs 300 seconds ahead, so this would show a creation time taken at loading.
    EXPECT_EQ(seen[0].CreatedOn, kNow);
    EXPECT_EQ(seen[0].transparency, 175);
    EXPECT_TRUE(berts.load(QStringLiteral("I"), bert).empty()) << "only its own kind";

    // Bert edits it; anna reads his text.
    StickyNote his = seen[0];
    his.message = QStringLiteral("moved to Monday");
    berts.save(his);
    const auto back = annas.load(QStringLiteral("P"), anna);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].message, QStringLiteral("moved to Monday"));
    // Three saves by two users have left a single row.
    EXPECT_EQ(count(QStringLiteral("select count(*) from stickynotes")), 1);
    // This column holds a fixed word and not the id of the user or inquiry the note belongs to.
    EXPECT_EQ(scalar(QStringLiteral("select link from stickynotes")).toString(), QStringLiteral("link"));
}

TEST_P(StickyNotesTest, InquiryNotesTodoAndMinimisedBounds)
{
    const int anna = addUser(QStringLiteral("ANNA"));
    QDateTime now = kNow;
    StickyNotes notes(db, user(anna, QStringLiteral("ANNA")), [&] { return now; });
    StickyNote note = notes.newNote(QStringLiteral("I"), 4711);
    note.bounds = QRect(300, 200, 186, 230);
    note.ToDo = true;
    notes.minimize(note, note.bounds, QRect(0, 0, 1024, 768));
    // The minimised note sits in the lower left corner of the given area, its top at 768 - 45 =
    // 723. The full bounds are remembered separately, and those are what save writes.
    EXPECT_EQ(note.bounds, QRect(0, 768 - 45, 110, 45));
    notes.save(note);
    // An open to-do is stored with two blanks and the year 1900 in place of a name and a date.
    EXPECT_EQ(scalar(QStringLiteral("select CompletedBy from stickynotes")).toString(), QStringLiteral("  "));
    EXPECT_EQ(scalar(QStringLiteral("select CompletedOn from stickynotes")).toDateTime(), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));

    auto loaded = notes.load(QStringLiteral("I"), 4711);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].bounds, QRect(300, 200, 186, 230)) << "a note stored while minimised comes back at full size";
    EXPECT_TRUE(loaded[0].ToDo);
    EXPECT_TRUE(notes.load(QStringLiteral("I"), 4712).empty());

    // Minimise and restore three times: the same bounds.
    for (int i = 0; i < 3; ++i) {
        // The second call passes bounds that are already the minimised ones. It must not take them
        // for the full size, or restore would return 110 x 45.
        notes.minimize(note, note.bounds, QRect(0, 0, 1024, 768));
        notes.minimize(note, note.bounds, QRect(0, 0, 1024, 768));
        EXPECT_EQ(notes.restore(note), QRect(300, 200, 186, 230));
    }

    now = kNow.addSecs(90);
    const QString caption = notes.setCompleted(note, true);
    EXPECT_TRUE(caption.startsWith(QStringLiteral("ANNA: ")));
    notes.save(note);
    EXPECT_EQ(scalar(QStringLiteral("select CompletedBy from stickynotes")).toString(), QStringLiteral("ANNA"));
    EXPECT_EQ(scalar(QStringLiteral("select CompletedOn from stickynotes")).toDateTime(), now);
    EXPECT_EQ(notes.setCompleted(note, false), stickytexts::checkToComplete());
    notes.save(note);
    // QString() compares equal to an empty text and to a null column read as text, so either
    // passes; the two blanks of the first save do not.
    EXPECT_EQ(scalar(QStringLiteral("select CompletedBy from stickynotes")).toString(), QString());

    // remove marks the caller's note as deleted, and the save that follows relies on this to do
    // nothing.
    notes.remove(note);
    EXPECT_EQ(count(QStringLiteral("select count(*) from stickynotes")), 0);
    notes.save(note); // deleted: never stored again
    EXPECT_EQ(count(QStringLiteral("select count(*) from stickynotes")), 0);
}

KV_DB_INSTANTIATE(StickyNotesTest);

} // namespace
} // namespace kvtest
