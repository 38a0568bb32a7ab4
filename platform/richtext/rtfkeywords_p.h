#pragma once

#include <string_view>

namespace kv::richtext {

// The control words the reader acts on; every other word is ignored.
enum class Kw {
    Unknown,
    // header and tables of the document
    Rtf, Ansi, Mac, Pc, Pca, AnsiCpg, Deff, FontTbl, ColorTbl, StyleSheet, Info, Uc, U,
    F, FCharset, Cpg, Red, Green, Blue, S, Cs, Ds, Ts,
    // destinations that are skipped or handled specially
    Pict, PngBlip, JpegBlip, OtherBlip, PicW, PicH, PicWGoal, PicHGoal, PicScaleX, PicScaleY,
    ShpPict, NonShpPict, Field, FldInst, FldRslt, ListTable, List, ListId, ListLevel, LevelNfc,
    LevelStartAt, LevelText, ListOverrideTable, ListOverride, Ls, Ilvl, ListText, PnText, Pn,
    PnLvlBlt, PnLvlBody, PnLvlCont, PnLvl, PnDec, PnLcltr, PnUcltr, PnLcrm, PnUcrm, PnStart,
    SkipDestination,
    // characters
    Plain, Fs, B, I, V, Caps, Scaps, Upr, Ud, Ul, UlD, UlDb, UlW, UlWave, UlDash, UlNone, Strike, StrikeD, Super, Sub,
    NoSuperSub, Cf, Highlight, Cb,
    // paragraphs
    Pard, Par, Sect, Line, Tab, Ql, Qc, Qr, Qj, Li, Ri, Fi, Sb, Sa, Sl, SlMult, Tx, Tqr, Tqc, Tqdec, InTbl,
    Cell, Row, Trowd, Cellx, ClCbPat, NestCell, NestRow, Page,
    // special characters
    EmDash, EnDash, Bullet, LQuote, RQuote, LDblQuote, RDblQuote, EmSpace, EnSpace, QmSpace,
    Zwj, Zwnj, LtrMark, RtlMark,
};

Kw lookupKeyword(std::string_view word);

} // namespace kv::richtext
