#pragma once

// The dialogs the inquiry tab designer opens for one item of a custom tab and
// for the kind of a new tab. Each edits one element of the layout document,
// and only on OK.

#include <QDialog>
#include <QDomElement>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace kv::db {
class Connection;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::config {

// The kind of a new item: 1 single-line field, 2 memo, 3 button,
// 4 pick-list field, 5 caption text.
class TInquiryTabCustomFieldType : public QDialog {
    Q_OBJECT
public:
    explicit TInquiryTabCustomFieldType(QWidget *parent = nullptr);
    int EditType() const;
    void setEditType(int type);

private:
    QButtonGroup *m_types = nullptr;
    QLabel *m_warning = nullptr;
};

// edit, memo and picklist elements.
class TInquiryTabCustomFieldEdit : public QDialog {
    Q_OBJECT
public:
    explicit TInquiryTabCustomFieldEdit(QWidget *parent = nullptr);
    bool NewField(QDomElement node);
    bool EditField(QDomElement node);

    // The numbers of the tab's non-label children, and this item's.
    void ComputeTabOrder(const QDomElement &node);
    void SetTabOrder(QDomElement node);

    bool includeCaption() const;
    QString captionText() const;

    QLineEdit *fieldName() const { return m_fieldName; }
    QComboBox *tabOrder() const { return m_tabOrder; }
    QCheckBox *allowEdit() const { return m_allowEdit; }
    QComboBox *validation() const { return m_validate; }
    QComboBox *pickList() const { return m_pickLists; }
    QCheckBox *captionBox() const { return m_includeCaption; }
    QLineEdit *captionEdit() const { return m_caption; }
    QPushButton *okButton() const { return m_ok; }
    // Prepares the dialog for the element without showing it.
    void prepare(const QDomElement &node);
    // Writes the dialog into the element (what OK does).
    void store(QDomElement node);

    static QList<QPair<QString, QString>> validators();

    // The field picker for a source (0 inquiry data, 1 inquiry status, 2
    // contact manager): "table.field" and the field's prompt, or nothing.
    // With one the field name is only picked, not typed.
    struct Picked {
        QString fieldName;
        QString caption;
    };
    using FieldPicker = std::function<std::optional<Picked>(int source)>;
    void setFieldPicker(FieldPicker picker);
    // The database of the pick lists: the user lists are offered, and a list
    // named on OK gets its LISTS row when it has none.
    void setConnection(db::Connection *connection) { m_connection = connection; }
    void LoadPickLists();
    void EnsurePickList(const QString &list);
    void PickField();
    QPushButton *pickButton() const { return m_pick; }

private:
    void UpdateOkButton();

    bool m_newField = false;
    int m_thisTab = 0;
    QString m_kind;
    QLineEdit *m_fieldName = nullptr;
    QPushButton *m_pick = nullptr;
    FieldPicker m_picker;
    db::Connection *m_connection = nullptr;
    QComboBox *m_tabOrder = nullptr;
    QButtonGroup *m_source = nullptr;
    QCheckBox *m_includeCaption = nullptr;
    QLineEdit *m_caption = nullptr;
    QStackedWidget *m_pages = nullptr;
    QCheckBox *m_allowEdit = nullptr;
    QLabel *m_validateLabel = nullptr;
    QComboBox *m_validate = nullptr;
    QComboBox *m_pickLists = nullptr;
    QPushButton *m_ok = nullptr;
};

// button elements.
class TInquiryTabCustomButtonEdit : public QDialog {
    Q_OBJECT
public:
    explicit TInquiryTabCustomButtonEdit(QWidget *parent = nullptr);
    bool EditButton(QDomElement node, bool isNew);
    void prepare(const QDomElement &node, bool isNew);
    void store(QDomElement node);

    QLineEdit *caption() const { return m_caption; }
    QRadioButton *notepad() const { return m_notepad; }
    QRadioButton *launch() const { return m_launch; }
    QComboBox *memo() const { return m_memo; }
    QLineEdit *program() const { return m_filename; }
    QLineEdit *params() const { return m_params; }
    QPushButton *browseButton() const { return m_browse; }
    QPushButton *okButton() const { return m_ok; }

    // The file picker of "Program:"; without one the path is only typed.
    void setPrompter(prompt::Prompter *prompter);
    void BrowseClick();
    // The file picker's filters, as Qt writes them.
    static QString programFilter();

private:
    void UpdateControls();

    prompt::Prompter *m_prompter = nullptr;
    QPushButton *m_browse = nullptr;

    QLineEdit *m_caption = nullptr;
    QRadioButton *m_notepad = nullptr;
    QRadioButton *m_launch = nullptr;
    QComboBox *m_memo = nullptr;
    QLineEdit *m_filename = nullptr;
    QLineEdit *m_params = nullptr;
    QPushButton *m_ok = nullptr;
};

struct TabFeatures;
class TabChoiceListModel;

// The kind of tab to add: 0 a new custom tab, else a standard tab's flag.
class TSelectCustomTabDlg : public QDialog {
    Q_OBJECT
public:
    TSelectCustomTabDlg(const TabFeatures &features, QWidget *parent = nullptr);
    bool Execute(int usedMask);
    void load(int usedMask);
    int TabType() const;

    QRadioButton *customChoice() const { return m_custom; }
    QRadioButton *standardChoice() const { return m_standard; }
    QListView *list() const { return m_list; }
    TabChoiceListModel *choices() const { return m_choices; }
    // Makes a listed tab the current one, as a click does; false for no such row.
    bool selectRow(int row);
    QPushButton *okButton() const { return m_ok; }

private:
    void update();

    const TabFeatures &m_features;
    QRadioButton *m_custom = nullptr;
    QRadioButton *m_standard = nullptr;
    TabChoiceListModel *m_choices = nullptr;
    QListView *m_list = nullptr;
    QPushButton *m_ok = nullptr;
};

} // namespace kv::config
