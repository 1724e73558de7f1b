// A window manager for tests under Xvfb: openbox, for a data row that asks for one.
#pragma once

#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QWindow>

namespace WindowManager {

// Whether openbox frames a new window yet: it announces itself well before it manages windows.
inline bool managesWindows()
{
    QWindow probe;
    probe.setGeometry(0, 0, 40, 40);
    probe.show();
    const bool framed = QTest::qWaitFor([&probe] { return !probe.frameMargins().isNull(); }, 10000);
    probe.destroy();
    return framed;
}

// Starts openbox when `wanted` and waits until it manages windows; the guard stops it. `started` tells whether
// what was wanted came up.
[[nodiscard]] inline auto start(QProcess &openbox, bool wanted, bool *started = nullptr)
{
    bool up = !wanted;
    if (wanted) {
        openbox.start(QStringLiteral("openbox"), {});
        up = openbox.waitForStarted() && managesWindows();
    }
    if (started)
        *started = up;
    return qScopeGuard([&openbox] {
        openbox.terminate();
        openbox.waitForFinished(5000);
    });
}

} // namespace WindowManager
