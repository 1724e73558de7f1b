// Offers every key press of one window to a handler before the window's focused widget and its shortcuts see
// it; a consumed key goes no further, any other goes its usual way. Removed when destroyed.
#pragma once

#include "platform/keypress.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class KeyMonitor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyMonitor)

public:
    // True when the key press was consumed.
    using Handler = std::function<bool(const KeyPress &)>;

    KeyMonitor(QWidget *window, Handler handler, QObject *parent = nullptr);
    ~KeyMonitor() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct KeySignature
    {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
        quint64 timestamp = 0;
        bool autoRepeat = false;
        bool operator==(const KeySignature &other) const = default;
    };
    struct OfferedKey
    {
        KeySignature signature;
        bool consumed = false;
    };

    bool isFirstReceiver(QObject *watched) const;

    QPointer<QWidget> m_window;
    Handler m_handler;
    std::optional<OfferedKey> m_offered;
};
