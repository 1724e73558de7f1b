// The real program as a separate process under Xvfb: starting it once more and seeing its panel.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The ids of the mapped windows that match the search criteria.
inline QStringList visibleWindows(const QStringList &criteria)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"),
               QStringList{QStringLiteral("search"), QStringLiteral("--onlyvisible")} + criteria);
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// The application's mapped windows apart from the entries and the settings window: the panel.
inline int visiblePanels()
{
    QStringList windows = visibleWindows({QStringLiteral("--class"), QStringLiteral("zeitfalter")});
    for (const QString &other :
         visibleWindows({QStringLiteral("--name"), QStringLiteral("^(Einträge|Einstellungen)$")}))
        windows.removeAll(other);
    return int(windows.size());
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
