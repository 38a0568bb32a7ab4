#pragma once
// TfrmDesigner: the template and signature editor over DesignerModel. The
// Edit page is a QTextEdit on the model's document, the Source page a plain
// text box, the Preview page a QTextBrowser; page changes, saving, merging
// and pictures are the model's.
#include <templates/designermodel.h>
#include <templates/mergetreemodel.h>
#include <templates/editcommands.h>

#include <prompter/prompter.h>

#include <QDialog>

class QComboBox;
class QPrinter;
class QMenuBar;
class QVBoxLayout;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTextBrowser;
class QTextEdit;
class QModelIndex;
class QTreeView;

namespace kv::authoring {

class PictureFetcher;
class TFindReplaceDialog;

// What the editor needs of its surroundings: where the main dictionary is
// looked for (the program's folders and the server folder's "EmailTemplates"),
// and how a printer is chosen (the print dialog; tests choose a PDF file).
struct DesignerTools {
    QStringList dictionaryFolders;
    std::function<bool(QPrinter &printer)> choosePrinter;
};

class TfrmDesigner : public QDialog {
    Q_OBJECT
public:
    TfrmDesigner(Tdm &store, DocumentKind kind, prompt::Prompter &prompter, PictureFetcher &fetcher,
                 QWidget *parent = nullptr, DesignerModel::Clock clock = {});

    // Loads the row (after the merge keywords in template mode).
    Result<void> load(std::optional<qint64> id);
    void setOperatorId(qint64 id) { m_model.setOperatorId(id); }
    void setTools(DesignerTools tools) { m_tools = std::move(tools); }

    DesignerModel &model() { return m_model; }
    QTabWidget *pages() const { return m_pages; }
    QTextEdit *editor() const { return m_editor; }
    QPlainTextEdit *source() const { return m_source; }
    QTextBrowser *preview() const { return m_preview; }
    QTreeView *mergeTree() const { return m_tree; }
    MergeTreeModel &mergeFields() { return *m_mergeFields; }
    QComboBox *inquiries() const { return m_inquiries; }

public Q_SLOTS:
    void SaveClick();
    void ToggleMergeFieldsClick();
    void InsertImageClick();
    void LoadPicturesClick();
    void tvMergeFieldsDblClick(const QModelIndex &index);
    void PrintClick();
    void CheckSpellingClick();
    void SpellSetupClick();
    void FindClick();
    void FontClick();
    void HyperlinkClick();
    void ListLevelClick(int delta);
    void BordersClick(BorderChoice choice);
    void SplitCellClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void buildToolbars(QVBoxLayout *layout);
    void buildMenus(QMenuBar *bar);
    void pageChanged(int index);
    void showPreview();
    void applyPageColor();
    void insertHtml(const QString &html);

    DesignerModel m_model;
    prompt::Prompter &m_prompter;
    PictureFetcher &m_fetcher;
    QTabWidget *m_pages = nullptr;
    QTextEdit *m_editor = nullptr;
    QPlainTextEdit *m_source = nullptr;
    QTextBrowser *m_preview = nullptr;
    QTreeView *m_tree = nullptr;
    MergeTreeModel *m_mergeFields = nullptr;
    QWidget *m_treePanel = nullptr;
    QComboBox *m_inquiries = nullptr;
    QAction *m_mergeMenu = nullptr;
    DesignerTools m_tools;
    TFindReplaceDialog *m_find = nullptr;
    bool m_syncing = false;
    bool m_closing = false;
};

} // namespace kv::authoring
