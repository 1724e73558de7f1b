#include "entries/entrieswindowcontroller.h"

#include "entries/entriesscreen.h"
#include "store/settings.h"
#include "ui/keymonitor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace {

const QString frameKey = QStringLiteral("Einträge");

} // namespace

EntriesWindowController::EntriesWindowController(EntriesModel &model, Settings &settings,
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
    window->setMinimumSize(680, 420);
    window->resize(760, 560);
    if (m_prepareWindow)
        m_prepareWindow(window);

    const QByteArray frame = m_settings.windowFrame(frameKey);
    if (frame.isEmpty() || !window->restoreGeometry(frame)) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect centred(QPoint(0, 0), window->size());
            centred.moveCenter(screen->availableGeometry().center());
            window->move(centred.topLeft());
        }
    }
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
    m_settings.setWindowFrame(frameKey, m_window->saveGeometry());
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
