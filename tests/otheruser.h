// Child processes of the test, and among them those of another local user, "nobody" (uid 65534), for what a
// stranger can do to the user's files.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

// Runs `work` in a child process and gives what it returned. With `stay`, the child then stays until it is
// killed, so that what it took stays taken; `*stay` is its process id.
inline QByteArray inChildProcess(const std::function<QByteArray()> &work, pid_t *stay = nullptr)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "<pipe failed>";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const QByteArray result = work();
        [[maybe_unused]] const auto written = ::write(fds[1], result.constData(), size_t(result.size()));
        ::close(fds[1]);
        while (stay)
            ::pause();
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray result;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, n);
    ::close(fds[0]);
    if (stay)
        *stay = child;
    else
        ::waitpid(child, nullptr, 0);
    return result;
}

// Processes of "nobody", each with the same home folder of its own and no runtime folder. Only root can start them.
class OtherUser
{
public:
    static constexpr uid_t uid = 65534;

    OtherUser() { [[maybe_unused]] const int owned = ::chown(QFile::encodeName(m_home.path()).constData(), uid, uid); }
    ~OtherUser()
    {
        if (m_holder > 0) {
            ::kill(m_holder, SIGKILL);
            ::waitpid(m_holder, nullptr, 0);
        }
    }
    OtherUser(const OtherUser &) = delete;
    OtherUser &operator=(const OtherUser &) = delete;

    static bool available() { return geteuid() == 0; }

    // Runs `work` in a process of the other user and gives what it returned.
    QByteArray run(const std::function<QByteArray()> &work) { return start(work, false); }

    // Runs `work` in a process of the other user that then stays until this object goes, so that what it took (a
    // lock, a name) stays taken. Gives whether `work` succeeded.
    bool hold(const std::function<bool()> &work)
    {
        return start([&] { return work() ? QByteArray("1") : QByteArray("0"); }, true) == "1";
    }

private:
    QByteArray start(const std::function<QByteArray()> &work, bool stay)
    {
        return inChildProcess(
            [&] {
                if (::setgid(uid) != 0 || ::setuid(uid) != 0)
                    return QByteArray("<setuid failed>");
                qputenv("HOME", QFile::encodeName(m_home.path()));
                qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("cache"))));
                qunsetenv("XDG_RUNTIME_DIR");
                return work();
            },
            stay ? &m_holder : nullptr);
    }

    QTemporaryDir m_home;
    pid_t m_holder = -1;
};
