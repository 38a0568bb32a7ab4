/*
 * Fills in a launch item's stored parameters and starts its target. StartLaunchItem has
 * ExpandLaunchArguments split the text and ExpandLaunchParams replace the markers in each piece,
 * and only then looks at the target, so a value that cannot be read ends the launch before the
 * launcher is called. Failures travel back as a Result, worded for the step that failed.
 */
#include "launchparams.h"

#include <core/exception.h>
#include <launcher/launcher.h>

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace kv::inquiry {

namespace {

const QString kHost = QStringLiteral("\\h");
const QString kContact = QStringLiteral("\\cm");

} // namespace

Result<QString> ExpandLaunchParams(const QString &params, const LaunchValues &values)
{
    QString out;
    qsizetype at = 0;
    // The value callbacks may throw; the catch below turns a std::exception into an InvalidInput
    // result carrying its text.
    try {
        while (at < params.size()) {
            const qsizetype h = params.indexOf(kHost, at);
            const qsizetype cm = params.indexOf(kContact, at);
            // indexOf gives -1 for an absent marker, so a plain qMin would prefer -1 to a real
            // position. With h = 7 and cm = -1, marker becomes 7.
            qsizetype marker = h < 0 ? cm : (cm < 0 ? h : qMin(h, cm));
            if (marker < 0) {
                out += params.mid(at);
                break;
            }
            out += params.mid(at, marker - at);
            // In "\hNAME x" the marker is at 0 and end is 6, so the name is "NAME". The blank
            // itself stays in the output because the scan resumes at end.
            qsizetype end = params.indexOf(QLatin1Char(' '), marker);
            if (end < 0)
                end = params.size();
            const QString token = params.mid(marker, end - marker).trimmed();
            const bool host = token.startsWith(kHost);
            const QString name = token.mid(host ? kHost.size() : kContact.size());
            if (host) {
                if (!values.inquiryColumn)
                    return makeError(ErrorKind::InvalidInput, QStringLiteral("Unsupported field %1").arg(name));
                out += values.inquiryColumn(name);
            } else {
                if (!values.contactField)
                    return makeError(ErrorKind::InvalidInput, QStringLiteral("Unsupported field %1").arg(name));
                out += values.contactField(name);
            }
            at = end;
        }
    } catch (const std::exception &e) {
        return makeError(ErrorKind::InvalidInput, QString::fromUtf8(e.what()));
    }
    return out;
}

Result<QStringList> ExpandLaunchArguments(const QString &params, const LaunchValues &values)
{
    QStringList arguments;
    for (const QString &argument : QProcess::splitCommand(params.trimmed())) {
        auto expanded = ExpandLaunchParams(argument, values);
        if (!expanded)
            return expanded.failure();
        arguments << *expanded;
    }
    return arguments;
}

QString launchParseErrorText(const QString &error)
{
    return QStringLiteral("Unable to parse the launchpad parameters.\r\n") + error;
}

QString launchStartErrorText(const QString &error) { return QStringLiteral("Unable to execute the launchpad item\r\n") + error; }

Result<void> StartLaunchItem(launch::Launcher &launcher, const QString &target, const QString &params, const LaunchValues &values)
{
    auto arguments = ExpandLaunchArguments(params, values);
    if (!arguments)
        return arguments.failure().reworded(launchParseErrorText(arguments.error())).as(ErrorKind::InvalidInput);
    const QString file = target.trimmed();
    if (file.isEmpty())
        return makeError(ErrorKind::InvalidInput, launchStartErrorText(QStringLiteral("The launch item names no file.")));
    const QFileInfo info(file);
    const QUrl url(file);
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")
                     || scheme == QLatin1String("mailto");
    Result<void> started;
    // An existing path wins over its reading as a web address. A target with a scheme other than
    // the four above goes on to the file branches.
    if (!info.exists() && url.isValid() && web) {
        started = launcher.openUrl(url);
    } else if (info.isFile() && info.isExecutable()) {
        // Only this branch passes the arguments on. A relative target is resolved against the
        // current directory.
        auto pid = launcher.startProgram(info.absoluteFilePath(), *arguments);
        if (!pid)
            started = pid.failure();
    } else {
        started = launcher.openDocument(file);
    }
    if (!started)
        return started.failure().reworded(launchStartErrorText(started.error()));
    return {};
}

} // namespace kv::inquiry
