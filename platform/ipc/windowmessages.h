#pragma once

// The named windows that programs of the workstation send messages to, with
// the numbers of those messages (window-message numbers: WM_USER is 0x400).

#include <QString>

namespace kv::ipc {

// The client's inquiry window. Its socket is socketPath(serverFolder,
// inquiryWindowName()).
inline QString inquiryWindowName() { return QStringLiteral("TfrmInqRec"); }
// A link the screen-capture tool stored: wParam 0, text = the LINKS_ID.
inline constexpr quint32 kInquiryLinkSaved = 0x400 + 101;

} // namespace kv::ipc
