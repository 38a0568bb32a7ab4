// Address lists and the sender of a composed message, as tables of cases.
#include <compose/addresslist.h>
#include <compose/returnaddress.h>

#include <gtest/gtest.h>

using namespace kv::mail;

// Each comma outside quotes becomes one semicolon and nothing is removed, so ",," turns into ";;"
// and blanks stay. A quote that is never closed protects everything up to the end of the text.
TEST(ComposeAddressing, CommasOutsideQuotesSeparateAddresses)
{
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"a@x.org, b@x.org", "a@x.org; b@x.org"},
        {"\"Baker, Tom\" <tom@x.org>, ann@x.org", "\"Baker, Tom\" <tom@x.org>; ann@x.org"},
        {"a@x.org; b@x.org", "a@x.org; b@x.org"},
        {"", ""},
        {",,", ";;"},
        {"\"unclosed, quote", "\"unclosed, quote"},
        {"\"a,b\",\"c,d\"", "\"a,b\";\"c,d\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FixupEmailCommas(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The value is all that follows the first equals sign, in upper case, so "a=b" gives "A=B". When
// the item is repeated the last one counts; a missing or empty one means GLOBAL.
TEST(ComposeAddressing, ReturnAddressModeComesFromTheLastItemNamingIt)
{
    struct Case {
        const char *data;
        const char *mode;
    } cases[] = {
        {"", "GLOBAL"},
        {"Other=1", "GLOBAL"},
        {"ReturnAddress=user", "USER"},
        {"ReturnAddress=Dept\r\nOther=x", "DEPT"},
        {"ReturnAddress=User\r\nReturnAddress=Global", "GLOBAL"},
        {"Signature=1\r\nReturnAddress=", "GLOBAL"},
        {"ReturnAddress=a=b", "A=B"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(returnAddressMode(QString::fromUtf8(c.data)), QString::fromUtf8(c.mode)) << c.data;
}

TEST(ComposeAddressing, TheModeChoosesTheSenderAddress)
{
    struct Case {
        const char *name;
        QString mode;
        bool multiple;
        const char *from;
    } cases[] = {
        {"global", QStringLiteral("GLOBAL"), false, "Help Desk<desk@x.org>"},
        {"global, several accounts", QStringLiteral("GLOBAL"), true, "Help Desk<sales@x.org>"},
        {"user", QStringLiteral("USER"), true, "Help Desk<tom@x.org>"},
        {"department", QStringLiteral("DEPT"), false, "Help Desk<dept@x.org>"},
        {"unknown mode", QStringLiteral("OTHER"), false, "Help Desk<desk@x.org>"},
    };
    // All four addresses are filled and differ in every row, so the result shows which one was
    // picked. Several accounts matter only in GLOBAL mode, where the chosen account replaces the
    // managed address; an unknown mode uses the managed address.
    for (const Case &c : cases) {
        SenderChoice s;
        s.mode = c.mode;
        s.multipleSmtp = c.multiple;
        s.managedAddress = QStringLiteral("desk@x.org");
        s.sendAs = QStringLiteral("sales@x.org");
        s.userEmail = QStringLiteral("tom@x.org");
        s.deptEmail = QStringLiteral("dept@x.org");
        s.emailIdentity = QStringLiteral("Help Desk");
        EXPECT_EQ(composedFrom(s), QString::fromUtf8(c.from)) << c.name;
    }
    SenderChoice empty;
    empty.mode = QStringLiteral("GLOBAL");
    // With nothing set the result is still "<>", so a caller cannot detect a missing sender by
    // testing for an empty string.
    EXPECT_EQ(composedFrom(empty), QStringLiteral("<>"));
    EXPECT_EQ(settingItem(QStringLiteral("ManagedEmailAddress=desk@x.org\r\nSENDMETHOD=POSTOFFICE"), QStringLiteral("ManagedEmailAddress")),
              QStringLiteral("desk@x.org"));
}
