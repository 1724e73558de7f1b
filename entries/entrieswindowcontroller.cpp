#include "entries/entrieswindowcontroller.h"

#include "entries/entriesscreen.h"
#include "ui/keymonitor.h"
#include "ui/painthold.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace {

const QString frameKey = QStringLiteral("Einträge");

} // namespace

EntriesWindowController::EntriesWindowController(EntriesModel &model, QSettings &settings,
                                                 std::function<void(QWidget *)> prepareWindow, QObject *parent)
    : QObject(parent), m_model(model), m_settings(settings), m_prepareWindow(std::move(prepareWindow))
{}

// The window closes as it goes: that close is not the user's.
EntriesWindowController::~EntriesWindowController()
{
    if (m_handle)
        m_handle->removeEventFilter(this);
    m_window.reset();
}

void EntriesWindowController::createWindow()
{
    m_window = std::make_unique<QWidget>(nullptr, Qt::Window);
    QWidget *window = m_window.get();
    window->setObjectName(QStringLiteral("entriesWindow"));
    window->setWindowTitle(QStringLiteral("Einträge"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setAttribute(Qt::WA_QuitOnClose, false);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new EntriesScreen(m_model));
    window->setMinimumSize(680, 420);
    window->resize(760, 560);
    if (m_prepareWindow)
        m_prepareWindow(window);

    const QByteArray frame = m_settings.value(frameKey).toByteArray();
    if (frame.isEmpty() || !window->restoreGeometry(frame)) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect centred(QPoint(0, 0), window->size());
            centred.moveCenter(screen->availableGeometry().center());
            window->move(centred.topLeft());
        }
    }
    window->installEventFilter(this);
    m_paintHold = new PaintHold(window);
}

void EntriesWindowController::show()
{
    if (!m_window)
        createWindow();
    m_model.store().tick();
    m_model.reload(false);
    m_model.closeCard();
    QWidget *window = m_window.get();
    m_paintHold->untilActive();
    window->show();
    watchClose();
    window->raise();
    window->activateWindow();
    if (QWindow *handle = window->windowHandle())
        handle->requestActivate();
    if (!m_monitor)
        m_monitor =
            std::make_unique<KeyMonitor>(window, [this](const KeyPress &key) { return m_model.handleKey(key); });
}

// Qt destroys a top-level's native window when its close is accepted; the close is taken here instead and
// the window hidden, so every show maps the same window again.
void EntriesWindowController::watchClose()
{
    QWindow *handle = m_window->windowHandle();
    if (!handle || handle == m_handle)
        return;
    m_handle = handle;
    handle->installEventFilter(this);
}

void EntriesWindowController::windowWillClose()
{
    m_monitor.reset();
    m_model.setMode(EntriesModel::List{});
    saveFrame();
}

void EntriesWindowController::saveFrame()
{
    m_settings.setValue(frameKey, m_window->saveGeometry());
}

bool EntriesWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_handle && event->type() == QEvent::Close) {
        windowWillClose();
        m_window->hide();
        return true;
    }
    if (watched == m_window.get()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (m_window->isVisible())
                saveFrame();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
