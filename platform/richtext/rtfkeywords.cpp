/*
 * Translates the name of an RTF control word into the Kw value that the reader acts on, through
 * one constant hash table. Words that need the same treatment share a value: picture formats other
 * than PNG and JPEG become OtherBlip, levelnfc and levelnfcn both become LevelNfc, and a long
 * group of destinations becomes SkipDestination. Adding a spelling for existing behaviour
 * therefore takes just a table row, while new behaviour needs a new enum value as well.
 */
#include "rtfkeywords_p.h"

#include <unordered_map>

namespace kv::richtext {

// Expects the bare name, without the backslash or the number after it: for \fs24 the key is "fs",
// and the 24 has to be handled by the caller. The match is exact and depends on case, as the
// capital P in "mmathPr" shows. Prefixes do not match either, so "pnlvl" and "pnlvlblt" are
// separate entries. An empty name is not in the table and gives Unknown.
Kw lookupKeyword(std::string_view word)
{
    // Built on the first call, while other threads calling at that moment wait; afterwards it is
    // only read, so lookups need no lock. The keys are views into string literals, which last as
    // long as the program. A key made from a temporary string would be left pointing at freed
    // memory. If a word is listed twice, one entry is silently ignored, so search the table before
    // adding a row.
    static const std::unordered_map<std::string_view, Kw> table = {
        {"rtf", Kw::Rtf}, {"ansi", Kw::Ansi}, {"mac", Kw::Mac}, {"pc", Kw::Pc}, {"pca", Kw::Pca},
        {"ansicpg", Kw::AnsiCpg}, {"deff", Kw::Deff}, {"fonttbl", Kw::FontTbl},
        {"colortbl", Kw::ColorTbl}, {"stylesheet", Kw::StyleSheet}, {"info", Kw::Info},
        {"uc", Kw::Uc}, {"u", Kw::U}, {"f", Kw::F}, {"fcharset", Kw::FCharset}, {"cpg", Kw::Cpg},
        {"red", Kw::Red}, {"green", Kw::Green}, {"blue", Kw::Blue}, {"s", Kw::S}, {"cs", Kw::Cs},
        {"ds", Kw::Ds}, {"ts", Kw::Ts},
        {"pict", Kw::Pict}, {"pngblip", Kw::PngBlip}, {"jpegblip", Kw::JpegBlip},
        {"wmetafile", Kw::OtherBlip}, {"emfblip", Kw::OtherBlip}, {"macpict", Kw::OtherBlip},
        {"dibitmap", Kw::OtherBlip}, {"wbitmap", Kw::OtherBlip}, {"pmmetafile", Kw::OtherBlip},
        {"picw", Kw::PicW}, {"pich", Kw::PicH}, {"picwgoal", Kw::PicWGoal},
        {"pichgoal", Kw::PicHGoal}, {"picscalex", Kw::PicScaleX}, {"picscaley", Kw::PicScaleY},
        {"shppict", Kw::ShpPict}, {"nonshppict", Kw::NonShpPict}, {"field", Kw::Field},
        {"fldinst", Kw::FldInst}, {"fldrslt", Kw::FldRslt}, {"listtable", Kw::ListTable},
        {"list", Kw::List}, {"listid", Kw::ListId}, {"listlevel", Kw::ListLevel},
        {"levelnfc", Kw::LevelNfc}, {"levelnfcn", Kw::LevelNfc}, {"levelstartat", Kw::LevelStartAt},
        {"leveltext", Kw::LevelText}, {"listoverridetable", Kw::ListOverrideTable},
        {"listoverride", Kw::ListOverride}, {"ls", Kw::Ls}, {"ilvl", Kw::Ilvl},
        {"listtext", Kw::ListText}, {"pntext", Kw::PnText}, {"pn", Kw::Pn},
        {"pnlvlblt", Kw::PnLvlBlt}, {"pnlvlbody", Kw::PnLvlBody}, {"pnlvlcont", Kw::PnLvlCont},
        {"pnlvl", Kw::PnLvl}, {"pndec", Kw::PnDec}, {"pnlcltr", Kw::PnLcltr},
        {"pnucltr", Kw::PnUcltr}, {"pnlcrm", Kw::PnLcrm}, {"pnucrm", Kw::PnUcrm},
        {"pnstart", Kw::PnStart},
        // destinations whose text must not reach the document
        {"header", Kw::SkipDestination}, {"footer", Kw::SkipDestination},
        {"headerl", Kw::SkipDestination}, {"headerr", Kw::SkipDestination},
        {"headerf", Kw::SkipDestination}, {"footerl", Kw::SkipDestination},
        {"footerr", Kw::SkipDestination}, {"footerf", Kw::SkipDestination},
        {"footnote", Kw::SkipDestination}, {"annotation", Kw::SkipDestination},
        {"xe", Kw::SkipDestination}, {"tc", Kw::SkipDestination}, {"txe", Kw::SkipDestination},
        {"rxe", Kw::SkipDestination}, {"object", Kw::SkipDestination},
        {"filetbl", Kw::SkipDestination}, {"revtbl", Kw::SkipDestination},
        {"template", Kw::SkipDestination}, {"pntxta", Kw::SkipDestination},
        {"pntxtb", Kw::SkipDestination}, {"listname", Kw::SkipDestination},
        {"levelnumbers", Kw::SkipDestination}, {"listpicture", Kw::SkipDestination},
        {"comment", Kw::SkipDestination}, {"bkmkstart", Kw::SkipDestination},
        {"bkmkend", Kw::SkipDestination}, {"falt", Kw::SkipDestination},
        {"panose", Kw::SkipDestination}, {"themedata", Kw::SkipDestination},
        {"colorschememapping", Kw::SkipDestination}, {"latentstyles", Kw::SkipDestination},
        {"datastore", Kw::SkipDestination}, {"xmlnstbl", Kw::SkipDestination},
        {"rsidtbl", Kw::SkipDestination}, {"generator", Kw::SkipDestination},
        {"mmathPr", Kw::SkipDestination}, {"pgdsctbl", Kw::SkipDestination},
        {"fldtype", Kw::SkipDestination}, {"shpinst", Kw::SkipDestination},
        {"sp", Kw::SkipDestination}, {"objdata", Kw::SkipDestination},
        // characters
        {"plain", Kw::Plain}, {"fs", Kw::Fs}, {"b", Kw::B}, {"i", Kw::I}, {"v", Kw::V},
        {"caps", Kw::Caps}, {"scaps", Kw::Scaps}, {"upr", Kw::Upr}, {"ud", Kw::Ud}, {"ul", Kw::Ul},
        {"uld", Kw::UlD}, {"uldb", Kw::UlDb}, {"ulw", Kw::UlW}, {"ulwave", Kw::UlWave},
        {"uldash", Kw::UlDash}, {"ulnone", Kw::UlNone}, {"strike", Kw::Strike},
        {"striked", Kw::StrikeD}, {"super", Kw::Super}, {"sub", Kw::Sub},
        {"nosupersub", Kw::NoSuperSub}, {"cf", Kw::Cf}, {"highlight", Kw::Highlight},
        {"cb", Kw::Cb}, {"chcbpat", Kw::Cb},
        // paragraphs
        {"pard", Kw::Pard}, {"par", Kw::Par}, {"sect", Kw::Sect}, {"line", Kw::Line},
        {"tab", Kw::Tab}, {"ql", Kw::Ql}, {"qc", Kw::Qc}, {"qr", Kw::Qr}, {"qj", Kw::Qj},
        {"li", Kw::Li}, {"ri", Kw::Ri}, {"fi", Kw::Fi}, {"sb", Kw::Sb}, {"sa", Kw::Sa},
        {"sl", Kw::Sl}, {"slmult", Kw::SlMult},
        {"tx", Kw::Tx}, {"tqr", Kw::Tqr}, {"tqc", Kw::Tqc}, {"tqdec", Kw::Tqdec},
        {"intbl", Kw::InTbl}, {"cell", Kw::Cell}, {"row", Kw::Row}, {"trowd", Kw::Trowd},
        {"cellx", Kw::Cellx}, {"clcbpat", Kw::ClCbPat}, {"nestcell", Kw::NestCell}, {"nestrow", Kw::NestRow},
        {"page", Kw::Page},
        {"emdash", Kw::EmDash}, {"endash", Kw::EnDash}, {"bullet", Kw::Bullet},
        {"lquote", Kw::LQuote}, {"rquote", Kw::RQuote}, {"ldblquote", Kw::LDblQuote},
        {"rdblquote", Kw::RDblQuote}, {"emspace", Kw::EmSpace}, {"enspace", Kw::EnSpace},
        {"qmspace", Kw::QmSpace}, {"zwj", Kw::Zwj}, {"zwnj", Kw::Zwnj},
        {"ltrmark", Kw::LtrMark}, {"rtlmark", Kw::RtlMark},
    };
    // Looks up without inserting, so unknown words from a document do not make the table grow.
    // Unknown is an ordinary result here, not an error: RTF readers are expected to pass over
    // words they do not know.
    const auto it = table.find(word);
    return it == table.end() ? Kw::Unknown : it->second;
}

} // namespace kv::richtext
