#pragma once

#include <Qt>

namespace xmltree {

// The roles of XmlTreeModel beyond Qt's own.
// The node's element (TXMLElement* as void*): the element itself, or for
// text and attribute nodes the element they belong to.
constexpr int kXmlNodeDataRole = Qt::UserRole + 1;
// The node's kind, also the image index a window shows: kImageElement,
// kImageAttribute or kImageText.
constexpr int kXmlNodeImageRole = Qt::UserRole + 2;

constexpr int kImageElement = 0;
constexpr int kImageAttribute = 1;
constexpr int kImageText = 2;

} // namespace xmltree
