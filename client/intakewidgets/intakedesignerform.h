#pragma once

// The intake form designer window (TfrmMain, "Intake Form Designer"): the
// question bank on the left, the formatting palette between, and the layout
// frame TfraIntakeFormDesigner on the right, each a thin widget over the
// intake models. In questions-only mode the window is the bank alone.

#include <intake/intakebank.h>
#include <intake/intakedesigner.h>

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QMenuBar;
class QToolBar;
class QToolButton;
class QTreeView;

namespace kv::intake {

class TfraIntakeFormDesigner : public QWidget {
    Q_OBJECT
public:
    TfraIntakeFormDesigner(IntakeServices services, QWidget *parent = nullptr);

    IntakeFormDesignerModel &model() { return *m_model; }
    QTreeView *tree() const { return m_tree; }
    QToolBar *toolBar() const { return m_tools; }
    IntakeFormDesignerModel::Node *focused() const;
    void focus(IntakeFormDesignerModel::Node *node);
    QAction *action(const QString &name) const;
    // The layout pane's commands in toolbar order (the colour box as its action).
    QList<QAction *> commands() const;
    // Adds an entry after the focused node (the end when none).
    void addQuestion(int questionId);
    void addFormatting(PaletteKind kind);
    void refreshEnabling();
    void expandAll();

private:
    void run(const std::function<void()> &command);

    IntakeServices m_services;
    IntakeFormDesignerModel *m_model;
    QTreeView *m_tree;
    QToolBar *m_tools;
    QComboBox *cbxSize;
    QToolButton *btnColor;
    QAction *actFontColor;
    bool m_filling = false;
};

class TfrmMain : public QDialog {
    Q_OBJECT
public:
    // `preview` shows the fill-in window in preview mode for a form.
    TfrmMain(IntakeServices services, std::function<void(int formId, const QString &caption)> preview, QWidget *parent = nullptr);

    void SetIntakeForm(const std::shared_ptr<data::IINTAKEFORMS> &form);
    // Hides the layout, the palette, Save, Preview and the Form menu.
    void SetQuestionsOnly();

    TfraIntakeFormDesigner &designer() { return *m_designer; }
    IntakeQuestionBank &bank() { return *m_bank; }
    QTreeView *bankTree() const { return m_bankTree; }
    QTreeView *palette() const { return m_palette; }
    QAction *saveAction() const { return actSave; }
    QAction *previewAction() const { return actPreview; }
    QMenuBar *menuBar() const { return m_menuBar; }
    QMenu *formMenu() const { return m_formMenu; }
    QAction *bankAction(const QString &name) const;
    void fillBank();

public Q_SLOTS:
    void actSaveExecute();
    void actPreviewExecute();
    void actAddQuestionExecute();
    void actEditQuestionExecute();
    void actDeleteQuestionExecute();
    void reject() override;

private:
    IntakeQuestionBank::Node *focusedQuestion() const;
    void run(const std::function<void()> &command);
    void showBankCommands();

    IntakeServices m_services;
    std::function<void(int, const QString &)> m_preview;
    std::unique_ptr<IntakeQuestionBank> m_bank;
    QTreeView *m_bankTree;
    QuestionBankTreeModel *m_bankRows = nullptr;
    QTreeView *m_palette;
    TfraIntakeFormDesigner *m_designer;
    QWidget *m_layoutSide;
    QAction *actSave, *actPreview, *actClose;
    QAction *actAddQuestion, *actEditQuestion, *actDeleteQuestion, *actTreeView, *actGridView, *actExpand, *actCollapse;
    QToolBar *m_formBar;
    QMenuBar *m_menuBar;
    QMenu *m_formMenu;
    bool m_questionsOnly = false;
};

} // namespace kv::intake
