#pragma once

// TBBSNewPostDlg: title, colour (the board's default colour is the picker's
// "Default"), priority and an optional expiry date of a post; OK only while
// the title is not empty. Used for new posts and for a post's properties.

#include <client/boards/bulletinboard.h>

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace kv::boardswidgets {

class TBBSNewPostDlg : public QDialog {
    Q_OBJECT
public:
    TBBSNewPostDlg(const QString &caption, int defaultColor, const boards::PostValues &values, QWidget *parent = nullptr);

    boards::PostValues values() const;
    void setColor(int color);
    void setExpires(const QDate &date); // null: none

    QLineEdit *edTitle;
    QComboBox *cbPriority;
    QDateEdit *deExpires;
    QPushButton *btnColor;
    QPushButton *btnDefaultColor;
    QPushButton *okButton() const { return m_ok; }

private:
    void updateOk();
    void showColor();

    int m_defaultColor;
    int m_color;
    QPushButton *m_ok;
};

} // namespace kv::boardswidgets
