// The real program as a separate process under Xvfb: starting it, starting it once more, seeing its panel and
// pressing keys as a user would.
#pragma once

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>
#include <utility>

inline void xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    QVERIFY(tool.waitForFinished(10000));
    QCOMPARE(tool.exitCode(), 0);
}

// The window that has the keyboard, as xdotool names it.
inline QString activeWindow()
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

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

// Starts the real program on its own data folder and waits until its launch is over: the launch switch shows
// the panel once the hot key is grabbed, and a second launch hides it again. The environment serves later
// launches, with `extra` added; none when the program did not come up. Its output goes to the test's own unless
// `channels` says otherwise.
inline std::optional<QProcessEnvironment>
startLaunched(QProcess &app, const QString &dataFolder,
              QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels,
              const QList<std::pair<QString, QString>> &extra = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZEITFALTER_DATA_DIR"), dataFolder);
    for (const auto &[name, value] : extra)
        environment.insert(name, value);
    QProcessEnvironment launch = environment;
    launch.insert(QStringLiteral("ZEITFALTER_SHOW_PANEL"), QStringLiteral("1"));
    app.setProcessEnvironment(launch);
    app.setProcessChannelMode(channels);
    app.start(qEnvironmentVariable("ZEITFALTER_BINARY"), {});
    if (!app.waitForStarted() || !QTest::qWaitFor([] { return visiblePanels() == 1; }, 30000))
        return std::nullopt;
    if (launchAgain(environment) != 0 || !QTest::qWaitFor([] { return visiblePanels() == 0; }, 10000))
        return std::nullopt;
    return environment;
}

// The program started and launched on a data folder of its own, ended when this goes. `prepare` fills the
// folder first; `extra` is added to the program's environment.
struct LaunchedProgram
{
    QTemporaryDir data;
    QProcess app;
    std::optional<QProcessEnvironment> environment;

    explicit LaunchedProgram(const std::function<void(const QString &)> &prepare = {},
                             const QList<std::pair<QString, QString>> &extra = {})
    {
        if (prepare)
            prepare(data.path());
        environment = startLaunched(app, data.path(), QProcess::ForwardedChannels, extra);
    }
    LaunchedProgram(const LaunchedProgram &) = delete;
    LaunchedProgram &operator=(const LaunchedProgram &) = delete;
    ~LaunchedProgram()
    {
        app.terminate();
        app.waitForFinished(10000);
    }
};

// Waits for the panel to be shown or hidden, and for it to stay so.
inline bool panelSettles(int shown)
{
    if (!QTest::qWaitFor([shown] { return visiblePanels() == shown; }, 10000))
        return false;
    QTest::qWait(300);
    return visiblePanels() == shown;
}
