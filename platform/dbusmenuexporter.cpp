/*
 * Serves a QMenu over D-Bus as a tree of numbered items and keeps a host's copy of it current. The
 * adaptor passes the host's calls to the exporter, which gives actions their ids as it walks the
 * menus and notes in m_sent and m_sentChildren what a layout call returned. Changes come in
 * through an event filter, gather in m_changed and m_layoutDirty, and are compared with those
 * notes in flush(), which announces either a new layout revision or just the differing properties.
 * Ids of actions start at 1, since 0 is the root menu.
 */
#include "platform/dbusmenuexporter.h"

#include "platform/keycodes.h"
#include "platform/statusnotifiertypes.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QDBusAbstractAdaptor>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QMenu>
#include <QTimer>

Q_LOGGING_CATEGORY(lcDBusMenu, "zeitfalter.dbusmenu", QtWarningMsg)

namespace {

const QString interfaceName = QStringLiteral("com.canonical.dbusmenu");

bool wanted(const QStringList &names, const QString &name)
{
    return names.isEmpty() || names.contains(name);
}

// A key as GTK parses it: a character by its X keysym name; Qt's names of the other keys a menu here shows
// ("Return", "Left", "F5") are X's as well.
QString keysymName(Qt::Key key, const QString &qtName)
{
    // Qt's key codes below 0x01000000 are the characters themselves, so Key_Comma (0x2c) is looked
    // up as a keysym; Key_Return (0x01000004) lies above and keeps Qt's name.
    const QString name = key < 0x01000000 ? keysymNameOfCharacter(char32_t(key)) : QString();
    return name.isEmpty() ? qtName : name;
}

} // namespace

// Puts the protocol on the bus: QtDBus publishes the slots, signals and properties under the names
// and C++ types they have here, so changing one changes the interface hosts see. A slot's return
// value goes out first and its non-const reference arguments follow as further results. The
// exporter, which does the work, is also the parent.
class DBusMenuAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    explicit DBusMenuAdaptor(DBusMenuExporter *exporter) : QDBusAbstractAdaptor(exporter), m_exporter(exporter)
    {
        setAutoRelaySignals(false);
    }

    uint version() const { return 3; }
    QString textDirection() const
    {
        return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
    }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public Q_SLOTS:
    // For an unknown id the error reply is sent at once, and QtDBus then drops the return value
    // and the empty `layout`.
    uint GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames, DBusMenuLayoutItem &layout)
    {
        if (const auto found = m_exporter->layout(parentId, recursionDepth, propertyNames))
            layout = *found;
        else
            unknownId(parentId);
        return m_exporter->revision();
    }

    QList<DBusMenuItem> GetGroupProperties(const QList<int> &ids, const QStringList &propertyNames)
    {
        return m_exporter->groupProperties(ids, propertyNames);
    }

    QDBusVariant GetProperty(int id, const QString &name)
    {
        const DBusMenuItemList items = m_exporter->groupProperties({id}, {name});
        if (items.isEmpty()) {
            unknownId(id);
            return QDBusVariant(QVariant(0));
        }
        const QVariant value = items.first().properties.value(name);
        if (!value.isValid()) {
            if (m_exporter->calledFromDBus())
                m_exporter->sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Unknown property %1").arg(name));
            return QDBusVariant(QVariant(0));
        }
        return QDBusVariant(value);
    }

    void Event(int id, const QString &eventId, const QDBusVariant &data, uint timestamp)
    {
        Q_UNUSED(data)
        Q_UNUSED(timestamp)
        if (!m_exporter->handleEvent(id, eventId))
            unknownId(id);
    }

    QList<int> EventGroup(const QList<DBusMenuEvent> &events)
    {
        QList<int> errors;
        for (const DBusMenuEvent &event : events) {
            if (!m_exporter->handleEvent(event.id, event.eventId))
                errors.append(event.id);
        }
        return errors;
    }

    bool AboutToShow(int id)
    {
        bool known = false;
        const bool needUpdate = m_exporter->aboutToShow(id, &known);
        if (!known)
            unknownId(id);
        return needUpdate;
    }

    QList<int> AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors)
    {
        QList<int> updates;
        for (const int id : ids) {
            bool known = false;
            if (m_exporter->aboutToShow(id, &known))
                updates.append(id);
            if (!known)
                idErrors.append(id);
        }
        return updates;
    }

Q_SIGNALS:
    void ItemsPropertiesUpdated(const QList<DBusMenuItem> &updatedProps, const QList<DBusMenuItemKeys> &removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    void unknownId(int id)
    {
        if (m_exporter->calledFromDBus())
            m_exporter->sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Unknown menu item %1").arg(id));
    }

    DBusMenuExporter *m_exporter;
};

DBusMenuExporter::DBusMenuExporter(QMenu *menu, const QString &objectPath, QDBusConnection bus, QObject *parent)
    : QObject(parent), m_menu(menu), m_objectPath(objectPath),
      m_host(trayToolkitFor(qEnvironmentVariable("XDG_CURRENT_DESKTOP"))), m_bus(std::move(bus))
{
    registerDBusMenuTypes();
    m_adaptor = new DBusMenuAdaptor(this);
    m_flushTimer = new QTimer(this);
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(0);
    connect(m_flushTimer, &QTimer::timeout, this, &DBusMenuExporter::flush);
    if (m_menu)
        watch(m_menu);
    m_registered = m_bus.registerObject(m_objectPath, this, QDBusConnection::ExportAdaptors);
    if (!m_registered)
        qCWarning(lcDBusMenu) << "cannot export the menu at" << m_objectPath << m_bus.lastError().message();
}

DBusMenuExporter::~DBusMenuExporter()
{
    // After a failed registration the path may belong to another object, which must stay
    // registered.
    if (m_registered)
        m_bus.unregisterObject(m_objectPath);
}

// Translates Qt's mnemonic marks to the protocol's, where a single underscore marks the mnemonic
// and a doubled one is a literal underscore: "&Open" becomes "_Open", "a_b" becomes "a__b" and
// "Cut && Paste" becomes "Cut & Paste".
QString DBusMenuExporter::label(const QString &actionText)
{
    QString result;
    result.reserve(actionText.size());
    for (qsizetype i = 0; i < actionText.size(); ++i) {
        const QChar c = actionText.at(i);
        if (c == u'_') {
            result += QStringLiteral("__");
        } else if (c == u'&') {
            if (i + 1 < actionText.size() && actionText.at(i + 1) == u'&') {
                result += u'&';
                ++i;
            } else {
                result += u'_';
            }
        } else {
            result += c;
        }
    }
    return result;
}

// Gives one token list for each chord whose key has a name, modifiers first and key last: for a Qt
// host Ctrl+Alt+Left becomes {{"Control", "Alt", "Left"}}. An empty sequence gives an empty list,
// which properties() leaves out.
DBusMenuShortcut DBusMenuExporter::shortcut(const QKeySequence &sequence, TrayToolkit host)
{
    DBusMenuShortcut result;
    for (int i = 0; i < sequence.count(); ++i) {
        const QKeyCombination combination = sequence[i];
        QStringList tokens;
        const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
        if (modifiers & Qt::ControlModifier)
            tokens << QStringLiteral("Control");
        if (modifiers & Qt::AltModifier)
            tokens << QStringLiteral("Alt");
        if (modifiers & Qt::ShiftModifier)
            tokens << QStringLiteral("Shift");
        if (modifiers & Qt::MetaModifier)
            tokens << QStringLiteral("Super");
        const QString qtName = QKeySequence(combination.key()).toString(QKeySequence::PortableText);
        if (qtName.isEmpty())
            continue;
        tokens << (host == TrayToolkit::Gtk ? keysymName(combination.key(), qtName) : qtName);
        result.append(tokens);
    }
    return result;
}

// Finds or assigns the id of an action. One already known keeps its id; otherwise a named one
// takes over the id its name had before. With "quit" in the root menu the key is "0/quit": the
// first such action gets, say, 4, and once it is deleted the next "quit" finds 4 free and gets it
// too, so the host sees the same item.
int DBusMenuExporter::idOf(QAction *action, int parentId)
{
    if (const auto found = m_ids.constFind(action); found != m_ids.cend())
        return *found;
    // The parent's id keeps equal names in two menus apart. It also ties the items of a submenu to
    // the submenu's own id: if that changes with a rebuild, the names below it start afresh.
    const QString name =
        action->objectName().isEmpty() ? QString() : QString::number(parentId) + u'/' + action->objectName();
    int id = name.isEmpty() ? 0 : m_namedIds.value(name);
    // A second live action of the same name in the same menu cannot share the id; it gets one of its own.
    if (id != 0 && actionOf(id))
        id = 0;
    // True when this action is to own the name's entry: it is the first of that name or its
    // successor. An unnamed action, or a second one beside a living namesake, owns none, and its
    // records go when it does.
    bool named = !name.isEmpty() && (id != 0 || !m_namedIds.contains(name));
    // Taking over the id would leave the host with the old shortcut, so the name moves on to a
    // fresh id.
    if (id != 0 && shortcutDiffers(id, action)) {
        m_sent.remove(id);
        id = 0;
        named = true;
    }
    if (id == 0)
        id = m_nextId++;
    if (named)
        m_namedIds.insert(name, id);
    m_ids.insert(action, id);
    m_actions.insert(id, action);
    connect(action, &QObject::destroyed, this, [this, action, id, named] {
        m_ids.remove(action);
        m_actions.remove(id);
        // The host keeps what it was sent under a named id, and a new action of that name takes the id over.
        if (!named) {
            m_sent.remove(id);
            m_changed.remove(id);
        }
    });
    return id;
}

// GTK's hosts give the item they made for an id the shortcut it first had and never take one away: an action
// whose shortcut is not the one the host holds gets a new id, so that the host makes a new item.
bool DBusMenuExporter::shortcutDiffers(int id, QAction *action) const
{
    const auto sent = m_sent.constFind(id);
    if (sent == m_sent.cend())
        return false;
    const QString key = QStringLiteral("shortcut");
    // A missing shortcut yields an invalid QVariant, so gaining or losing one counts as a
    // difference too.
    return sent->value(key) != properties(action, {key}).value(key);
}

// Moves a live action to a fresh id and points its name at that id, so that a later rebuild finds
// it. The caller has to mark the layout as changed, because the host learns of the new id only
// through the parent menu's list of children.
void DBusMenuExporter::renewId(QAction *action, int id)
{
    const int renewed = m_nextId++;
    m_sent.remove(id);
    m_actions.remove(id);
    m_ids.insert(action, renewed);
    m_actions.insert(renewed, action);
    for (auto it = m_namedIds.begin(); it != m_namedIds.end(); ++it) {
        if (*it == id)
            *it = renewed;
    }
    // The handler connected in idOf() knows just the first id, so the new entry needs its own
    // removal.
    connect(action, &QObject::destroyed, this, [this, renewed] { m_actions.remove(renewed); });
}

QAction *DBusMenuExporter::actionOf(int id) const
{
    const auto found = m_actions.constFind(id);
    return found == m_actions.cend() ? nullptr : found->data();
}

QMenu *DBusMenuExporter::menuOf(int id) const
{
    if (id == 0)
        return m_menu;
    QAction *action = actionOf(id);
    return action ? action->menu() : nullptr;
}

// Lists only what departs from the protocol's defaults, so an absent "enabled" or "visible" means
// true. Disabling an item thus adds enabled=false, which flush() reports as an update; enabling it
// again takes the key away, which flush() reports as a removal.
QVariantMap DBusMenuExporter::properties(QAction *action, const QStringList &names) const
{
    QVariantMap props;
    const auto put = [&](const QString &name, const QVariant &value) {
        if (wanted(names, name))
            props.insert(name, value);
    };
    if (action->isSeparator()) {
        put(QStringLiteral("type"), QStringLiteral("separator"));
    } else {
        put(QStringLiteral("label"), label(action->text()));
        if (action->menu())
            put(QStringLiteral("children-display"), QStringLiteral("submenu"));
        if (action->isCheckable()) {
            const bool radio = action->actionGroup() && action->actionGroup()->isExclusive();
            put(QStringLiteral("toggle-type"), radio ? QStringLiteral("radio") : QStringLiteral("checkmark"));
            put(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
        }
        const DBusMenuShortcut keys = shortcut(action->shortcut(), m_host);
        if (!keys.isEmpty())
            put(QStringLiteral("shortcut"), QVariant::fromValue(keys));
    }
    if (!action->isEnabled())
        put(QStringLiteral("enabled"), false);
    if (!action->isVisible())
        put(QStringLiteral("visible"), false);
    return props;
}

// Builds one node and, as far as `depth` allows, those below it. A negative depth takes the whole
// tree; with 2 the children are built with 1 and the grandchildren with 0, which come without
// children of their own.
DBusMenuLayoutItem DBusMenuExporter::build(int id, QMenu *menu, int depth, const QStringList &names)
{
    DBusMenuLayoutItem item;
    item.id = id;
    if (id == 0) {
        if (wanted(names, QStringLiteral("children-display")))
            item.properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (QAction *action = actionOf(id)) {
        item.properties = properties(action, names);
        // The full set is noted even when the host asked for a few names, because flush() compares
        // full sets.
        m_sent.insert(id, properties(action, {}));
    }
    if (!menu || depth == 0)
        return item;
    watch(menu);
    const QList<QAction *> actions = menu->actions();
    QList<int> childIds;
    for (QAction *action : actions) {
        const int childId = idOf(action, id);
        childIds.append(childId);
        item.children.append(build(childId, action->menu(), depth < 0 ? -1 : depth - 1, names));
    }
    m_sentChildren.insert(id, childIds);
    return item;
}

std::optional<DBusMenuLayoutItem> DBusMenuExporter::layout(int parentId, int depth, const QStringList &names)
{
    if (parentId != 0 && !actionOf(parentId))
        return std::nullopt;
    return build(parentId, menuOf(parentId), depth, names);
}

// Leaves out unknown ids, and unlike build() does not note the values as sent.
DBusMenuItemList DBusMenuExporter::groupProperties(const QList<int> &ids, const QStringList &names)
{
    DBusMenuItemList items;
    for (const int id : ids) {
        if (id == 0) {
            items.append({0, {{QStringLiteral("children-display"), QStringLiteral("submenu")}}});
        } else if (QAction *action = actionOf(id)) {
            items.append({id, properties(action, names)});
        }
    }
    return items;
}

bool DBusMenuExporter::handleEvent(int id, const QString &eventId)
{
    QAction *action = id == 0 ? nullptr : actionOf(id);
    if (id != 0 && !action)
        return false;
    if (eventId == QLatin1String("clicked")) {
        // The host waits for our reply; a command may open a dialog or quit, so it runs afterwards.
        if (action && action->isEnabled() && !action->menu())
            QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
    } else if (eventId == QLatin1String("opened")) {
        // After an AboutToShow call the menu's signal has already fired, and this event merely
        // uses up the mark. A host that sends "opened" alone gets the signal, and what it changed,
        // from here.
        if (!m_announced.remove(id)) {
            if (QMenu *menu = menuOf(id)) {
                Q_EMIT menu->aboutToShow();
                flush();
            }
        }
    } else if (eventId == QLatin1String("closed")) {
        // Drops a mark left when no "opened" followed, or the next opening would be taken as
        // announced.
        m_announced.remove(id);
        if (QMenu *menu = menuOf(id))
            Q_EMIT menu->aboutToHide();
    }
    return true;
}

bool DBusMenuExporter::aboutToShow(int id, bool *known)
{
    QMenu *menu = menuOf(id);
    if (known)
        *known = id == 0 || actionOf(id);
    if (!menu)
        return false;
    m_announced.insert(id);
    Q_EMIT menu->aboutToShow();
    // Some hosts (Xfce's) send this without waiting for the answer and never fetch the layout on their own:
    // what the opening changed reaches them only as signals, which go out before the answer.
    return flush();
}

void DBusMenuExporter::watch(QMenu *menu)
{
    // The menus are walked again and again; without this guard each walk would connect another
    // handler.
    if (m_watched.contains(menu))
        return;
    m_watched.insert(menu);
    menu->installEventFilter(this);
    connect(menu, &QObject::destroyed, this, [this, menu] { m_watched.remove(menu); });
}

bool DBusMenuExporter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ActionAdded:
    case QEvent::ActionRemoved:
        m_layoutDirty = true;
        scheduleFlush();
        break;
    case QEvent::ActionChanged:
        if (auto *action = static_cast<QActionEvent *>(event)->action()) {
            if (const auto found = m_ids.constFind(action); found != m_ids.cend()) {
                m_changed.insert(*found);
                scheduleFlush();
            }
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void DBusMenuExporter::scheduleFlush()
{
    // A flush already due covers this change as well.
    if (!m_flushTimer->isActive())
        m_flushTimer->start();
}

// Walks the menus as they are now; actions new since the last walk get their ids here.
void DBusMenuExporter::collectStructure(int id, QMenu *menu, QHash<int, QList<int>> &structure)
{
    if (!menu)
        return;
    watch(menu);
    QList<int> children;
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        const int childId = idOf(action, id);
        children.append(childId);
        collectStructure(childId, action->menu(), structure);
    }
    structure.insert(id, children);
}

// Whether a menu the host fetched now holds other items, or items in another order.
bool DBusMenuExporter::structureSentDiffers()
{
    QHash<int, QList<int>> now;
    collectStructure(0, m_menu, now);
    // Nothing fetched yet: there is no state to compare with, so the host is asked to fetch.
    if (m_sentChildren.isEmpty())
        return true;
    // A menu that is gone shows as a change of its parent's items.
    for (auto it = m_sentChildren.cbegin(); it != m_sentChildren.cend(); ++it) {
        // The lists compare ids in order, so {1, 2} against {2, 1} differs. A rebuild with the
        // same named actions and shortcuts gives equal lists; unnamed actions get new ids and
        // differ.
        if (const auto found = now.constFind(it.key()); found != now.cend() && *found != it.value())
            return true;
    }
    return false;
}

// Tells the host what changed since it last fetched the menu; true when anything did.
bool DBusMenuExporter::flush()
{
    m_flushTimer->stop();
    QSet<int> candidates = m_changed;
    m_changed.clear();
    // Shortcuts come first because a renewed id changes the structure. The old id stays in
    // `candidates`, but actionOf() no longer finds it below.
    for (const int id : std::as_const(candidates)) {
        QAction *action = actionOf(id);
        if (action && shortcutDiffers(id, action)) {
            renewId(action, id);
            m_layoutDirty = true;
        }
    }
    if (m_layoutDirty) {
        m_layoutDirty = false;
        if (structureSentDiffers()) {
            // Raised before the signal, so that a GetLayout call answering it returns the same
            // number. Properties are not compared here: a fresh layout brings them along.
            ++m_revision;
            Q_EMIT m_adaptor->LayoutUpdated(m_revision, 0);
            return true;
        }
        // Rebuilt with the same items: only their properties can differ.
        for (auto it = m_sentChildren.cbegin(); it != m_sentChildren.cend(); ++it) {
            for (const int id : it.value())
                candidates.insert(id);
        }
    }
    DBusMenuItemList updated;
    DBusMenuItemKeysList removed;
    for (const int id : std::as_const(candidates)) {
        QAction *action = actionOf(id);
        if (!action)
            continue;
        const QVariantMap now = properties(action, {});
        const QVariantMap before = m_sent.value(id);
        if (now == before)
            continue;
        // Unchecking an item labelled "Mute" yields {toggle-state: 0} alone, since the label is
        // equal on both sides.
        QVariantMap changes;
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (before.value(it.key()) != it.value())
                changes.insert(it.key(), it.value());
        }
        QStringList gone;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (!now.contains(it.key()))
                gone.append(it.key());
        }
        if (!changes.isEmpty())
            updated.append({id, changes});
        if (!gone.isEmpty())
            removed.append({id, gone});
        m_sent.insert(id, now);
    }
    if (updated.isEmpty() && removed.isEmpty())
        return false;
    Q_EMIT m_adaptor->ItemsPropertiesUpdated(updated, removed);
    return true;
}

#include "dbusmenuexporter.moc"
