#pragma once
#include <QWidget>

namespace kv::mailviewer {

// The small window shown while the message is being opened: borderless,
// always on top, centred.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
};

} // namespace kv::mailviewer
