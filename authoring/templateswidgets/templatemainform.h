#pragma once
// TfrmMain: the template manager's window over TemplateManager. A thin shell:
// the list, toolbar, menus and context menu forward to the manager; Open
// hides the window and shows the designer over the selected row.
#include "designerform.h"

#include <templates/documentlistmodel.h>
#include <templates/templatemanager.h>

#include <QMainWindow>

class QTreeView;
class QLabel;

namespace kv::authoring {

class PictureFetcher;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    TfrmMain(Tdm &store, TemplateManager &manager, prompt::Prompter &prompter, PictureFetcher &fetcher,
             qint64 operatorId, QWidget *parent = nullptr);

    QTreeView *list() const { return m_list; }
    // Reloads the list and the defaults (at start and after the designer closed).
    void startUp();
    // What the editor opened from here uses (dictionaries, printer choice).
    void setDesignerTools(DesignerTools tools) { m_designerTools = std::move(tools); }
    void refresh();

public Q_SLOTS:
    void actNewTemplateExecute();
    void actOpenTemplateExecute();
    void actTemplatePropertiesExecute();
    void actCopyTemplateExecute();
    void actDeleteTemplateExecute();
    void actShowDefaultsExecute();
    void actSetInquiryExecute();
    void actSetGeneralExecute();

protected:
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void buildActions();
    void syncSelection();

    Tdm &m_store;
    TemplateManager &m_manager;
    prompt::Prompter &m_prompter;
    PictureFetcher &m_fetcher;
    qint64 m_operatorId;
    DesignerTools m_designerTools;
    QTreeView *m_list;
    DocumentListModel *m_model;
    QLabel *m_title;
    bool m_filling = false;
};

} // namespace kv::authoring
