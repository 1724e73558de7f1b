// The machine going to sleep and waking, from logind's PrepareForSleep on the system bus.
#pragma once

#include <QDBusConnection>
#include <QObject>

class SleepWatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SleepWatcher)

public:
    explicit SleepWatcher(QObject *parent = nullptr);
    explicit SleepWatcher(const QDBusConnection &system, QObject *parent = nullptr);
    ~SleepWatcher() override;

Q_SIGNALS:
    void willSleep();
    void didWake();

private Q_SLOTS:
    void onPrepareForSleep(bool start);

private:
    void takeInhibitor();
    void releaseInhibitor();

    QDBusConnection m_system;
    int m_inhibitorFd = -1;
    bool m_sleeping = false;
    // Answers to Inhibit calls made before a later sleep or release are dropped.
    quint64 m_inhibitRequest = 0;
};
