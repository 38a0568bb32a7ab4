/*
 * Draws the small pictures of the grid cells with QPainter and hands them out by list and index.
 * The first access to a list draws all five, and later ones reuse the images. Renderers pick
 * pictures by fixed position, so reordering a list changes what the cells show.
 */
#include "viewcellimages.h"

#include "cellrenderregistry.h"

#include <QPainter>
#include <QPainterPath>

namespace kv::grid {

namespace {

QImage blank(int w, int h)
{
    // A new QImage has undefined pixels, so the fill must come before any painting.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

QImage flag(const QColor &c)
{
    QImage img = blank(16, 16);
    QPainter p(&img);
    p.setPen(QColor(60, 60, 60));
    p.drawLine(3, 1, 3, 15);
    // The cloth is filled before its outline is drawn, or the fill would cover part of the frame.
    p.fillRect(4, 2, 10, 7, c);
    p.drawRect(4, 2, 10, 7);
    return img;
}

QImage ball(const QColor &c)
{
    QImage img = blank(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(c);
    p.setPen(c.darker());
    p.drawEllipse(3, 3, 10, 10);
    return img;
}

// Sizes in pixels keep the text within the 16 pixel height at any screen resolution. With overdue
// set, the text is centred in the left 12 pixels and "OD" in the rest, so w must exceed 12; at 24
// each part gets 12.
QImage glyph(int w, const QString &text, const QColor &c, bool overdue = false)
{
    QImage img = blank(w, 16);
    QPainter p(&img);
    p.setPen(c);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, overdue ? 12 : w, 16), Qt::AlignCenter, text);
    if (overdue) {
        f.setPixelSize(7);
        p.setFont(f);
        p.setPen(Qt::red);
        p.drawText(QRect(12, 0, w - 12, 16), Qt::AlignCenter, QStringLiteral("OD"));
    }
    return img;
}

// The dial ends at about x = 12, where the rectangle for the "OD" mark begins.
QImage clock(int w, const QColor &c, bool overdue)
{
    QImage img = blank(w, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, 1.5));
    p.drawEllipse(1, 2, 11, 11);
    p.drawLine(6, 7, 6, 4);
    p.drawLine(6, 7, 9, 8);
    if (overdue) {
        QFont f = p.font();
        f.setPixelSize(7);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::red);
        p.drawText(QRect(12, 0, w - 12, 16), Qt::AlignCenter, QStringLiteral("OD"));
    }
    return img;
}

} // namespace

TdmViewCellImages::TdmViewCellImages() = default;

// The reference stays valid as long as the object, because the lists are filled once and not
// altered afterwards.
const std::vector<QImage> &TdmViewCellImages::list(TCellImageList which) const
{
    if (!m_built)
        build();
    return m_lists[int(which)];
}

void TdmViewCellImages::build() const
{
    m_built = true;
    // Seven flags, indexes 0 to 6, the same range that TUserFlag::Paint lets through.
    auto &user = m_lists[int(TCellImageList::UserFlags)];
    for (const QColor &c : {QColor(Qt::red), QColor(Qt::yellow), QColor(Qt::green), QColor(Qt::cyan),
                            QColor(Qt::blue), QColor(Qt::gray), QColor(Qt::white)})
        user.push_back(flag(c));
    m_lists[int(TCellImageList::SysFlags)] = {ball(Qt::red), glyph(16, QStringLiteral("@"), QColor(90, 90, 90))};
    // The field's number is the index: 0 gives "B" and 5 gives "?".
    auto &bugs = m_lists[int(TCellImageList::Bugs)];
    for (const auto &[t, c] : std::initializer_list<std::pair<const char *, QColor>>{
             {"B", Qt::darkRed}, {"W", Qt::magenta}, {"E", Qt::darkGray},
             {"D", Qt::darkBlue}, {"i", Qt::blue}, {"?", Qt::darkGreen}})
        bugs.push_back(glyph(16, QString::fromLatin1(t), c));
    // The order is the one TInquiryWhen::PictureOf returns: 0 and 1 for state S, 2 and 3 for state
    // W, the second of each pair being overdue, and 4 for a locked row.
    m_lists[int(TCellImageList::InquiryWhen)] = {clock(24, Qt::black, false), clock(24, Qt::red, true),
                                                 glyph(24, QStringLiteral("W"), Qt::blue),
                                                 glyph(24, QStringLiteral("W"), Qt::gray, true),
                                                 glyph(24, QStringLiteral("\u263A\u263A"), Qt::darkGreen)};
    m_lists[int(TCellImageList::Misc)] = {glyph(16, QStringLiteral("\u2713"), Qt::darkGreen),
                                          glyph(16, QStringLiteral("@"), Qt::darkBlue),
                                          glyph(16, QStringLiteral("!"), QColor(200, 120, 0))};
}

int TdmViewCellImages::Count(TCellImageList list) const
{
    return int(this->list(list).size());
}

QImage TdmViewCellImages::Image(TCellImageList list, int index) const
{
    const auto &l = this->list(list);
    return index >= 0 && size_t(index) < l.size() ? l[size_t(index)] : QImage();
}

void TdmViewCellImages::Draw(QPainter &painter, TCellImageList list, int index, QPoint at) const
{
    const auto &l = this->list(list);
    // A negative index is normal here: PictureOf returns -1 for "no picture".
    if (index < 0 || size_t(index) >= l.size())
        return;
    painter.drawImage(at, l[size_t(index)]);
}

void RegisterViewCellImageWidths()
{
    // The test for zero keeps a width registered earlier and lets this function be called
    // repeatedly.
    if (CellBitmapWidth(QStringLiteral("InquiryWhen")) == 0)
        RegisterCellBitmapWidth(QStringLiteral("InquiryWhen"), 24);
}

const TdmViewCellImages &dmViewCellImages()
{
    // The initialiser runs once, even with several threads calling. The object is not deleted, so
    // the reference holds until the process ends.
    static const TdmViewCellImages *images = [] {
        auto *made = new TdmViewCellImages;
        RegisterViewCellImageWidths();
        return made;
    }();
    return *images;
}

} // namespace kv::grid
