#pragma once

// TCMLinkVerify: proves a contact-manager link works before its settings are
// saved. The run creates the configured link afresh, reports its name and
// version, hands it the link's settings group, logs in with the
// administrator's contact-manager login and, for links that serve several
// databases or folders, collects their list for the next page. Every step is
// written to the page's log as it happens; what follows a successful run
// depends on the mode the calling page left in the session.

#include <config/core/wizard.h>

#include <QList>
#include <QString>

namespace kv::config {

class TCMLinkVerify : public WizardPage {
    Q_OBJECT
public:
    enum class Style { Normal = 0, Error = 6, Success = 7 };
    // One piece of the log; a line ends after a piece with lineEnd.
    struct Piece {
        QString text;
        Style style = Style::Normal;
        bool lineEnd = true;
    };

    explicit TCMLinkVerify(const PageContext &context);
    bool hasNextPage() const override { return true; }
    QString title() const override { return QStringLiteral("  Contact Manager Link Verification"); }
    void SetWizardManager(WizardManager &manager) override;
    void NextPageEvent() override;

    // The verification run; started once, after the host showed the page.
    void run();
    bool hasRun() const { return m_ran; }
    bool succeeded() const { return m_succeeded; }
    const QList<Piece> &log() const { return m_log; }
    // The log as plain text, one line per log line.
    QString logText() const;
    QString mode() const { return m_mode; }
    bool nextEnabled() const { return m_nextEnabled; }

    // The line CONTACTMGR.LastVerified gets.
    static QString lastVerifiedText(const QString &operId, const QString &computerName);
    // Trimmed non-blank lines, each followed by a tab.
    static QString databaseListText(const QStringList &lines);

private:
    void AddLine(const QString &text) { add(text, Style::Normal, true); }
    void AddError(const QString &text) { add(text, Style::Error, true); }
    void AddSuccess(const QString &text) { add(text, Style::Success, true); }
    void AddText(const QString &text, Style style) { add(text, style, false); }
    void add(const QString &text, Style style, bool lineEnd);
    bool verify();
    void enableNext(bool on);

    QList<Piece> m_log;
    QString m_mode;
    bool m_ran = false;
    bool m_succeeded = false;
    bool m_nextEnabled = false;
};

} // namespace kv::config
