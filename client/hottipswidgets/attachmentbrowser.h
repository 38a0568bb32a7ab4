#pragma once
// The attachment browser (TFrmAttachmentBrowser), embedded in the manager's
// and the finder's previews: the attachments of one tip with the icons of
// their file types, opened through the launcher after the checks of
// tipattachments.h, with their properties in the attachment dialog
// (TFrmHotTipAttachProps), which checks a location as it is typed.
#include <data/hottips/hottip.h>
#include <client/hottips/hottipcontext.h>

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QWidget>

#include <memory>

class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;

namespace kv::hottips {

class TFrmHotTipAttachProps : public QDialog {
    Q_OBJECT
public:
    TFrmHotTipAttachProps(const HotTipContext &context, QWidget *parent = nullptr);

    bool NewAttachment();
    bool EditAttachment(const QString &title, const QString &location);
    QString title() const;
    QString location() const;
    void setReadOnly(bool readOnly);

    QLineEdit *edtTitle;
    QLineEdit *edtLocation;
    QPushButton *btnLocation;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    // The location check (tmr1Timer): true when OK may be pressed.
    bool tmr1Timer();

public Q_SLOTS:
    void edtLocationButtonClick();
    void done(int result) override; // FormCloseQuery

private:
    const HotTipContext &m_context;
    QTimer *m_timer;
};

// Shows the dialog for `attachment`; with OK and not read-only, title and
// location go back into it.
bool ShowAttachmentProps(const HotTipContext &context, TKVAttachment &attachment, bool isNew, bool readOnly, QWidget *parent);

class TFrmAttachmentBrowser : public QWidget {
    Q_OBJECT
public:
    explicit TFrmAttachmentBrowser(const HotTipContext &context, QWidget *parent = nullptr);
    ~TFrmAttachmentBrowser() override;

    // Owned attachment objects made from the lines of a TIPATTACH text.
    void LoadFromText(const QString &text);
    // The attachments of a tip (not owned); check marks from their flags.
    void LoadFromList(const QList<std::shared_ptr<TKVAttachment>> &list);
    void ClearItems();
    void setCheckBoxes(bool on);
    bool checkBoxes() const { return m_checkBoxes; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // 0 large icons, 1 small icons, 2 list, 3 details.
    void setViewStyle(int style);
    void setArrangeByTitle(bool byTitle);
    int count() const;
    TKVAttachment *attachmentAt(int row) const;
    QTreeWidget *list() const { return lvwAttachments; }

    QIcon IconIndexFor(const QString &location);

public Q_SLOTS:
    void OpenItemExecute();
    void btnPropsClick();

Q_SIGNALS:
    // An item's check mark changed (the finder's tagging).
    void itemChecked(int row, bool checked);

private:
    void AddItem(const std::shared_ptr<TKVAttachment> &attachment);
    void ShowItem(QTreeWidgetItem *item, TKVAttachment &attachment);
    void sortItems();

    const HotTipContext &m_context;
    QTreeWidget *lvwAttachments;
    QList<std::shared_ptr<TKVAttachment>> m_items;
    bool m_owning = false;
    bool m_checkBoxes = false;
    bool m_readOnly = false;
    bool m_byTitle = false;
    bool m_filling = false;
    QHash<QString, QIcon> m_icons; // upper-case extension -> icon
    QAction *m_byTitleAction = nullptr;
    QAction *m_byLocationAction = nullptr;
};

} // namespace kv::hottips
