// The RMA number mask: each tag, widths, and the masks that once looked odd.

#include <rules/rmamask.h>

#include <gtest/gtest.h>

using kv::inquiry::BuildRmaNumber;

TEST(RmaMask, Cases)
{
    // A one-digit day and month make padding visible: DAY2 gives "07" but DAY gives "7", and YER2
    // keeps the "25" of 2025.
    const QDate march7(2025, 3, 7);
    // The rows show which end a width keeps. Text is cut from the right, so CON3 turns "Smith"
    // into "SMI"; numbers keep their end, so RID2 turns "12345" into "45" and INQ4 turns "1-0012"
    // into "0012". Short record numbers are filled with zeros, but short text is not padded.
    struct Case {
        const char *name;
        const char *mask;
        const char *contact;
        const char *company;
        const char *inqNo;
        const char *product;
        const char *recordId;
        const char *expected;
    } cases[] = {
        {"date and record number", "RMA-<YER2><MTH2><DAY2>-<RID5>", "", "", "", "", "42", "RMA-250307-00042"},
        {"contact and inquiry", "<CON3>/<INQ4>", "Smith", "", "1-0012", "", "", "SMI/0012"},
        {"company without width", "<COM>", "", "Acme Ltd", "", "", "", "ACME LTD"},
        {"long number keeps its last digits", "<RID2>", "", "", "", "", "12345", "45"},
        {"lower-case tag stays", "<rid5>-<RID3>", "", "", "", "", "7", "<rid5>-007"},
        {"no tags", "FIXED-TEXT", "", "", "", "", "9", "FIXED-TEXT"},
        {"missing '>' with digits that are no number", "X<RIDabc", "", "", "", "", "77", "X77"},
        {"missing '>' with digits", "X<RID4", "", "", "", "", "77", "X0077"},
        {"tag twice: only the first", "<RID3>-<RID3>", "", "", "", "", "5", "005-<RID3>"},
        {"negative width puts nothing", "A<RID-1>B", "", "", "", "", "5", "AB"},
        {"zero width takes the whole value", "<PRD0>", "", "", "", "wid-get", "", "WID-GET"},
        {"text shorter than the width", "<CON10>|", "Li", "", "", "", "", "LI|"},
        {"only a to z are upper-cased", "<CON>", "müller-ß", "", "", "", "", "MüLLER-ß"},
        {"day and month without leading zero", "<DAY>.<MTH>.<YER>", "", "", "", "", "", "7.3.2025"},
        {"all tags", "<CON2><COM2><INQ2><PRD2><RID2><DAY1><MTH1><YER4>", "ab", "cd", "1-0034", "ef", "56", "ABCD34EF56732025"},
    };
    // A failed row prints its name and the loop goes on, so one run reports all failing masks.
    // Contact, mask and expected text are read as UTF-8 for the row with umlauts; the other
    // columns are read as Latin-1 and should stay plain ASCII.
    for (const Case &c : cases)
        EXPECT_EQ(BuildRmaNumber(QString::fromUtf8(c.contact), QLatin1String(c.company), QLatin1String(c.inqNo),
                                 QLatin1String(c.product), QLatin1String(c.recordId), QString::fromUtf8(c.mask), march7),
                  QString::fromUtf8(c.expected))
            << c.name;
}
