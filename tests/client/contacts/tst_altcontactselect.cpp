// The linked-record selection: the headless selection over the test link
// module (a contact manager with company records), the window driven with
// QTest on the offscreen platform (its gallery picture is taken by tests/gallery).

#include <testlinkcontrol.h>

#include <contacts/altcontactselection.h>
#include <contactswidgets/altcontactselectdlg.h>
#include <contract/linkmodules.h>

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kv::cmlinks;
using kv::client::AltContactFieldRole;
using kv::client::AltContactSelection;
using kv::client::TAltContactSelectDlg;

namespace kvtest {

namespace {

// Every caller gets its own link, loaded from the test module, configured and logged in. A failed
// step is reported by a non-fatal EXPECT and the function still returns; if the library can't be
// loaded, the result is an empty LinkRef, which is why the two calls below stand behind the null
// check.
LinkRef loggedInTestLink()
{
    auto created = LinkObjectFactory::createFromLibrary(QStringLiteral(KVTEST_TESTLINK), testLinkClassId());
    EXPECT_TRUE(created.ok()) << created.error().toStdString();
    LinkRef link = created.valueOr(LinkRef());
    if (link) {
        // valueOr(false) folds an error and a plain false answer into the same failed expectation.
        EXPECT_TRUE(queryInterface<IOrvModuleConfiguration>(link)->SetModuleConfiguration(QString()).valueOr(false));
        EXPECT_TRUE(queryInterface<IOrvContactManager>(link)->Login(QStringLiteral("MASTER"), QStringLiteral("secret")).valueOr(false));
    }
    return link;
}

// A link with the contact level only.
class OneLevel final : public LinkObject<IOrvModuleInfo> {
public:
    kv::Result<QString> Get_ModuleVersion() override { return QString(); }
    kv::Result<QString> Get_ModuleName() override { return QStringLiteral("One"); }
    kv::Result<QString> Get_ModuleUpdateUrl() override { return QString(); }
    kv::Result<QString> Get_ModuleDescription() override { return QString(); }
};

// Two result fields and a linked list whose last group is cut off.
class CutOffList final : public LinkObject<IOrvAlternateContacts> {
public:
    kv::Result<bool> IsAlternateMapping(const QString &) override { return false; }
    kv::Result<StringsRef> GetAltResultFields() override
    {
        // Two fields make a group of three strings in the linked list: the record's id, then one
        // value per field.
        return makeStrings({QStringLiteral("Acc.Name=C,40,Account"), QStringLiteral("Acc.Town=C,40,Town")});
    }
    kv::Result<StringsRef> GetLinkedAltList(const QString &) override
    {
        // Five strings at three per group give one whole record, A-1 with First and Here. A-2 has
        // a single value and stays incomplete.
        return makeStrings({QStringLiteral("A-1"), QStringLiteral("First"), QStringLiteral("Here"), QStringLiteral("A-2"),
                            QStringLiteral("Cut")});
    }
};

QApplication &app()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
    // static rather than locals of the first call.
    static int argc = 1;
    static char name[] = "tst_client_contacts";
    static char *argv[] = {name, nullptr};
    // An application that already exists is reused, because Qt allows one per process. The
    // instance is never deleted, so it outlasts each test's widgets.
    static QApplication *instance = qApp ? static_cast<QApplication *>(qApp) : new QApplication(argc, argv);
    return *instance;
}

} // namespace

TEST(AltContactSelection, ResultFieldsAndRecords)
{
    AltContactSelection s;
    ASSERT_TRUE(s.SetContactManager(loggedInTestLink()).ok());
    // This is an ASSERT because the loop below indexes three fields with at().
    ASSERT_EQ(s.resultFields().size(), 3);
    // Positions count from 1, while value() further down counts from 0: value(2) reads the field
    // at position 3, the city.
    const std::tuple<int, const char *, const char *, bool> expected[] = {
        {1, "Company.Name", "Company", false}, {2, "Company.Phone", "Phone", true}, {3, "Company.City", "City", false}};
    for (int i = 0; i < 3; ++i) {
        const auto &[position, id, caption, live] = expected[i];
        EXPECT_EQ(s.resultFields().at(i).position, position);
        EXPECT_EQ(s.resultFields().at(i).fieldId, QLatin1String(id));
        EXPECT_EQ(s.resultFields().at(i).caption, QLatin1String(caption));
        EXPECT_EQ(s.resultFields().at(i).live, live);
    }
    ASSERT_TRUE(s.load(QStringLiteral("C-100")).valueOr(false));
    EXPECT_EQ(s.recordCaptions(), (QStringList{QStringLiteral("Acme Ltd"), QStringLiteral("Brill & Co")}));
    // A successful load selects the first record by itself; no select() call comes before this.
    EXPECT_EQ(s.selectedIndex(), 0);
    EXPECT_EQ(s.SelectedId(), QStringLiteral("CO-1"));
    s.select(1);
    EXPECT_EQ(s.SelectedId(), QStringLiteral("CO-2"));
    // value() follows the current selection, so after select(1) the same index gives CO-2's data.
    EXPECT_EQ(s.value(0), QStringLiteral("Brill & Co"));
    EXPECT_EQ(s.value(2), QStringLiteral("York"));
}

TEST(AltContactSelection, SecondFieldIsReadLiveFromTheContactManager)
{
    LinkRef link = loggedInTestLink();
    AltContactSelection s;
    ASSERT_TRUE(s.SetContactManager(link).ok());
    ASSERT_TRUE(s.load(QStringLiteral("C-100")).valueOr(false));
    // The result list carries "(list)" for the phone; the grid shows the record's own value.
    queryInterface<ITestLinkControl>(link)->companies()[QStringLiteral("CO-1")][QStringLiteral("Phone")] = QStringLiteral("0113 496 0000");
    // The phone was changed after load(), so a value kept from loading would fail here. The field
    // is fetched when value() is called.
    EXPECT_EQ(s.value(1), QStringLiteral("0113 496 0000"));
    // The entry joins record id and field id, and shows that the value came through a load of that
    // very record.
    EXPECT_TRUE(queryInterface<ITestLinkControl>(link)->loads().contains(QStringLiteral("CO-1|Company.Phone")));
}

TEST(AltContactSelection, NoLinkedRecordOrNoAlternateLevel)
{
    AltContactSelection s;
    ASSERT_TRUE(s.SetContactManager(loggedInTestLink()).ok());
    // A contact without linked records is still a successful load that answers true. The emptiness
    // shows in a count of 0, index -1 and empty strings, not in an error.
    ASSERT_TRUE(s.load(QStringLiteral("C-200")).valueOr(false));
    EXPECT_EQ(s.recordCount(), 0);
    EXPECT_EQ(s.selectedIndex(), -1);
    EXPECT_EQ(s.SelectedId(), QString());
    EXPECT_EQ(s.value(0), QString());

    AltContactSelection one;
    ASSERT_TRUE(one.SetContactManager(std::make_shared<OneLevel>()).ok());
    EXPECT_TRUE(one.resultFields().isEmpty());
    // valueOr(true) would turn an error into a failure here, so this passes only when load()
    // succeeds and answers false: a link without the alternate level is accepted but has nothing
    // to list.
    EXPECT_FALSE(one.load(QStringLiteral("C-100")).valueOr(true));
}

TEST(AltContactSelection, OnlyWholeGroupsAreRecords)
{
    AltContactSelection s;
    ASSERT_TRUE(s.SetContactManager(std::make_shared<CutOffList>()).ok());
    // The stub ignores the id it is given, so the text passed here has no effect.
    ASSERT_TRUE(s.load(QStringLiteral("any")).valueOr(false));
    EXPECT_EQ(s.recordCaptions(), QStringList{QStringLiteral("First")});
    EXPECT_EQ(s.value(0), QStringLiteral("First"));
    EXPECT_EQ(s.value(1), QString()) << "the live field needs a contact manager the link does not offer";
    // Index 1 is past the single whole record. The selection must then give an empty id, neither
    // keeping A-1 nor reaching the cut-off A-2.
    s.select(1);
    EXPECT_EQ(s.SelectedId(), QString());
}

TEST(TAltContactSelectDlg, ClickingALineShowsItsFieldsAndOkReturnsItsId)
{
    // The application has to exist before the first widget is constructed.
    app();
    TAltContactSelectDlg dlg;
    dlg.SetContactManager(loggedInTestLink());
    // Execute() blocks until the dialog closes, so the steps are queued first and run inside its
    // event loop. They must end in accept(), or Execute() would not return.
    QTimer::singleShot(0, &dlg, [&] {
        const QAbstractItemModel *companies = dlg.companyList()->model();
        const QAbstractItemModel *fields = dlg.fieldGrid()->model();
        EXPECT_EQ(companies->rowCount(), 2);
        // Column 0 holds captions and column 1 values. Before any click the grid already shows the
        // first record, whose third field is Leeds.
        EXPECT_EQ(fields->index(2, 1).data().toString(), QStringLiteral("Leeds"));
        const QModelIndex second = companies->index(1, 0);
        // visualRect() is in viewport coordinates, so the click is sent to the viewport and not to
        // the list view itself.
        QTest::mouseClick(dlg.companyList()->viewport(), Qt::LeftButton, {}, dlg.companyList()->visualRect(second).center());
        EXPECT_EQ(fields->index(0, 0).data().toString(), QStringLiteral("Company"));
        EXPECT_EQ(fields->index(0, 1).data().toString(), QStringLiteral("Brill & Co"));
        EXPECT_EQ(fields->index(2, 1).data().toString(), QStringLiteral("York"));
        EXPECT_FALSE(fields->index(0, 0).data(int(AltContactFieldRole::FieldId)).toString().isEmpty());
        dlg.accept();
    });
    EXPECT_TRUE(dlg.Execute(QStringLiteral("C-100")));
    // The chosen id stays readable after the window has closed.
    EXPECT_EQ(dlg.SelectedId(), QStringLiteral("CO-2"));
}

TEST(TAltContactSelectDlg, CancelAndLinksWithoutTheAlternateLevel)
{
    app();
    TAltContactSelectDlg dlg;
    dlg.SetContactManager(std::make_shared<OneLevel>());
    // No timer is queued here, so a dialog that did open would leave the test waiting.
    EXPECT_FALSE(dlg.Execute(QStringLiteral("C-100"))) << "returns at once, nothing shown";
    // The same dialog takes a second link, and the earlier refusal does not carry over.
    dlg.SetContactManager(loggedInTestLink());
    QTimer::singleShot(0, &dlg, [&] { dlg.reject(); });
    EXPECT_FALSE(dlg.Execute(QStringLiteral("C-100")));
}

} // namespace kvtest
