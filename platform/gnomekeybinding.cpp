#include "platform/gnomekeybinding.h"

#include "platform/keycodes.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

const QString mediaKeys = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
const QString listKey = QStringLiteral("custom-keybindings");

QString relocated()
{
    return QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:") +
           QLatin1String(GnomeKeybinding::path);
}

// A GVariant text of a string, single-quoted with backslash escapes.
QString quoted(const QString &text)
{
    QString out = text;
    out.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + out + u'\'';
}

// The paths of an "as" value as gsettings prints it ("@as []", "['/a/', '/b/']"); they hold no quotes.
std::optional<QStringList> parsePaths(const QString &printed)
{
    const QString text = printed.trimmed();
    if (text == QLatin1String("@as []") || text == QLatin1String("[]"))
        return QStringList();
    static const QRegularExpression list(QStringLiteral("^\\[('[^'\\\\]*'(, '[^'\\\\]*')*)\\]$"));
    const QRegularExpressionMatch match = list.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QStringList paths;
    for (const QString &item : match.captured(1).split(QStringLiteral(", ")))
        paths.append(item.mid(1, item.size() - 2));
    return paths;
}

} // namespace

std::optional<QString> GnomeKeybinding::runGsettings(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("gsettings"), arguments);
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

GnomeKeybinding::GnomeKeybinding(Gsettings gsettings) : m_gsettings(std::move(gsettings))
{}

QString GnomeKeybinding::accelerator(quint32 macKeyCode, quint32 carbonModifiers, const QString &keyLabel)
{
    const QString keysym = keysymNameFromMac(macKeyCode);
    // A keypad digit is its own key, not the digit of the top row.
    const bool typedByLayout = keyLabel.size() == 1 && keyLabel.front().isLetterOrNumber() &&
                               keyLabel.front().unicode() < 0x80 && !keysym.startsWith(QLatin1String("KP_"));
    const QString key = typedByLayout ? keyLabel.toLower() : keysym;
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
    return m_gsettings({QStringLiteral("list-keys"), mediaKeys}).has_value() &&
           m_gsettings({QStringLiteral("list-keys"), relocated()}).has_value();
}

std::optional<QStringList> GnomeKeybinding::listed() const
{
    const std::optional<QString> printed = m_gsettings({QStringLiteral("get"), mediaKeys, listKey});
    return printed ? parsePaths(*printed) : std::nullopt;
}

bool GnomeKeybinding::setListed(const QStringList &paths)
{
    QStringList items;
    for (const QString &item : paths)
        items.append(quoted(item));
    const QString value = u'[' + items.join(QStringLiteral(", ")) + u']';
    return m_gsettings({QStringLiteral("set"), mediaKeys, listKey, value}).has_value();
}

bool GnomeKeybinding::install(const QString &accelerator, const QString &program)
{
    // The desktop splits the command into words as a shell would.
    QString command = program;
    command.replace(u'\'', QStringLiteral("'\\''"));
    command = u'\'' + command + u'\'';
    const QString schema = relocated();
    for (const auto &[key, value] :
         {std::pair{QStringLiteral("name"), QString::fromLatin1(name)}, std::pair{QStringLiteral("command"), command},
          std::pair{QStringLiteral("binding"), accelerator}}) {
        if (!m_gsettings({QStringLiteral("set"), schema, key, quoted(value)}))
            return false;
    }
    const std::optional<QStringList> paths = listed();
    if (!paths)
        return false;
    if (paths->contains(QLatin1String(path)))
        return true;
    return setListed(*paths + QStringList{QString::fromLatin1(path)});
}

void GnomeKeybinding::remove()
{
    if (std::optional<QStringList> paths = listed(); paths && paths->contains(QLatin1String(path))) {
        paths->removeAll(QLatin1String(path));
        setListed(*paths);
    }
    for (const QString &key : {QStringLiteral("name"), QStringLiteral("command"), QStringLiteral("binding")})
        m_gsettings({QStringLiteral("reset"), relocated(), key});
}
