// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main loop, so the process quits in order.
#pragma once

#include <QObject>

class QSocketNotifier;

class UnixSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnixSignals)

public:
    explicit UnixSignals(QObject *parent = nullptr);
    ~UnixSignals() override;

Q_SIGNALS:
    void quitRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};
