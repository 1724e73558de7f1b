#include "entries/entrieswindowcontroller.h"

#include "entries/entriesscreen.h"
#include "store/settings.h"
#include "ui/keymonitor.h"
#include "ui/painthold.h"
#include "ui/windowfit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDataStream>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace {

const QString frameKey = QStringLiteral("Einträge");

// A frame as QWidget::saveGeometry() writes it (format 3: frame, normal geometry, screen, states, screen width,
// geometry) with the window's size changed; nothing for a frame of another format.
std::optional<QByteArray> resizedFrame(const QByteArray &frame, QSize size)
{
    QDataStream in(frame);
    in.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect outer;
    QRect normal;
    qint32 screen = 0;
    quint8 maximized = 0;
    quint8 fullScreen = 0;
    qint32 screenWidth = 0;
    QRect geometry;
    in >> magic >> major >> minor >> outer >> normal >> screen >> maximized >> fullScreen >> screenWidth >> geometry;
    if (in.status() != QDataStream::Ok || magic != 0x1D9D0CB || major != 3)
        return std::nullopt;
    outer.setSize(outer.size() + size - normal.size());
    normal.setSize(size);
    geometry.setSize(size);
    QByteArray resized;
    QDataStream out(&resized, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_0);
    out << magic << major << minor << outer << normal << screen << maximized << fullScreen << screenWidth << geometry;
    return resized;
}

} // namespace

EntriesWindowController::EntriesWindowController(EntriesModel &model, Settings &settings,
                                                 std::function<void(QWidget *)> prepareWindow,
                                                 std::function<bool()> positionsKnown, QObject *parent)
    : QObject(parent), m_model(model), m_settings(settings), m_prepareWindow(std::move(prepareWindow)),
      m_positionsKnown(std::move(positionsKnown))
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
    if (m_prepareWindow)
        m_prepareWindow(window);

    const QByteArray frame = m_settings.windowFrame(frameKey);
    const bool restored = !frame.isEmpty() && window->restoreGeometry(frame);
    // No larger than the screen, also where a large scale leaves it few device-independent pixels.
    const QScreen *screen = WindowFit::screenOf(*window);
    const QSize largest = screen ? WindowFit::largestContent(*window, screen->availableGeometry()) : QSize(760, 560);
    window->setMinimumSize(QSize(680, 420).boundedTo(largest));
    window->resize((restored ? window->size() : QSize(760, 560)).boundedTo(largest));
    if (screen && (!restored || !screen->availableGeometry().contains(window->geometry())))
        window->move(WindowFit::centred(*window, window->size(), screen->availableGeometry()));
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
    if (m_positionsKnown())
        m_settings.setWindowFrame(frameKey, m_window->saveGeometry());
    else if (const std::optional<QByteArray> frame = storedPositionWithSize())
        m_settings.setWindowFrame(frameKey, *frame);
}

// Where the platform keeps positions to itself it reports one of its own, which a later run with positions would
// open the window at: the frame stored before keeps its position and takes the new size. Nothing when none is.
std::optional<QByteArray> EntriesWindowController::storedPositionWithSize() const
{
    const QByteArray stored = m_settings.windowFrame(frameKey);
    return stored.isEmpty() ? std::nullopt : resizedFrame(stored, m_window->size());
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
