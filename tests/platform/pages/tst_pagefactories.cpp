// Pages made by class name, with the case rule each host chooses.

#include <pages/pagefactories.h>

#include <gtest/gtest.h>

#include <memory>

using kv::pages::PageFactories;

// contains(), create() and canonicalName() must agree on each name. An unknown name gives a null
// pointer and an empty string, while "tloginframe" without regard to case gives the registered
// spelling "TLoginFrame".
TEST(PageFactories, NamesFollowTheChosenCaseRule)
{
    struct Case {
        const char *name;
        Qt::CaseSensitivity sensitivity;
        const char *asked;
        bool found;
    };
    const Case cases[] = {
        {"exact name, case-insensitive", Qt::CaseInsensitive, "TLoginFrame", true},
        {"other case, case-insensitive", Qt::CaseInsensitive, "tloginframe", true},
        {"exact name, case-sensitive", Qt::CaseSensitive, "TLoginFrame", true},
        {"other case, case-sensitive", Qt::CaseSensitive, "tloginframe", false},
        {"unknown name", Qt::CaseInsensitive, "TNoSuchFrame", false},
    };
    for (const Case &c : cases) {
        // The first template argument is what a factory returns, the others are what create()
        // hands on to it. The 7 passed below comes back as the text "7".
        PageFactories<std::unique_ptr<QString>, int> pages(c.sensitivity);
        pages.add(QStringLiteral("TLoginFrame"), [](int n) { return std::make_unique<QString>(QString::number(n)); });
        const QString asked = QString::fromLatin1(c.asked);
        EXPECT_EQ(pages.contains(asked), c.found) << c.name;
        auto made = pages.create(asked, 7);
        EXPECT_EQ(made != nullptr, c.found) << c.name;
        if (made)
            EXPECT_EQ(*made, QStringLiteral("7")) << c.name;
        EXPECT_EQ(pages.canonicalName(asked), c.found ? QStringLiteral("TLoginFrame") : QString()) << c.name;
    }
}

// Without a stated rule, case is ignored: "TA" finds "Ta". The list is sorted the same way, so
// "Ta" comes before "TB" although it was added later; by character code "TB" would lead. An
// unknown name yields 0, the empty value of int.
TEST(PageFactories, ClassNamesKeepTheirSpelling)
{
    PageFactories<int> pages;
    pages.add(QStringLiteral("TB"), [] { return 2; });
    pages.add(QStringLiteral("Ta"), [] { return 1; });
    EXPECT_EQ(pages.classNames(), (QStringList{QStringLiteral("Ta"), QStringLiteral("TB")}));
    EXPECT_EQ(pages.create(QStringLiteral("TA")), 1);
    EXPECT_EQ(pages.create(QStringLiteral("TC")), 0);
}
