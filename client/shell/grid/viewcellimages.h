#pragma once

// The pictures that the cell renderers paint: five image lists, drawn once
// into images on first use (no widgets needed). Creating the module registers the bitmap
// width of "InquiryWhen" (24), as its pictures are 24 pixels wide.

#include <QImage>
#include <QPoint>

#include <vector>

class QPainter;

namespace kv::grid {

enum class TCellImageList { UserFlags, SysFlags, Bugs, InquiryWhen, Misc };

class TdmViewCellImages {
public:
    TdmViewCellImages();
    virtual ~TdmViewCellImages() = default;

    // Draws image `index` of `list` with its top-left corner at `at`; an index
    // outside the list draws nothing.
    virtual void Draw(QPainter &painter, TCellImageList list, int index, QPoint at) const;
    int Count(TCellImageList list) const;
    QImage Image(TCellImageList list, int index) const;

private:
    // Drawn on first use (drawing text needs the GUI application).
    const std::vector<QImage> &list(TCellImageList which) const;
    void build() const;
    mutable bool m_built = false;
    mutable std::vector<QImage> m_lists[5];
};

// The one instance of the process; made (and the width registered) on first use.
const TdmViewCellImages &dmViewCellImages();
// Registers the picture widths of the lists ("InquiryWhen" = 24) unless present.
void RegisterViewCellImageWidths();

} // namespace kv::grid
