/*
 * Turns field values into cell text, hints and pictures, one renderer class per kind of column.
 * RegisterStandardCellRenders enters them in the registry under the names that the view metadata
 * uses, and the model and the painting code find them there. The renderers share one context with
 * the formats, the locale, the clock and, optionally, a picture set of its own. Text methods clear
 * or overwrite their output, so an unset field gives an empty string, and paint methods draw
 * nothing for values they do not know.
 */
#include "viewcellrender.h"

#include "gridcelltext.h"
#include "viewcellimages.h"

#include <foundation/localesettings.h>

#include <QPainter>

#include <cmath>

namespace kv::grid {

namespace {
// Tests the stored type, not the content: the string "5" is no number, nor is a null of a numeric
// type.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return !v.isNull();
    default:
        return false;
    }
}

QDateTime dateTimeOf(const data::TPDField &f)
{
    return data::fromTDateTime(f.AsDateTime());
}

// The type is tested as well as null, so that a text or plain number in the column is not
// converted as if it were a date.
bool holdsDate(const data::TPDField &f)
{
    const int id = f.Value().typeId();
    return !f.IsNull() && (id == QMetaType::QDateTime || id == QMetaType::QDate);
}

std::shared_ptr<data::IMetaData> metaOf(const data::IInterfacePtr &row)
{
    return std::dynamic_pointer_cast<data::IMetaData>(row);
}

// The row's field by name, or null when the row lacks it.
const data::TPDField *rowField(data::IMetaData &meta, const char *name)
{
    const int i = meta.IndexOfField(QString::fromLatin1(name));
    return i < 0 ? nullptr : &meta.FieldByIndex(i);
}

// A row without the column, or with a null or non-numeric value in it, counts as not locked.
bool userLocked(data::IMetaData &meta)
{
    const data::TPDField *f = rowField(meta, "UserLocked");
    return f && isNumber(f->Value()) && f->AsFloat() > 0;
}
} // namespace

TCellRenderContext::TCellRenderContext() : format(CurrentFormatSettings())
{
}

// A null context is replaced by a default one, so ctx() and images() can use m_context without a
// check.
TCellRenderBase::TCellRenderBase(TCellRenderContextPtr context)
    : m_context(context ? std::move(context) : std::make_shared<TCellRenderContext>())
{
}

const TdmViewCellImages &TCellRenderBase::images() const
{
    return m_context->images ? *m_context->images : dmViewCellImages();
}

// Centres a 16 pixel picture horizontally and keeps it at the top edge. A cell 40 wide starting at
// x = 10 gives 10 + 12 = 22; a cell of 16 or less gives its left edge, so the picture does not
// start outside it.
QPoint TCellRenderBase::centred(const QRect &cell)
{
    const int x = cell.width() > 16 ? cell.left() + (cell.width() - 16) / 2 : cell.left();
    return QPoint(x, cell.top());
}

void TStringRender::GetText(const data::TPDField &field, const data::IInterfacePtr &, QString &text) const
{
    // The text every grid shows for the value: dates, yes/no and decimals in the user's formats.
    text = isSet(field) ? displayText(field.Value(), ctx().format) : QString();
}

void TDateRender::GetText(const data::TPDField &field, const data::IInterfacePtr &, QString &text) const
{
    text = isSet(field) ? ctx().format.formatDateTime(ctx().format.shortDateFormat, dateTimeOf(field)) : QString();
}

void TDateTimeRender::GetText(const data::TPDField &field, const data::IInterfacePtr &, QString &text) const
{
    text.clear();
    if (!isSet(field))
        return;
    const QDateTime dt = dateTimeOf(field);
    text = ctx().format.formatDateTime(ctx().format.shortDateFormat, dt);
    // Exactly midnight is taken as a date without a time, and the time part is left out.
    if (dt.time() != QTime(0, 0))
        text += QLatin1Char(' ') + ctx().format.formatDateTime(ctx().format.longTimeFormat, dt);
}

void TDateDetailsRender::GetText(const data::TPDField &field, const data::IInterfacePtr &, QString &text) const
{
    text.clear();
    // A date value of zero or below counts as no date, in the text as in the hint.
    if (!isSet(field) || field.AsDateTime() <= 0)
        return;
    const QDateTime dt = dateTimeOf(field);
    const FormatSettings &fs = ctx().format;
    text = fs.formatDateTime(fs.shortDateFormat, dt) + QStringLiteral(" - ") + fs.formatDateTime(fs.shortTimeFormat, dt);
}

void TDateDetailsRender::GetHint(const data::TPDField &field, const data::IInterfacePtr &, QString &text) const
{
    text.clear();
    if (!isSet(field) || field.AsDateTime() <= 0)
        return;
    const QDateTime dt = dateTimeOf(field);
    const FormatSettings &fs = ctx().format;
    // Three lines: long date, long time and the weekday in the context's locale. When the guard
    // above leaves the text empty, the model shows no tooltip.
    text = fs.formatDateTime(fs.longDateFormat, dt) + QStringLiteral("\r\n") + fs.formatDateTime(fs.longTimeFormat, dt)
        + QStringLiteral("\r\n") + ctx().locale.dayName(dt.date().dayOfWeek(), QLocale::LongFormat);
}

// For 40 days, 5 hours and 10 minutes (3474600 seconds), one month takes 2629800 and leaves
// 844800. That holds 9 days, then 18 hours, then 40 minutes, giving "OverDue: 1 Months 9 Days 18
// Hours 40 Minutes".
QString overdueText(const QDateTime &when, const QDateTime &now)
{
    // Whole units of what remains after each larger unit: months of 30.4375
    // days, then days, hours and minutes. Counting on the elapsed time keeps
    // the text right also where a scheduled day of month does not exist in
    // the current month.
    qint64 seconds = when.secsTo(now);
    // A time still ahead counts as zero, since negative units would make no sense; the result is
    // then the bare "OverDue:".
    if (seconds < 0)
        seconds = 0;
    // 64-bit arithmetic keeps long spans from overflowing; the product is the whole number
    // 2629800.
    const qint64 monthSecs = qint64(30.4375 * 86400);
    const qint64 months = seconds / monthSecs;
    seconds -= months * monthSecs;
    const qint64 days = seconds / 86400;
    seconds -= days * 86400;
    const qint64 hours = seconds / 3600;
    seconds -= hours * 3600;
    const qint64 minutes = seconds / 60;
    QString out = QStringLiteral("OverDue:");
    if (months > 0)
        out += QStringLiteral(" %1 Months").arg(months);
    if (days > 1)
        out += QStringLiteral(" %1 Days").arg(days);
    if (hours > 1)
        out += QStringLiteral(" %1 Hours").arg(hours);
    if (minutes > 0)
        out += QStringLiteral(" %1 Minutes").arg(minutes);
    return out;
}

// The first letter of the field, in either case, selects the text. S shows date and time while the
// moment is ahead and the elapsed time once it has passed, V and W show the date alone, and other
// letters leave the text empty.
void TInquiryWhen::GetText(const data::TPDField &field, const data::IInterfacePtr &row, QString &text) const
{
    text.clear();
    auto meta = metaOf(row);
    if (!isSet(field) || !meta)
        return;
    // The lock comes before the schedule: a locked row shows who holds it, even when it has no
    // usable date or state.
    if (userLocked(*meta)) {
        const data::TPDField *who = rowField(*meta, "UserLockedOperId");
        text = who ? who->AsString() : QString();
        return;
    }
    const data::TPDField *sched = rowField(*meta, "WhenSched");
    const QString state = field.AsString();
    if (!sched || !holdsDate(*sched) || state.isEmpty())
        return;
    const QChar c = state.at(0).toUpper();
    const QDateTime when = dateTimeOf(*sched);
    const QDateTime now = ctx().now();
    const FormatSettings &fs = ctx().format;
    if (c == QLatin1Char('S')) {
        if (when >= now)
            text = fs.formatDateTime(fs.shortDateFormat, when) + QLatin1Char(' ') + fs.formatDateTime(fs.shortTimeFormat, when);
        else
            text = overdueText(when, now);
    } else if (c == QLatin1Char('V') || c == QLatin1Char('W')) {
        text = fs.formatDateTime(fs.shortDateFormat, when);
    }
}

// Returns an index into the InquiryWhen list, or -1 for none. The letter comes from the row's
// "State" column, whereas GetText reads it from the cell's own field. State V has a text but no
// picture.
int TInquiryWhen::PictureOf(const data::TPDField &field, const data::IInterfacePtr &row) const
{
    auto meta = metaOf(row);
    if (!isSet(field) || !meta)
        return -1;
    // Same precedence as in GetText, so the locked picture goes with the operator's text.
    if (userLocked(*meta))
        return 4;
    const data::TPDField *state = rowField(*meta, "State");
    if (!state || state->AsString().isEmpty())
        return -1;
    const QChar c = state->AsString().at(0).toUpper();
    const data::TPDField *sched = rowField(*meta, "WhenSched");
    const bool overdue = sched && ctx().now() >= dateTimeOf(*sched);
    if (c == QLatin1Char('S'))
        return overdue ? 1 : 0;
    if (c == QLatin1Char('W'))
        return overdue ? 3 : 2;
    return -1;
}

void TInquiryWhen::Paint(const data::TPDField &field, const data::IInterfacePtr &row, QPainter &canvas,
                         const QRect &cellRect) const
{
    // Drawn at the left edge, not centred, because these pictures are 24 pixels wide and the text
    // goes beside them. An index of -1 is passed on, as Draw ignores it.
    images().Draw(canvas, TCellImageList::InquiryWhen, PictureOf(field, row), cellRect.topLeft());
}

void TInquirySysFlag::Paint(const data::TPDField &field, const data::IInterfacePtr &, QPainter &canvas,
                            const QRect &cellRect) const
{
    if (!isNumber(field.Value()))
        return;
    const int v = field.AsInteger();
    // The two bits are tested independently and drawn at the same place. With both set, as in
    // 0xA000, the picture for 0x8000 comes second and lies on top.
    if (v & 0x2000)
        images().Draw(canvas, TCellImageList::SysFlags, 1, centred(cellRect));
    if (v & 0x8000)
        images().Draw(canvas, TCellImageList::SysFlags, 0, centred(cellRect));
}

void TUserFlag::Paint(const data::TPDField &field, const data::IInterfacePtr &, QPainter &canvas,
                      const QRect &cellRect) const
{
    if (!isSet(field))
        return;
    const int v = field.AsInteger();
    // Zero is a real flag, the first in the list, so it is the null test above that keeps an empty
    // field blank.
    if (v >= 0 && v <= 6)
        images().Draw(canvas, TCellImageList::UserFlags, v, centred(cellRect));
}

void TBooleanCheckRender::Paint(const data::TPDField &field, const data::IInterfacePtr &, QPainter &canvas,
                                const QRect &cellRect) const
{
    // Takes whatever AsBoolean accepts, unlike TEMailAttachments, which insists on a stored bool.
    if (isSet(field) && field.AsBoolean())
        images().Draw(canvas, TCellImageList::Misc, 0, centred(cellRect));
}

void TInquiryRequired::Paint(const data::TPDField &field, const data::IInterfacePtr &, QPainter &canvas,
                             const QRect &cellRect) const
{
    // Requires the exact type Int: a 64-bit or floating value draws nothing, even when positive.
    if (field.Value().typeId() == QMetaType::Int && !field.IsNull() && field.AsInteger() > 0)
        images().Draw(canvas, TCellImageList::Misc, 2, centred(cellRect));
}

void TBugTypeFlag::Paint(const data::TPDField &field, const data::IInterfacePtr &, QPainter &canvas,
                         const QRect &cellRect) const
{
    // The value goes straight in as the index; one outside 0 to 5 has no picture, and Draw then
    // does nothing.
    if (isSet(field))
        images().Draw(canvas, TCellImageList::Bugs, field.AsInteger(), centred(cellRect));
}

void TEMailAttachments::Paint(const data::TPDField &field, const data::IInterfacePtr &, QPainter &canvas,
                              const QRect &cellRect) const
{
    // The stored type must be Bool, so an integer 1 draws nothing.
    if (field.Value().typeId() == QMetaType::Bool && !field.IsNull() && field.AsBoolean())
        images().Draw(canvas, TCellImageList::Misc, 1, centred(cellRect));
}

// All renderers get the same context object, so they agree on formats and on the current time
// source. A null context gets a default one here, once, instead of a separate one in each
// renderer.
void RegisterStandardCellRenders(TCellRenderContextPtr context)
{
    if (!context)
        context = std::make_shared<TCellRenderContext>();
    // The picture module comes first: the decorator needs its widths to put
    // text beside the pictures.
    dmViewCellImages();
    // dmViewCellImages registers the width only on its first call in the process; this call puts
    // it back if it has gone missing since.
    RegisterViewCellImageWidths();
    // The names are lookup keys: they must match what DefaultRender and FieldRender return, or the
    // model finds no renderer and the cell stays blank.
    RegisterCellRender(QStringLiteral("String"), std::make_shared<TStringRender>(context));
    RegisterCellRender(QStringLiteral("LongString"), std::make_shared<TStringRender>(context));
    RegisterCellRender(QStringLiteral("Date"), std::make_shared<TDateRender>(context));
    RegisterCellRender(QStringLiteral("InquirySysFlag"), std::make_shared<TInquirySysFlag>(context));
    RegisterCellRender(QStringLiteral("DateDetails"), std::make_shared<TDateDetailsRender>(context));
    RegisterCellRender(QStringLiteral("InquiryWhen"), std::make_shared<TInquiryWhen>(context));
    RegisterCellRender(QStringLiteral("DateTime"), std::make_shared<TDateTimeRender>(context));
    RegisterCellRender(QStringLiteral("UserFlag"), std::make_shared<TUserFlag>(context));
    RegisterCellRender(QStringLiteral("BooleanCheckRender"), std::make_shared<TBooleanCheckRender>(context));
    RegisterCellRender(QStringLiteral("InquiryRequired"), std::make_shared<TInquiryRequired>(context));
    RegisterCellRender(QStringLiteral("BugTypeFlag"), std::make_shared<TBugTypeFlag>(context));
    RegisterCellRender(QStringLiteral("EMailAttachments"), std::make_shared<TEMailAttachments>(context));
}

} // namespace kv::grid
