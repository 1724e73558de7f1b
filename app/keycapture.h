// Every key press of the application, whichever window has the focus, goes to a handler first.
#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;

class KeyCapture final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyCapture)

public:
    // Answers true to consume the press; it then reaches no window and triggers no shortcut.
    using Handler = std::function<bool(const QKeyEvent &event)>;

    explicit KeyCapture(Handler handler, QObject *parent = nullptr);
    ~KeyCapture() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Handler m_handler;
};

// Shift, Control, Alt, Super and the like on their own.
bool isModifierKey(int key);
