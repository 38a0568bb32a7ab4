/*
 * Builds the about texts as a column of labels, either as a panel for a larger window or wrapped
 * in a dialog that passes line() on to its panel. The product picture is painted separately and
 * shares only the product name with them.
 */
#include "aboutbox.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kv::pages {

AboutPanel::AboutPanel(const AboutTexts &texts, QWidget *parent) : QWidget(parent)
{
    if (texts.whiteBackground) {
        // A child widget does not paint its own palette background unless this is set, so the
        // white would not show without it.
        setAutoFillBackground(true);
        QPalette white = palette();
        white.setColor(QPalette::Window, Qt::white);
        setPalette(white);
    }
    auto *layout = new QVBoxLayout(this);
    m_product = new QLabel(texts.product, this);
    QFont big = m_product->font();
    // Measured from the font the label already has: 9 points with the default increase of 6 gives
    // 15.
    big.setPointSize(big.pointSize() + texts.productSizeIncrease);
    big.setBold(true);
    m_product->setFont(big);
    layout->addWidget(m_product);
    if (texts.trademark)
        layout->addWidget(new QLabel(QStringLiteral("TM"), this), 0, Qt::AlignRight);
    for (const QString &text : texts.lines) {
        auto *label = new QLabel(text, this);
        layout->addWidget(label);
        // Kept in the order of texts.lines. The product, "TM" and footer labels stay out, so an
        // index means the same in both lists.
        m_lines << label;
    }
    if (!texts.footer.isEmpty()) {
        // The stretch takes the spare height and so pushes the footer to the bottom.
        layout->addStretch(1);
        auto *footer = new QLabel(texts.footer, this);
        footer->setWordWrap(true);
        layout->addWidget(footer);
    }
}

AboutBox::AboutBox(const QString &windowTitle, const AboutTexts &texts, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(windowTitle);
    setWindowFlag(Qt::Tool);
    m_panel = new AboutPanel(texts, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
}

QLabel *AboutBox::line(int index) const { return m_panel->line(index); }

QPixmap productPicture(const PictureLayout &layout, const QString &line)
{
    QPixmap picture(layout.size);
    picture.fill(QColor(0x1f, 0x4e, 0x79));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(layout.namePointSize);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect().adjusted(0, 0, 0, -layout.nameLift), Qt::AlignCenter, product::name());
    font.setPointSize(layout.linePointSize);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(picture.rect().adjusted(0, layout.lineDrop, 0, 0), Qt::AlignCenter, line);
    return picture;
}

} // namespace kv::pages
