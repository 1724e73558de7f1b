/*
 * A signal handler writes the signal's number as one byte into a socket pair, and a notifier on
 * the other end wakes the event loop, where it is read and emitted as quitRequested. The handler
 * takes no context, so both ends are globals shared by the whole process, which allows one
 * instance at a time.
 */
#include "platform/unixsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Only async-signal-safe work here: hand the number to the main loop. A full pipe drops the number; the
// interrupted code still finds its errno as it was.
void onSignal(int number)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
    errno = savedErrno;
}

void warnFailed(const char *what, int number)
{
    qWarning("Signal %s: %s fehlgeschlagen (%s)", sigabbrev_np(number), what, std::strerror(errno));
}

} // namespace

UnixSignals::UnixSignals(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        qWarning("Signale können nicht abgefangen werden.");
        return;
    }
    ::fcntl(signalPipe[0], F_SETFL, O_NONBLOCK);
    // The notifier exists before the handlers are installed, so a signal that arrives at once
    // already has a reader.
    m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignals::readSignal);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : handledSignals) {
        if (::sigaction(number, &action, nullptr) != 0)
            warnFailed("sigaction", number);
    }
}

UnixSignals::~UnixSignals()
{
    // Handlers go before the descriptors close; otherwise a late signal would write to a closed or
    // reused descriptor.
    for (const int number : handledSignals) {
        if (::signal(number, SIG_DFL) == SIG_ERR)
            warnFailed("signal", number);
    }
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void UnixSignals::readSignal()
{
    // One byte per activation; the notifier fires again while more are queued. SIGTERM arrives as
    // 15.
    unsigned char byte = 0;
    if (::read(signalPipe[1], &byte, 1) == 1)
        Q_EMIT quitRequested(byte);
}
