#pragma once

// The HTML engine of the fill-in window: Qt WebEngine, fed and read through
// a URL scheme of our own ("kvintake"). The page is served by the scheme
// handler, and the form's GET submission to "InternalIntakeForm" is taken by
// the same handler, which hands the posted name=value pairs on and aborts the
// navigation (the page stays as typed, so a failed save loses nothing). No
// web server and no network access are involved.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <functional>

class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace kv::intake {

// Registers the scheme; must run before the QApplication is made (the
// client's main and the tests' mains call it). When run as root it also
// turns Chromium's sandbox off (it refuses to start otherwise).
void registerIntakeScheme();
QString intakeSchemeName();

class IntakeSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit IntakeSchemeHandler(QObject *parent = nullptr);
    void setPage(const QString &html) { m_html = html; }
    void requestStarted(QWebEngineUrlRequestJob *job) override;

Q_SIGNALS:
    void posted(const QStringList &values);

private:
    QString m_html;
};

// A web view with a profile of its own (nothing kept on disk), the handler
// installed, Enter in a one-line answer submitting the form.
class IntakePageView : public QObject {
    Q_OBJECT
public:
    explicit IntakePageView(QWidget *parent);
    ~IntakePageView() override;

    QWebEngineView *view() const { return m_view; }
    void showPage(const QString &html);
    bool loaded() const { return m_loaded; }
    // Submits the page's form (the one holding the contactid field); `done`
    // gets false when the page has no such form.
    void submit(const std::function<void(bool)> &done = {});
    // Runs a script in the page (the walks and tests fill answers with it).
    void runScript(const QString &script, const std::function<void(const QVariant &)> &done = {});
    void source(const std::function<void(const QString &)> &done);

Q_SIGNALS:
    void loadFinished(bool ok);
    void posted(const QStringList &values);

private:
    QWebEngineProfile *m_profile;
    IntakeSchemeHandler *m_handler;
    QPointer<QWebEngineView> m_view;
    bool m_loaded = false;
};

} // namespace kv::intake
