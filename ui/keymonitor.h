// Offers every key press of one window to a handler before the window's focused widget and its shortcuts see
// it; a consumed key goes no further, any other goes its usual way. Removed when destroyed.
#pragma once

#include "platform/keypress.h"
#include "store/wallclock.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class KeyMonitor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyMonitor)

public:
    // True when the key press was consumed.
    using Handler = std::function<bool(const KeyPress &)>;

    KeyMonitor(QWidget *window, Handler handler, MonotonicClock monotonic = monotonicNow, QObject *parent = nullptr);
    ~KeyMonitor() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct KeySignature
    {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat = false;
        bool operator==(const KeySignature &other) const = default;
    };
    // A key decided on at the shortcut check, until its press arrives.
    struct OfferedKey
    {
        KeySignature signature;
        quint64 timestamp = 0;
        bool consumed = false;
        std::chrono::steady_clock::time_point offered;
    };

    bool isFirstReceiver(QObject *watched) const;
    void forgetExpired();
    qsizetype heldOffer(const KeySignature &signature, quint64 timestamp) const;
    bool takeHeld(qsizetype index);
    std::optional<bool> takeOffer(const KeySignature &signature, quint64 timestamp);

    QPointer<QWidget> m_window;
    Handler m_handler;
    MonotonicClock m_monotonic;
    QList<OfferedKey> m_offered;
};
