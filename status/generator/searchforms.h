#pragma once

#include <QString>

namespace kv::status {

// The three search forms with their script. The script computes the same keys
// as sitekeys.cpp, probes for the key's marker image and submits the empty
// form element to the page or to the page of no results.
QString inquirySearchForm();
QString emailSearchForm();
QString phoneSearchForm();

} // namespace kv::status
