#include "app/statusitemcontroller.h"

#include "app/menucard.h"
#include "app/statusicons.h"
#include "platform/statusnotifieritem.h"
#include "store/durationtext.h"
#include "store/settings.h"
#include "store/typedtext.h"
#include "ui/windowfit.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QWidgetAction>

namespace {

const QString runningText = QStringLiteral("Timer läuft");

// The card as text items in the card's order; the day's total and billed time close it.
QStringList cardLines(const MenuCard::Texts &texts)
{
    QStringList lines =
        texts.running ? QStringList{texts.status, texts.customer, texts.time} : QStringList{MenuCard::idleText};
    return lines << texts.total << texts.billed;
}

// The name of each card line, which keeps its item id for hosts across the menu's rebuilds.
QStringList cardLineNames(bool running)
{
    QStringList names =
        running ? QStringList{QStringLiteral("cardStatus"), QStringLiteral("cardCustomer"), QStringLiteral("cardTime")}
                : QStringList{QStringLiteral("cardIdle")};
    return names << QStringLiteral("cardTotal") << QStringLiteral("cardBilled");
}

// Menu texts treat "&" as a mnemonic; customer names must show as typed.
QString menuText(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

// Where the first `count` user-perceived characters end (an accent or an emoji is one); the text's length
// when it has fewer.
qsizetype graphemesEnd(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (int i = 0; i < count; ++i) {
        if (finder.toNextBoundary() == -1)
            return text.size();
    }
    return finder.position();
}

// The hot key as the menu shows it. The stored modifiers are the global hot key's: control is the
// Control key, option Alt, command Super. Only a one-character key name gives a shortcut.
QKeySequence hotKeySequence(const HotKeyCombo &combo)
{
    if (combo.key.isEmpty() || graphemesEnd(combo.key, 1) != combo.key.size())
        return {};
    static const QHash<QString, Qt::Key> glyphs{
        {QStringLiteral("↩"), Qt::Key_Return}, {QStringLiteral("⇥"), Qt::Key_Tab},  {QStringLiteral("←"), Qt::Key_Left},
        {QStringLiteral("→"), Qt::Key_Right},  {QStringLiteral("↓"), Qt::Key_Down}, {QStringLiteral("↑"), Qt::Key_Up},
    };
    int key = glyphs.value(combo.key, Qt::Key_unknown);
    if (key == Qt::Key_unknown) {
        const QKeySequence parsed = QKeySequence::fromString(combo.key.toUpper(), QKeySequence::PortableText);
        if (parsed.count() != 1 || parsed[0].keyboardModifiers() != Qt::NoModifier)
            return {};
        key = parsed[0].key();
    }
    int modifiers = 0;
    if (combo.carbonModifiers & HotKeyCombo::controlKey)
        modifiers |= Qt::CTRL;
    if (combo.carbonModifiers & HotKeyCombo::optionKey)
        modifiers |= Qt::ALT;
    if (combo.carbonModifiers & HotKeyCombo::shiftKey)
        modifiers |= Qt::SHIFT;
    if (combo.carbonModifiers & HotKeyCombo::cmdKey)
        modifiers |= Qt::META;
    return QKeySequence(key | modifiers);
}

} // namespace

StatusItemController::StatusItemController(DayStore &store, const Settings &settings,
                                           std::unique_ptr<StatusNotifierItem> item, QObject *parent)
    : QObject(parent), m_store(store), m_settings(settings), m_item(item.release()), m_menu(std::make_unique<QMenu>()),
      m_hostMenu(std::make_unique<QMenu>()), m_refresh(this, [this] {
          if (m_hostMenuOpen)
              updateHostCard();
          else if (m_lastRunning != m_hostCardRunning)
              fillMenu(*m_hostMenu, true);
      })
{
    m_item->setParent(this);
    m_item->setTitle(QStringLiteral("Zeitfalter"));
    m_item->setIconThemePath(StatusIcons::themePath());
    m_item->setMenu(m_hostMenu.get());

    m_menu->setObjectName(QStringLiteral("statusMenu"));
    m_menu->installEventFilter(this);
    m_hostMenu->setObjectName(QStringLiteral("statusHostMenu"));
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] {
        if (m_menu->isEmpty())
            fillMenu(*m_menu, false);
    });
    connect(m_hostMenu.get(), &QMenu::aboutToShow, this, [this] {
        fillMenu(*m_hostMenu, true);
        m_hostMenuOpen = true;
    });
    connect(m_hostMenu.get(), &QMenu::aboutToHide, this, [this] { m_hostMenuOpen = false; });
    // Some hosts (Xfce's) size the menu from the items they hold when it opens, before our answer to the opening
    // reaches them: the items they hold follow the running state and the hot key at once.
    connect(&m_settings, &Settings::hotKeyChanged, this, [this] { fillMenu(*m_hostMenu, true); });
    // Our popup closes on its own; emptying it afterwards frees the card and its connections.
    connect(m_menu.get(), &QMenu::aboutToHide, this, [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_menu->isVisible())
                    m_menu->clear();
            },
            Qt::QueuedConnection);
    });

    for (const auto signal : {&StatusNotifierItem::activated, &StatusNotifierItem::secondaryActivated,
                              &StatusNotifierItem::contextMenuRequested}) {
        connect(m_item, signal, this, &StatusItemController::popup);
    }
    // The lists change only in a re-read, and a new billing increment comes with one.
    for (const auto signal : {&DayStore::nowChanged, &DayStore::reloaded}) {
        connect(&m_store, signal, this, [this] {
            refresh();
            if (m_hostMenuOpen || m_lastRunning != m_hostCardRunning)
                m_refresh.request();
        });
    }

    fillMenu(*m_hostMenu, true);
    refresh();
}

StatusItemController::~StatusItemController() = default;

QString StatusItemController::statusTitle(const std::optional<DayStore::Row> &running, Instant now)
{
    if (!running)
        return {};
    const Texte &texte = running->texte;
    QString label = !texte.kunde.isEmpty() ? texte.kunde : !texte.projekt.isEmpty() ? texte.projekt : texte.aufgabe;

    if (graphemesEnd(label, 18) < label.size())
        label = TypedText::trimmedBlanks(QStringView(label).left(graphemesEnd(label, 17))) + QChar(0x2026);

    return label + u' ' + formatDuration(running->seconds(now));
}

void StatusItemController::refresh()
{
    const std::optional<DayStore::Row> running = m_store.runningRow();
    const QString title = statusTitle(running, m_store.now());
    const bool isRunning = running.has_value();
    const bool titleChanged = !m_lastTitle || *m_lastTitle != title;
    const bool runningChanged = !m_lastRunning || *m_lastRunning != isRunning;
    if (!titleChanged && !runningChanged)
        return;

    if (titleChanged) {
        m_item->setLabel(title, title);
        m_lastTitle = title;
    }
    if (runningChanged) {
        m_lastRunning = isRunning;
        const QString name = isRunning ? StatusIcons::running : StatusIcons::idle;
        const QIcon icon = StatusIcons::icon(name);
        m_item->setIcon(icon.isNull() ? QString() : name, icon);
    }
    // The tool tip is what screen readers and hosts without a label have.
    QStringList description{title};
    if (!m_notice.isEmpty())
        description.append(m_notice);
    description.removeAll(QString());
    m_item->setToolTip(isRunning ? runningText : MenuCard::idleText, description.join(u'\n'));
}

void StatusItemController::setNotice(const QString &notice)
{
    if (notice == m_notice)
        return;
    m_notice = notice;
    m_lastTitle.reset();
    refresh();
}

void StatusItemController::popup(const QPoint &pos)
{
    if (m_menu->isVisible())
        return;
    // Filled before it opens, so that it is placed by its real size: Qt would keep it inside the whole screen
    // only, over a panel at the screen's edge.
    fillMenu(*m_menu, false);
    QScreen *screen = QGuiApplication::screenAt(pos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    m_menu->popup(screen ? WindowFit::popupAt(pos, m_menu->sizeHint(), screen->availableGeometry()) : pos);
}

// While our popup is open its items' shortcuts choose them, as a menu's key equivalents do. Qt's own shortcut
// handling leaves them alone: a menu that hangs in no window gives its actions no context.
bool StatusItemController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_menu.get() || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *press = static_cast<QKeyEvent *>(event);
    const QKeySequence keys(
        QKeyCombination(press->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier), Qt::Key(press->key())));
    const QList<QAction *> actions = m_menu->actions();
    for (QAction *action : actions) {
        if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == keys) {
            // As a click: the menu closes, then the command runs.
            m_menu->hide();
            action->trigger();
            event->accept();
            return true;
        }
    }
    return false;
}

QAction *StatusItemController::addCommand(QMenu &menu, const QString &name, const QString &title,
                                          void (StatusItemController::*request)())
{
    QAction *action = menu.addAction(title);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, request);
    return action;
}

void StatusItemController::fillMenu(QMenu &menu, bool forHost)
{
    if (forHost)
        m_hostCardLines.clear();
    menu.clear();
    if (forHost) {
        addCardLines(menu);
    } else {
        auto *card = new QWidgetAction(&menu);
        card->setDefaultWidget(new MenuCard(m_store));
        menu.addAction(card);
    }
    menu.addSeparator()->setObjectName(QStringLiteral("cardSeparator"));

    // The shortcuts are shown, and work only inside the open menu.
    const auto shortcut = [](QAction *action, const QKeySequence &keys) {
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetShortcut);
    };
    shortcut(addCommand(menu, QStringLiteral("togglePanel"), QStringLiteral("Liste öffnen"),
                        &StatusItemController::panelToggleRequested),
             hotKeySequence(m_settings.hotKey()));
    shortcut(addCommand(menu, QStringLiteral("exportToday"), QStringLiteral("Export heute"),
                        &StatusItemController::exportTodayRequested),
             QKeySequence(Qt::CTRL | Qt::Key_E));
    shortcut(addCommand(menu, QStringLiteral("exportRange"), QStringLiteral("Export Zeitraum …"),
                        &StatusItemController::exportRangeRequested),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    shortcut(addCommand(menu, QStringLiteral("showEntries"), QStringLiteral("Einträge …"),
                        &StatusItemController::entriesRequested),
             QKeySequence(Qt::CTRL | Qt::Key_L));
    menu.addSeparator()->setObjectName(QStringLiteral("commandSeparator"));
    addCommand(menu, QStringLiteral("reimportProjects"), QStringLiteral("Projektliste neu einlesen"),
               &StatusItemController::projectReimportRequested);
    shortcut(addCommand(menu, QStringLiteral("showSettings"), QStringLiteral("Einstellungen …"),
                        &StatusItemController::settingsRequested),
             QKeySequence(Qt::CTRL | Qt::Key_Comma));
    shortcut(addCommand(menu, QStringLiteral("quit"), QStringLiteral("Beenden"), &StatusItemController::quitRequested),
             QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void StatusItemController::addCardLines(QMenu &menu)
{
    const MenuCard::Texts texts = MenuCard::texts(m_store);
    m_hostCardRunning = texts.running;
    m_hostCardLines.clear();
    const QStringList lines = cardLines(texts);
    const QStringList names = cardLineNames(texts.running);
    const auto line = [&](qsizetype i) {
        QAction *action = menu.addAction(menuText(lines[i]));
        action->setObjectName(names[i]);
        action->setEnabled(false);
        m_hostCardLines.append(action);
    };
    const qsizetype totals = lines.size() - 2;
    for (qsizetype i = 0; i < totals; ++i)
        line(i);
    // As on the card, the pause command stands between the running task and the day's totals.
    if (texts.running) {
        QAction *pause = menu.addAction(QStringLiteral("Pausieren"));
        pause->setObjectName(QStringLiteral("cardPause"));
        connect(pause, &QAction::triggered, this, [this] { m_store.stop(); });
    }
    for (qsizetype i = totals; i < lines.size(); ++i)
        line(i);
}

void StatusItemController::updateHostCard()
{
    const MenuCard::Texts texts = MenuCard::texts(m_store);
    if (texts.running != m_hostCardRunning) {
        fillMenu(*m_hostMenu, true);
        return;
    }
    const QStringList lines = cardLines(texts);
    for (qsizetype i = 0; i < lines.size() && i < m_hostCardLines.size(); ++i)
        m_hostCardLines.at(i)->setText(menuText(lines.at(i)));
}
