#include "app/waitingdialog.h"

#include "platform/windowactivation.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

WaitingDialog::WaitingDialog(QObject *parent) : QObject(parent)
{}

WaitingDialog::~WaitingDialog()
{
    watch(nullptr);
}

bool WaitingDialog::bringToFront()
{
    QWidget *dialog = QApplication::activeModalWidget();
    if (!dialog)
        return false;
    // Qt's file dialog that hands over to GTK's chooser waits unseen; the chooser is what the user answers.
    QWindow *window = dialog->windowHandle();
    const bool shown = window && window->isVisible();
    if (shown)
        bringWindowToFront(window);
    else if (!bringForeignWindowToFront())
        dialog->activateWindow();
    return true;
}

void WaitingDialog::awaitAnswer()
{
    look();
}

// A dialog that goes may leave the next one waiting, as the range dialog leaves the save dialog: looked at once the
// code that answered it has gone on.
bool WaitingDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watched && event->type() == QEvent::Hide)
        QMetaObject::invokeMethod(this, &WaitingDialog::look, Qt::QueuedConnection);
    return false;
}

void WaitingDialog::look()
{
    QWidget *dialog = QApplication::activeModalWidget();
    watch(dialog);
    if (!dialog)
        Q_EMIT answered();
}

void WaitingDialog::watch(QWidget *dialog)
{
    if (m_watched == dialog)
        return;
    if (m_watched) {
        m_watched->removeEventFilter(this);
        disconnect(m_watched, nullptr, this, nullptr);
    }
    m_watched = dialog;
    if (!dialog)
        return;
    dialog->installEventFilter(this);
    connect(dialog, &QObject::destroyed, this, &WaitingDialog::look, Qt::QueuedConnection);
}
