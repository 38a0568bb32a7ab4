#pragma once

// The product's one about box: the product's name in large type, then the
// program's own lines (what it is, its version, what it serves), and a
// footer. AboutPanel is the same face inside a page of a larger window;
// productPicture paints the name for splash and tray windows.

#include <core/productversion.h>

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QStringList>

class QLabel;

namespace kv::pages {

struct AboutTexts {
    QString product = product::name();
    int productSizeIncrease = 6; // points above the window's font
    bool trademark = false;      // the "TM" under the name
    QStringList lines;           // one label each
    QString footer;              // at the bottom, wrapped; none when empty
    bool whiteBackground = false;
};

class AboutPanel : public QWidget {
    Q_OBJECT
public:
    explicit AboutPanel(const AboutTexts &texts, QWidget *parent = nullptr);
    QLabel *productLabel() const { return m_product; }
    // The label of texts.lines[index].
    QLabel *line(int index) const { return m_lines.value(index); }

private:
    QLabel *m_product = nullptr;
    QList<QLabel *> m_lines;
};

class AboutBox : public QDialog {
    Q_OBJECT
public:
    AboutBox(const QString &windowTitle, const AboutTexts &texts, QWidget *parent = nullptr);
    AboutPanel *panel() const { return m_panel; }
    QLabel *line(int index) const;

private:
    AboutPanel *m_panel = nullptr;
};

// The product's name painted on its colour with a smaller line under it.
struct PictureLayout {
    QSize size;
    int namePointSize = 16;
    int linePointSize = 10;
    int nameLift = 30;  // the name is centred this far above the middle band
    int lineDrop = 50;  // the line is centred in the area this far below the top
};
QPixmap productPicture(const PictureLayout &layout, const QString &line);

} // namespace kv::pages
