#pragma once

// What the patcher's window shows and does, without widgets: the page, the
// marks of the examining steps, the patch list with its current and finished
// lines, and the run itself. The window (TForm1) only mirrors this state and
// forwards its buttons; tests drive this class directly.

#include "databasepatcher.h"
#include "patchoptions.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace kv::dbpatch {

class PatchController : public QObject {
    Q_OBJECT
public:
    enum class Page { Welcome, Examining, Patching, Generating, NotNeeded };

    static QString welcomeText();
    static QString notNeededText();
    static QString examiningText() { return QStringLiteral("Please wait ... Examining your database"); }
    static QString patchingText() { return QStringLiteral("Please wait ... performing database patches"); }
    static QString completedText() { return QStringLiteral("Patch Completed"); }
    static QString generatingText() { return QStringLiteral("Generating Master Database XML"); }

    // `dataLink` and `definition` are the files found for `options`.
    PatchController(PatchOptions options, QString dataLink, QString definition, QObject *parent = nullptr);
    ~PatchController() override;

    Page page() const { return m_page; }
    QString header() const { return m_header; }
    const QList<bool> &stepMarks() const { return m_stepMarks; }
    const QStringList &patchLines() const { return m_patchLines; }
    const QList<bool> &patchMarks() const { return m_patchMarks; }
    int currentLine() const { return m_currentLine; }
    bool finishEnabled() const { return m_finishEnabled; }
    int progress() const { return m_progress; }
    int progressMaximum() const { return m_progressMaximum; }
    QString lastError() const { return m_lastError; }
    bool closeWhenDone() const { return m_options.autoRun; }

    // "Execute", or the automatic start: examine, then patch what is missing.
    // Returns the error that stopped the run (also in lastError()).
    Result<void> examineAndPatch();
    // Writes the definition file from the reference database.
    Result<void> generate();

Q_SIGNALS:
    void changed();          // any of the state above
    void failed(QString message);
    void closeRequested();

private:
    void setPage(Page page, const QString &header);
    Result<void> run();

    PatchOptions m_options;
    QString m_dataLink;
    QString m_definition;
    Page m_page = Page::Welcome;
    QString m_header;
    QList<bool> m_stepMarks;
    QStringList m_patchLines;
    QList<bool> m_patchMarks;
    int m_currentLine = -1;
    bool m_finishEnabled = false;
    int m_progress = 0;
    int m_progressMaximum = 0;
    QString m_lastError;
};

} // namespace kv::dbpatch
