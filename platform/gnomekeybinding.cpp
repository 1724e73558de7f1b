/*
 * Keeps a custom keybinding in GNOME's settings by running gsettings commands and parsing what
 * they print. install() drops same-named bindings that run another command, writes the three keys
 * at the fixed path and only then adds that path to the list; remove() takes it out through the
 * same drop(). Settings are read and written through m_gsettings, where an empty optional means
 * failure. A list that cannot be read or parsed is not written back, so the entries of other
 * programs in it survive.
 */
#include "platform/gnomekeybinding.h"

#include "platform/keycodes.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

const QString mediaKeys = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
const QString listKey = QStringLiteral("custom-keybindings");

const QString bindingSchema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding");
const QStringList bindingKeys{QStringLiteral("name"), QStringLiteral("command"), QStringLiteral("binding")};

// The binding schema has no fixed place, so gsettings needs the form schema:path to know which
// binding is meant.
QString relocated(const QString &path = QLatin1String(GnomeKeybinding::path))
{
    return bindingSchema + u':' + path;
}

// A GVariant text of a string, single-quoted with backslash escapes.
QString quoted(const QString &text)
{
    // Backslashes are doubled before quotes are escaped; the other order would double the
    // backslash that escapes a quote. The text it's becomes 'it\'s'.
    QString out = text;
    out.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + out + u'\'';
}

// The paths of an "as" value as gsettings prints it ("@as []", "['/a/', '/b/']"); they hold no quotes.
std::optional<QStringList> parsePaths(const QString &printed)
{
    const QString text = printed.trimmed();
    // An empty list is a valid answer and must differ from unreadable text; the pattern below
    // needs at least one item, so it is handled here.
    if (text == QLatin1String("@as []") || text == QLatin1String("[]"))
        return QStringList();
    // Only single-quoted items without a quote or backslash inside match. Anything else yields
    // nullopt, and the callers then leave the list alone rather than write back a misread one.
    static const QRegularExpression list(QStringLiteral("^\\[('[^'\\\\]*'(, '[^'\\\\]*')*)\\]$"));
    const QRegularExpressionMatch match = list.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QStringList paths;
    // Cuts the quotes off each item: '/a/' has five characters with its quotes, and mid(1, 3)
    // leaves /a/.
    for (const QString &item : match.captured(1).split(QStringLiteral(", ")))
        paths.append(item.mid(1, item.size() - 2));
    return paths;
}

// A GVariant string as gsettings prints it, single- or double-quoted, read back.
QString unquoted(const QString &printed)
{
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    // Text without matching quotes comes back unchanged.
    if (printed.size() < 2 || (printed.front() != u'\'' && printed.front() != u'"') ||
        printed.back() != printed.front())
        return printed;
    QString text;
    for (qsizetype i = 1; i < printed.size() - 1; ++i) {
        QChar c = printed[i];
        if (c == u'\\' && i + 1 < printed.size() - 1) {
            c = printed[++i];
            // After a backslash, n and t stand for a newline and a tab; any other character stands
            // for itself, which undoes the escaping of quotes and backslashes.
            c = c == u'n' ? QChar(u'\n') : c == u't' ? QChar(u'\t') : c;
        }
        text += c;
    }
    return text;
}

// A word that a shell keeps as it is; any other is single-quoted.
bool isPlainWord(const QString &word)
{
    // The plus sign makes an empty word fail, so commandLine() writes it as '' and it stays an
    // argument of its own.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:=@%+,-]+$"));
    return plain.match(word).hasMatch();
}

} // namespace

std::optional<QString> GnomeKeybinding::runGsettings(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("gsettings"), arguments);
    // Blocks the caller for up to five seconds. waitForFinished() also returns false when the
    // program cannot be started, so a missing gsettings gives the same nullopt as a failed
    // command.
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString GnomeKeybinding::commandLine(const QStringList &words)
{
    QStringList quoted;
    for (QString word : words) {
        // Nothing can be escaped inside single quotes, so a quote in the word closes them, adds an
        // escaped quote and opens them again: it's becomes 'it'\''s'.
        if (!isPlainWord(word))
            word = u'\'' + word.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
        quoted.append(word);
    }
    return quoted.join(u' ');
}

GnomeKeybinding::GnomeKeybinding(Gsettings gsettings) : m_gsettings(std::move(gsettings))
{}

QString GnomeKeybinding::accelerator(quint32 macKeyCode, quint32 carbonModifiers, const QString &keyLabel)
{
    const QString keysym = keysymNameFromMac(macKeyCode);
    // A keypad digit is its own key, not the digit of the top row.
    const bool typedByLayout = keyLabel.size() == 1 && keyLabel.front().isLetterOrNumber() &&
                               keyLabel.front().unicode() < 0x80 && !keysym.startsWith(QLatin1String("KP_"));
    // The label is lowered because Shift is carried by its own modifier text: T with shift gives
    // <Shift>t. A label outside ASCII, or longer than one character, falls back to the keysym
    // name.
    const QString key = typedByLayout ? keyLabel.toLower() : keysym;
    // Tested before the modifiers are added, so an unknown key gives an empty text and not a bare
    // <Control>.
    if (key.isEmpty())
        return {};
    QString text;
    if (carbonModifiers & CarbonModifier::control)
        text += QLatin1String("<Control>");
    if (carbonModifiers & CarbonModifier::option)
        text += QLatin1String("<Alt>");
    if (carbonModifiers & CarbonModifier::shift)
        text += QLatin1String("<Shift>");
    if (carbonModifiers & CarbonModifier::command)
        text += QLatin1String("<Super>");
    return text + key;
}

bool GnomeKeybinding::available() const
{
    // Both schemas are needed, one for the list of paths and one for the keys of a single binding.
    return m_gsettings({QStringLiteral("list-keys"), mediaKeys}).has_value() &&
           m_gsettings({QStringLiteral("list-keys"), relocated()}).has_value();
}

std::optional<QStringList> GnomeKeybinding::listed() const
{
    // Gives nullopt both when gsettings fails and when its output cannot be parsed; an empty list
    // is a value without items.
    const std::optional<QString> printed = m_gsettings({QStringLiteral("get"), mediaKeys, listKey});
    return printed ? parsePaths(*printed) : std::nullopt;
}

bool GnomeKeybinding::setListed(const QStringList &paths)
{
    QStringList items;
    for (const QString &item : paths)
        items.append(quoted(item));
    // Replaces the whole list, so the caller must pass the entries of other programs too. No paths
    // at all gives [].
    const QString value = u'[' + items.join(QStringLiteral(", ")) + u']';
    return m_gsettings({QStringLiteral("set"), mediaKeys, listKey, value}).has_value();
}

std::optional<std::pair<QString, QString>> GnomeKeybinding::nameAndCommand(const QString &bindingPath) const
{
    const std::optional<QString> printed = m_gsettings({QStringLiteral("list-recursively"), relocated(bindingPath)});
    if (!printed)
        return std::nullopt;
    QString name;
    QString command;
    // One line per key: the schema, the key and the value, separated by single blanks.
    for (const QString &line : printed->split(u'\n', Qt::SkipEmptyParts)) {
        const QString key = line.section(u' ', 1, 1);
        // Takes everything from the third field on, so blanks inside a value survive: in "schema
        // name 'My key'" the key is name and the value My key.
        const QString value = unquoted(line.section(u' ', 2));
        if (key == QLatin1String("name"))
            name = value;
        else if (key == QLatin1String("command"))
            command = value;
    }
    return std::pair{name, command};
}

bool GnomeKeybinding::isZeitfalterBinding(const QString &bindingPath) const
{
    // Our own path counts without a look at its name, so remove() still finds it when the name is
    // unset or changed.
    if (bindingPath == QLatin1String(path))
        return true;
    const std::optional<std::pair<QString, QString>> binding = nameAndCommand(bindingPath);
    return binding && binding->first == QLatin1String(name);
}

void GnomeKeybinding::drop(const QStringList &paths, const std::function<bool(const QString &path)> &stale)
{
    QStringList kept;
    QStringList dropped;
    for (const QString &item : paths)
        (stale(item) ? dropped : kept).append(item);
    // The list is shortened before any key is reset, so no entry is emptied while still listed. If
    // that write fails, the keys stay as they are.
    if (dropped.isEmpty() || !setListed(kept))
        return;
    for (const QString &item : std::as_const(dropped)) {
        for (const QString &key : bindingKeys)
            m_gsettings({QStringLiteral("reset"), relocated(item), key});
    }
}

bool GnomeKeybinding::install(const QString &accelerator, const QStringList &words)
{
    const QString command = commandLine(words);
    // Left by another copy of the program, or made by hand: two bindings would toggle the panel twice.
    if (const std::optional<QStringList> paths = listed()) {
        drop(*paths, [&](const QString &item) {
            // Our own path is never stale here, since its keys are overwritten below.
            if (item == QLatin1String(path))
                return false;
            const std::optional<std::pair<QString, QString>> binding = nameAndCommand(item);
            // A binding that cannot be read is kept, as is one with the same name and the same
            // command.
            return binding && binding->first == QLatin1String(name) && binding->second != command;
        });
    }
    const QString schema = relocated();
    for (const auto &[key, value] :
         {std::pair{QStringLiteral("name"), QString::fromLatin1(name)}, std::pair{QStringLiteral("command"), command},
          std::pair{QStringLiteral("binding"), accelerator}}) {
        // A failed write returns at once, before a path not yet listed could be added with
        // incomplete keys.
        if (!m_gsettings({QStringLiteral("set"), schema, key, quoted(value)}))
            return false;
    }
    // Read again because drop() may have shortened the list; adding to the earlier copy would
    // bring the dropped paths back.
    const std::optional<QStringList> paths = listed();
    if (!paths)
        return false;
    // Already listed from an earlier install, so a second entry for the same path is avoided.
    if (paths->contains(QLatin1String(path)))
        return true;
    return setListed(*paths + QStringList{QString::fromLatin1(path)});
}

void GnomeKeybinding::remove()
{
    if (const std::optional<QStringList> paths = listed())
        drop(*paths, [this](const QString &item) { return isZeitfalterBinding(item); });
}
