#include "entries/entrieswindowcontroller.h"

#include "entries/entriesscreen.h"
#include "ui/keymonitor.h"
#include "ui/windowfit.h"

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

EntriesWindowController::~EntriesWindowController() = default;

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
    if (m_prepareWindow)
        m_prepareWindow(window);

    const QByteArray frame = m_settings.value(frameKey).toByteArray();
    const bool restored = !frame.isEmpty() && window->restoreGeometry(frame);
    // No larger than the screen, also where a large scale leaves it few device-independent pixels.
    const QScreen *screen = WindowFit::screenOf(*window);
    const QSize largest = screen ? WindowFit::largestContent(*window, screen->availableGeometry()) : QSize(760, 560);
    window->setMinimumSize(QSize(680, 420).boundedTo(largest));
    window->resize((restored ? window->size() : QSize(760, 560)).boundedTo(largest));
    if (screen && (!restored || !screen->availableGeometry().contains(window->geometry())))
        window->move(WindowFit::centred(*window, window->size(), screen->availableGeometry()));
    window->installEventFilter(this);
}

void EntriesWindowController::show()
{
    if (!m_window)
        createWindow();
    m_model.store().tick();
    m_model.reload(false);
    m_model.closeCard();
    QWidget *window = m_window.get();
    window->show();
    window->raise();
    window->activateWindow();
    if (QWindow *handle = window->windowHandle())
        handle->requestActivate();
    if (!m_monitor)
        m_monitor =
            std::make_unique<KeyMonitor>(window, [this](const KeyPress &key) { return m_model.handleKey(key); });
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
    if (watched == m_window.get()) {
        switch (event->type()) {
        case QEvent::Close:
            windowWillClose();
            break;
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
