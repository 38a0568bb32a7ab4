/*
 * Shows an intake form's HTML in a web view and brings the answers back without a server.
 * showPage() hands the HTML to the scheme handler and loads the page address, which the handler
 * answers from memory. Submitting the form asks the same handler for /InternalIntakeForm, and the
 * values in the query go out through posted(). The scheme has to be registered before the
 * application object is created.
 */
#include "intakeweb.h"

#include <intake/intakehtml.h>

#include <QBuffer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>

#include <unistd.h>

namespace kv::intake {

namespace {
const char kScheme[] = "kvintake";

QUrl pageUrl()
{
    return QUrl(QStringLiteral("kvintake://intake/page"));
}

// Enter in a one-line answer submits the form, as it does in a form with one field.
const char kEnterScript[] = R"(
document.addEventListener('keydown', function (e) {
  var t = e.target;
  if (e.key === 'Enter' && t && t.tagName === 'INPUT' && (t.type === 'text' || t.type === 'checkbox') && t.form) {
    e.preventDefault();
    t.form.submit();
  }
}, true);
)";
} // namespace

QString intakeSchemeName()
{
    return QString::fromLatin1(kScheme);
}

void registerIntakeScheme()
{
    // An unknown scheme comes back with an empty name, so only a repeated call stops here.
    if (QWebEngineUrlScheme::schemeByName(kScheme).name() == kScheme)
        return;
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    // Chromium does not start as root with its sandbox on. Here and below, a value already in the
    // environment is kept.
    if (geteuid() == 0) {
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS") && qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
}

IntakeSchemeHandler::IntakeSchemeHandler(QObject *parent) : QWebEngineUrlSchemeHandler(parent) {}

void IntakeSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    const QString path = url.path();
    if (path == QLatin1String("/page")) {
        // Owned by the job, because reply() goes on reading from it after this method has
        // returned.
        auto *buffer = new QBuffer(job);
        buffer->setData(m_html.toUtf8());
        buffer->open(QIODevice::ReadOnly);
        job->reply("text/html;charset=utf-8", buffer);
        return;
    }
    if (path.compare(QLatin1String("/InternalIntakeForm"), Qt::CaseInsensitive) == 0) {
        // The fully encoded query is plain ASCII, so toLatin1() loses nothing: a space written as
        // %20 is still %20 when ParseIntakeQuery() gets it.
        const QStringList values = ParseIntakeQuery(url.query(QUrl::FullyEncoded).toLatin1());
        // The page stays as it is; the window decides what happens next.
        job->fail(QWebEngineUrlRequestJob::RequestAborted);
        // Queued, so a listener that loads another page or closes the window runs after this
        // request has been dealt with, not inside it.
        QMetaObject::invokeMethod(this, [this, values] { Q_EMIT posted(values); }, Qt::QueuedConnection);
        return;
    }
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

IntakePageView::IntakePageView(QWidget *parent) : QObject(parent)
{
    registerIntakeScheme(); // in case the program did not (a late call only sets the environment)
    m_profile = new QWebEngineProfile(this); // off the record: nothing on disk
    m_handler = new IntakeSchemeHandler(this);
    m_profile->installUrlSchemeHandler(kScheme, m_handler);
    QWebEngineScript enter;
    enter.setName(QStringLiteral("kv-enter-submits"));
    enter.setInjectionPoint(QWebEngineScript::DocumentReady);
    enter.setWorldId(QWebEngineScript::MainWorld);
    enter.setSourceCode(QString::fromLatin1(kEnterScript));
    m_profile->scripts()->insert(enter);
    m_view = new QWebEngineView(parent);
    auto *page = new QWebEnginePage(m_profile, m_view);
    m_view->setPage(page);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // Set before the signal goes out, so listeners already see the new state.
        m_loaded = ok;
        Q_EMIT loadFinished(ok);
    });
    connect(m_handler, &IntakeSchemeHandler::posted, this, &IntakePageView::posted);
}

IntakePageView::~IntakePageView()
{
    // The page goes before its profile.
    delete m_view;
}

void IntakePageView::showPage(const QString &html)
{
    m_loaded = false;
    // The handler needs the new HTML before the load asks for it.
    m_handler->setPage(html);
    m_view->load(pageUrl());
}

// Finds the form through its contactid field. `done` gets false if there is no such field or form,
// and true once the submit was started; the answers themselves arrive through posted().
void IntakePageView::submit(const std::function<void(bool)> &done)
{
    runScript(QStringLiteral("(function(){var c=document.getElementById('contactid');"
                             "if(!c||!c.form)return false;c.form.submit();return true;})()"),
              [done](const QVariant &result) {
                  if (done)
                      done(result.toBool());
              });
}

// Returns at once; the script's result comes later through `done`, which may be empty.
void IntakePageView::runScript(const QString &script, const std::function<void(const QVariant &)> &done)
{
    m_view->page()->runJavaScript(script, QWebEngineScript::MainWorld, [done](const QVariant &v) {
        if (done)
            done(v);
    });
}

void IntakePageView::source(const std::function<void(const QString &)> &done)
{
    m_view->page()->toHtml([done](const QString &html) { done(html); });
}

} // namespace kv::intake
