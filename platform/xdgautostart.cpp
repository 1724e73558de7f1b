/*
 * Switches the login start by writing, masking or deleting one desktop file in the user's
 * autostart folder, and reads the state back from the file that takes precedence. Writing starts
 * from a template entry, which is split into lines, edited in its main group only and saved as a
 * whole. The writing methods return an error text for the user, so an empty optional means
 * success. No state is cached: each query and each change looks at the disk again.
 */
#include "platform/xdgautostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

// Outside the unnamed namespace: the macro declares the resource's initialiser.
static void initDesktopEntryResource()
{
    // Resources linked in from a static library are not registered by themselves; calling this
    // repeatedly does no harm.
    Q_INIT_RESOURCE(desktopentry);
}

namespace {

const QString mainGroup = QStringLiteral("[Desktop Entry]");
const QString execKey = QStringLiteral("Exec");
const QString hiddenKey = QStringLiteral("Hidden");
const QString gnomeEnabledKey = QStringLiteral("X-GNOME-Autostart-enabled");
// Activated over D-Bus, the program would show its panel at login, and run the installed program, not this one.
const QString dbusActivatableKey = QStringLiteral("DBusActivatable");

QString autostartName()
{
    return QStringLiteral("autostart/") + QLatin1String(XdgAutostart::fileName);
}

QString userEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + autostartName();
}

bool systemEntryExists()
{
    // The search also covers the user's own folder, so that path has to be left out; only an entry
    // elsewhere survives deleting the user's file.
    const QString user = QFileInfo(userEntryPath()).absoluteFilePath();
    const QStringList all = QStandardPaths::locateAll(QStandardPaths::GenericConfigLocation, autostartName());
    return std::any_of(all.cbegin(), all.cend(),
                       [&](const QString &path) { return QFileInfo(path).absoluteFilePath() != user; });
}

// The installed desktop entry; running uninstalled, the copy built into the program.
QString templatePath()
{
    initDesktopEntryResource();
    const QString installed =
        QStandardPaths::locate(QStandardPaths::ApplicationsLocation, QLatin1String(XdgAutostart::fileName));
    return installed.isEmpty() ? QStringLiteral(":/desktop/") + QLatin1String(XdgAutostart::fileName) : installed;
}

std::optional<QStringList> readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // Text ending in a newline splits into one empty part too many: "a\nb\n" gives three. Dropping
    // it keeps the rewritten file from gaining a blank line, as writeEntry adds the final newline
    // itself.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

bool isGroupHeader(const QString &line)
{
    return line.startsWith(u'[');
}

// The key of a "Key=Value" line; empty for comments, blank lines and group headers.
QString keyOf(const QString &line)
{
    if (line.startsWith(u'#') || isGroupHeader(line))
        return {};
    // A localised key keeps its suffix, so "Name[de]=x" has the key "Name[de]" and does not match
    // "Name".
    const qsizetype equals = line.indexOf(u'=');
    return equals < 0 ? QString() : line.left(equals).trimmed();
}

QString valueOf(const QString &line)
{
    // Cuts at the first "=", so "Exec=env A=b" gives "env A=b".
    return line.mid(line.indexOf(u'=') + 1).trimmed();
}

// Other groups are skipped because a desktop action may have an Exec of its own. The first match
// wins.
std::optional<QString> mainGroupValue(const QStringList &lines, const QString &key)
{
    bool inMain = false;
    for (const QString &line : lines) {
        if (isGroupHeader(line))
            inMain = line.trimmed() == mainGroup;
        else if (inMain && keyOf(line) == key)
            return valueOf(line);
    }
    return std::nullopt;
}

// The entry with Exec replaced, Hidden, the GNOME switch and D-Bus activation dropped and `extra` added to the main
// group.
std::optional<QStringList> rewritten(const QStringList &lines, const QString &exec, const QStringList &extra)
{
    QStringList out;
    bool inMain = false;
    bool sawMain = false;
    bool sawExec = false;
    qsizetype insertAt = -1;
    // Runs when the main group ends, at the next header or at the end of the file, since only then
    // is it known whether Exec was missing. The added lines go in as one joined element, which is
    // enough because the caller joins everything with newlines.
    const auto leaveMain = [&] {
        if (!inMain)
            return;
        QStringList added = extra;
        if (!sawExec)
            added.prepend(execKey + u'=' + exec);
        out.insert(insertAt, added.join(u'\n'));
    };
    for (const QString &line : lines) {
        if (isGroupHeader(line)) {
            leaveMain();
            inMain = line.trimmed() == mainGroup;
            sawMain = sawMain || inMain;
            out << line;
            insertAt = out.size();
            continue;
        }
        // Outside the main group the key stays empty, so those lines, including an action's Exec,
        // are copied unchanged.
        const QString key = inMain ? keyOf(line) : QString();
        if (key == hiddenKey || key == gnomeEnabledKey || key == dbusActivatableKey)
            continue;
        sawExec = sawExec || key == execKey;
        out << (key == execKey ? execKey + u'=' + exec : line);
        // Blank lines do not move the insertion point, so additions stay above the gap before the
        // next group. With header, Name, Exec and one blank line, the output holds 4 lines but
        // insertAt is 3.
        if (inMain && !line.trimmed().isEmpty())
            insertAt = out.size();
    }
    leaveMain();
    if (!sawMain)
        return std::nullopt;
    return out;
}

// An absent key matches no text, so an entry with neither switch counts as enabled.
bool isOn(const std::optional<QString> &value, const QString &text)
{
    return value && *value == text;
}

} // namespace

XdgAutostart::XdgAutostart(QString program) : m_program(std::move(program))
{}

// Two passes whose order matters: the first escapes for the quoted argument, the second for the
// string value around it. "$" becomes "\$" and then "\\$"; a single backslash ends up as four.
QString XdgAutostart::execValue(const QString &program)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // The string escapes apply on top of the quoting; "%" would start a field code.
    QString value;
    for (const QChar c : quoted) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\t')
            value += QStringLiteral("\\t");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else if (c == u'%')
            value += QStringLiteral("%%");
        else
            value += c;
    }
    return value;
}

bool XdgAutostart::isEnabled() const
{
    // The user's folder is searched first, so a hidden entry there masks a system-wide one. Only
    // this first file is judged.
    const QString path = QStandardPaths::locate(QStandardPaths::GenericConfigLocation, autostartName());
    if (path.isEmpty())
        return false;
    const std::optional<QStringList> lines = readLines(path);
    if (!lines)
        return false;
    return !isOn(mainGroupValue(*lines, hiddenKey), QStringLiteral("true")) &&
           !isOn(mainGroupValue(*lines, gnomeEnabledKey), QStringLiteral("false"));
}

std::optional<QString> XdgAutostart::unstartableProgram() const
{
    const QString lead = QStringLiteral("Zeitfalter kann nicht beim Anmelden starten: ");
    // A path that is not valid UTF-8 comes back empty or with replacement characters; the entry would name
    // another file.
    if (m_program.isEmpty() || !QDir::isAbsolutePath(m_program) || m_program.contains(QChar::ReplacementCharacter)) {
        return lead + QStringLiteral("Der Pfad dieses Programms ist unbekannt oder kein gültiges UTF-8 (%1).")
                          .arg(m_program.isEmpty() ? QStringLiteral("leer") : m_program);
    }
    // "%%" is right by the Desktop Entry rules, but GLib looks for the program before it expands it and so
    // drops the entry: GNOME would never start it.
    if (m_program.contains(u'%')) {
        return lead + QStringLiteral("Der Pfad %1 enthält „%“, und diesen Autostart-Eintrag würde die "
                                     "Arbeitsumgebung nicht ausführen. Bitte Zeitfalter aus einem Ordner ohne "
                                     "„%“ im Pfad starten.")
                          .arg(m_program);
    }
    return std::nullopt;
}

std::optional<QString> XdgAutostart::setEnabled(bool enabled)
{
    if (enabled) {
        if (const std::optional<QString> cause = unstartableProgram())
            return cause;
        // The rewrite has dropped any such line of the template, so the switch is stated afresh.
        return writeEntry({gnomeEnabledKey + QStringLiteral("=true")});
    }
    // A system-wide entry is not touched; a user entry of the same name with Hidden=true overrides
    // it. The program path is not checked here, as a hidden entry is not started.
    if (systemEntryExists())
        return writeEntry({hiddenKey + QStringLiteral("=true")});
    return removeEntry();
}

std::optional<QString> XdgAutostart::writeEntry(const QStringList &extraLines) const
{
    const QString source = templatePath();
    const std::optional<QStringList> lines = readLines(source);
    // An unreadable template and one without a main group both end in the same error. The source
    // is the template, not the current autostart entry, so edits made to that entry are lost.
    const std::optional<QStringList> entry = lines ? rewritten(*lines, execValue(m_program), extraLines) : std::nullopt;
    if (!entry)
        return QStringLiteral("Der Desktop-Eintrag %1 konnte nicht gelesen werden.").arg(source);
    const QString path = userEntryPath();
    // The result is not needed: if the folder is missing, opening the file fails and gives the
    // cause.
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        // A failed write is remembered by QSaveFile and makes commit fail. Until commit renames
        // the temporary file, the former entry stays in place.
        file.write((entry->join(u'\n') + u'\n').toUtf8());
        if (file.commit())
            return std::nullopt;
    }
    return QStringLiteral("Der Autostart-Eintrag %1 konnte nicht geschrieben werden: %2").arg(path, file.errorString());
}

std::optional<QString> XdgAutostart::removeEntry() const
{
    QFile file(userEntryPath());
    // A missing file counts as success, so switching off twice is no error.
    if (!file.exists() || file.remove())
        return std::nullopt;
    return QStringLiteral("Der Autostart-Eintrag %1 konnte nicht entfernt werden: %2")
        .arg(file.fileName(), file.errorString());
}
