/*
 * Measures what a repeat open of a window sends to the X server. The window is opened once
 * unmeasured; then each round closes it, starts a fresh UploadCounter, opens it again and reads
 * the counter once the paints have settled. The medians of all rounds go into the returned text. A
 * wait that fails ends the run with a "not counted" text and drops the rounds so far.
 */
#include "bench/uploadsperopen.h"

#include "uploadcounter.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

// Sorts its own copy. With an even count it takes the upper middle value, so 10 values give the
// sixth smallest. It needs at least one value.
template <class T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Until its paints are done: a screen moves the focus 50 ms after it is shown.
bool opened(QWidget *window)
{
    const bool active = QTest::qWaitForWindowActive(window);
    QTest::qWait(300);
    return active;
}

// Until the window system has taken the focus away, as between two key presses.
bool closed(QWidget *window)
{
    return QTest::qWaitFor(
        [window] { return !window->isVisible() && QGuiApplication::focusWindow() != window->windowHandle(); });
}

} // namespace

QString uploadsPerOpen(const WindowOpening &opening, int opens)
{
    if (QGuiApplication::platformName() != u"xcb")
        return QStringLiteral("not counted: needs an X display and QT_QPA_PLATFORM=xcb");
    std::vector<double> windows;
    std::vector<int> requests;
    opening.open();
    if (!opened(opening.window))
        return QStringLiteral("not counted: the window did not become active");
    for (int i = 0; i < opens; ++i) {
        opening.close();
        if (!closed(opening.window))
            return QStringLiteral("not counted: the window did not close");
        UploadCounter uploads(opening.window->winId());
        opening.open();
        if (!opened(opening.window))
            return QStringLiteral("not counted: the window did not become active");
        windows.push_back(uploads.windowsWorth(opening.window->size()));
        requests.push_back(uploads.requests());
    }
    return QStringLiteral("%1 windows in %2 drawing requests per open (median of %3)")
        .arg(median(windows), 0, 'f', 2)
        .arg(median(requests))
        .arg(opens);
}
