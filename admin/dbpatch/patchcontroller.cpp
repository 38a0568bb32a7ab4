/*
 * Runs the check and the patch synchronously and publishes the state a window mirrors.
 * examineAndPatch() wraps run(), which opens the data link, loads the definition, examines and
 * then patches. Meanwhile the patcher's callbacks write marks, progress and current line into the
 * members and emit changed(). The first error ends the run and reaches both the caller and
 * failed(). generate() is a separate path that writes the definition file instead.
 */
#include "patchcontroller.h"

#include "dbdefinition.h"

#include <db/connection.h>

#include <QDateTime>
#include <QLocale>

namespace kv::dbpatch {

QString PatchController::welcomeText()
{
    return QStringLiteral("This utility will check your existing Kelvaro database\ragainst a refrence copy and make "
                          "any structure changes\rnecessary to run version 5.0.  ");
}

QString PatchController::notNeededText()
{
    return QStringLiteral("Your database does not require any structure modifications.  ");
}

PatchController::PatchController(PatchOptions options, QString dataLink, QString definition, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_dataLink(std::move(dataLink)),
      m_definition(std::move(definition))
{
    m_header = welcomeText();
    // One mark per caption, because stepDone uses the step's number as the index into this list.
    m_stepMarks = QList<bool>(DatabasePatcher::stepCaptions().size(), false);
}

PatchController::~PatchController() = default;

void PatchController::setPage(Page page, const QString &header)
{
    // Both members are set before changed(), so a listener never sees the new page with the old
    // header.
    m_page = page;
    m_header = header;
    Q_EMIT changed();
}

Result<void> PatchController::examineAndPatch()
{
    Result<void> done = run();
    if (!done) {
        // Stored before the signals, so a slot of either one can already read lastError().
        m_lastError = done.error();
        Q_EMIT changed();
        Q_EMIT failed(m_lastError);
        return done;
    }
    // A run that stopped on an error keeps its window open, even with "auto".
    if (m_options.autoRun)
        Q_EMIT closeRequested();
    return done;
}

Result<void> PatchController::run()
{
    auto connection = db::Connection::openUdl(m_dataLink);
    if (!connection)
        return connection.failure();
    setPage(Page::Examining, examiningText());
    DatabasePatcher patcher(*connection, m_options);
    DatabasePatcher::Observer observer;
    observer.stepDone = [this](DatabasePatcher::Step step) {
        m_stepMarks[int(step)] = true;
        Q_EMIT changed();
    };
    observer.progress = [this](int done, int total) {
        m_progress = done;
        m_progressMaximum = total;
        Q_EMIT changed();
    };
    observer.itemStarted = [this](int item) {
        m_currentLine = item;
        Q_EMIT changed();
    };
    observer.itemDone = [this](int item) {
        m_patchMarks[item] = true;
        Q_EMIT changed();
    };
    patcher.setObserver(observer);
    // A definition that cannot be read stops the check before anything changes.
    auto reference = loadDefinition(m_definition);
    if (!reference)
        return reference.failure();
    if (auto ok = patcher.examine(*reference); !ok)
        return ok;
    // Nothing to patch counts as success. Finish is enabled before setPage(), so its one changed()
    // carries both, and with "auto" the caller still asks to close.
    if (!patcher.needed()) {
        m_finishEnabled = true;
        setPage(Page::NotNeeded, notNeededText());
        return {};
    }
    // Lines and marks must be in place before patch() starts, because itemDone indexes
    // m_patchMarks by item number.
    m_patchLines = patcher.patchLines();
    m_patchMarks = QList<bool>(m_patchLines.size(), false);
    setPage(Page::Patching, patchingText());
    if (auto ok = patcher.patch(); !ok)
        return ok; // the header keeps "performing", Finish stays disabled
    m_finishEnabled = true;
    setPage(Page::Patching, completedText());
    return {};
}

Result<void> PatchController::generate()
{
    setPage(Page::Generating, generatingText());
    auto connection = db::Connection::openUdl(m_dataLink);
    // A failed connection is turned into the same result type, so both kinds of error take the one
    // failure path below.
    Result<void> done = connection ? DatabasePatcher::generate(**connection, m_definition,
                                                               QLocale().toString(QDateTime::currentDateTime(),
                                                                                  QLocale::ShortFormat))
                                   : Result<void>(connection.failure());
    if (!done) {
        m_lastError = done.error();
        Q_EMIT failed(m_lastError);
        return done;
    }
    // Success closes the window whether or not "auto" was given.
    Q_EMIT closeRequested();
    return done;
}

} // namespace kv::dbpatch
