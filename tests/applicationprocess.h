// The real program as a separate process under Xvfb: starting it once more and seeing its panel.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The application's mapped windows; the panel is its only one.
inline int visiblePanels()
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--class"), QStringLiteral("zeitfalter")});
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).size();
}

// Starts the program a second time, which hands over to the running one; its exit code, -1 when it did not end.
inline int launchAgain(const QProcessEnvironment &environment)
{
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(qEnvironmentVariable("ZEITFALTER_BINARY"), {});
    if (!second.waitForFinished(10000) || second.exitStatus() != QProcess::NormalExit)
        return -1;
    return second.exitCode();
}
