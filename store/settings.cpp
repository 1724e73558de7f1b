/*
 * Turns whatever the INI file holds into usable preferences. Number and text getters go through
 * storedInteger() or storedText(), which filter out overlong or unfitting values, and then apply
 * their own fallback; the reminder flag and the window frames are read from QSettings directly.
 * Setters write to the same QSettings object, so the next getter call sees the new value without a
 * cache to refresh. Where a setter signals, it does so after its last write, so a listener that
 * reads back gets the new state.
 */
#include "store/settings.h"

#include <QDir>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace {

// A stored text too long to be used; its length is read from a copy that shares the settings' own.
bool isOverlong(const QVariant &value, qsizetype maxLength)
{
    // Only strings are measured. A list or byte array passes here and is turned away later by its
    // type or by the failed number conversion.
    return value.metaType().id() == QMetaType::QString && value.toString().size() > maxLength;
}

// Checks the range before narrowing, because the cast alone would wrap: 4294967296 would become 0,
// while 4294967295 still fits.
std::optional<quint32> fitting32(qint64 value)
{
    if (value < 0 || value > qint64(0xFFFFFFFF))
        return std::nullopt;
    return quint32(value);
}

} // namespace

QString Settings::defaultFile()
{
    // IniFormat with a user scope would name the file "Zeitfalter.ini"; the settings file is ".conf".
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Zeitfalter/Zeitfalter.conf");
}

Settings::Settings(const QString &file, QObject *parent) : QObject(parent), m_settings(file, QSettings::IniFormat)
{}

Settings::~Settings() = default;

qint64 Settings::storedInteger(const QString &key) const
{
    const QVariant value = m_settings.value(key);
    // 0 doubles as "nothing usable": the minute getters treat it as missing, while hotKey() has to
    // test for the key itself.
    if (!value.isValid() || isOverlong(value, Preferences::maxTextLength))
        return 0;
    bool ok = false;
    // The integer reading comes first because it is exact; a double loses digits beyond 2^53.
    const qint64 integer = value.toLongLong(&ok);
    if (ok)
        return integer;
    // "4.7" reads as 4; a number too large for 64 bits must not come back small or in range.
    const double number = value.toDouble(&ok);
    // The text "nan" converts successfully but fails both comparisons below, so it would reach the
    // cast, which is undefined for it.
    if (!ok || std::isnan(number))
        return 0;
    // As a double this constant is 2^63, the first value qint64 cannot hold, so ">=" is needed.
    // "1e30" ends here and fitting32() then rejects it.
    if (number >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (number <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(number);
}

std::optional<QString> Settings::storedText(const QString &key, qsizetype maxLength) const
{
    const QVariant value = m_settings.value(key);
    if (isOverlong(value, maxLength))
        return std::nullopt;
    // A missing key has an invalid type and lands in the default branch, as does a value with an
    // unquoted comma, which QSettings reads from an INI file as a list.
    switch (value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toString();
    default:
        return std::nullopt;
    }
}

QString Settings::configuredProjectFolder() const
{
    // An empty path would name the working directory; treat it as not chosen.
    const std::optional<QString> stored = storedText(Preferences::Key::folder);
    if (stored && !stored->isEmpty())
        return *stored;
    // Qt gives an empty path when it cannot determine the location. The default is worked out on
    // each call and not written to the file.
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath() + QStringLiteral("/Documents");
    return documents + QStringLiteral("/Zeitfalter");
}

QString Settings::projectFolder() const
{
    // The override is read at each call and is never stored; an empty variable counts as not set.
    const QString override = qEnvironmentVariable("ZEITFALTER_DATA_DIR");
    return override.isEmpty() ? configuredProjectFolder() : override;
}

qint64 Settings::taktMinuten() const
{
    const qint64 value = storedInteger(Preferences::Key::takt);
    // One comparison covers a missing key, unreadable text, a stored 0 and negatives: 0 gives 30,
    // 1 stays 1.
    return value < 1 ? 30 : value;
}

qint64 Settings::abwesenheitMinuten() const
{
    const qint64 value = storedInteger(Preferences::Key::idle);
    return value < 1 ? 15 : value;
}

TaskSort Settings::taskSort() const
{
    return TaskSorts::fromRawValue(storedText(Preferences::Key::sort).value_or(QString())).value_or(TaskSort::angelegt);
}

PanelWidth Settings::panelWidth() const
{
    return PanelWidths::fromRawValue(storedText(Preferences::Key::width).value_or(QString()))
        .value_or(PanelWidth::standard);
}

HotKeyCombo Settings::hotKey() const
{
    const std::optional<QString> name = storedText(Preferences::Key::hotKeyName, HotKeyCombo::maxKeyNameLength);
    // The code needs its own contains() test, since storedInteger() gives 0 for a missing key and
    // 0 would pass as a valid code. A missing modifier is accepted as 0.
    if (!m_settings.contains(Preferences::Key::hotKeyCode) || !name)
        return HotKeyCombo::defaultCombo();
    const std::optional<quint32> code = fitting32(storedInteger(Preferences::Key::hotKeyCode));
    const std::optional<quint32> modifiers = fitting32(storedInteger(Preferences::Key::hotKeyModifier));
    if (!code || !modifiers)
        return HotKeyCombo::defaultCombo();
    return {*code, *modifiers, *name};
}

bool Settings::erinnerungStuendlich() const
{
    // From the file the flag comes back as text; Qt reads "false", "0" and an empty text as false
    // and other text as true.
    return m_settings.value(Preferences::Key::reminder, false).toBool();
}

void Settings::setProjectFolder(const QString &folder)
{
    m_settings.setValue(Preferences::Key::folder, folder);
    // Sent on each call, even when the folder is the same as before.
    Q_EMIT projectFolderChanged();
}

void Settings::setTaktMinuten(qint64 minutes)
{
    m_settings.setValue(Preferences::Key::takt, minutes);
    Q_EMIT taktMinutenChanged();
}

void Settings::setAbwesenheitMinuten(qint64 minutes)
{
    m_settings.setValue(Preferences::Key::idle, minutes);
}

void Settings::setTaskSort(TaskSort sort)
{
    m_settings.setValue(Preferences::Key::sort, TaskSorts::rawValue(sort));
    Q_EMIT taskSortChanged();
}

void Settings::setPanelWidth(PanelWidth width)
{
    m_settings.setValue(Preferences::Key::width, PanelWidths::rawValue(width));
}

void Settings::setHotKey(const HotKeyCombo &combo)
{
    // Widened to qint64 so that the upper half of the quint32 range stays positive and passes
    // fitting32() when read back.
    m_settings.setValue(Preferences::Key::hotKeyCode, qint64(combo.keyCode));
    m_settings.setValue(Preferences::Key::hotKeyModifier, qint64(combo.carbonModifiers));
    m_settings.setValue(Preferences::Key::hotKeyName, combo.key);
    Q_EMIT hotKeyChanged();
}

void Settings::setErinnerungStuendlich(bool on)
{
    m_settings.setValue(Preferences::Key::reminder, on);
}

QByteArray Settings::windowFrame(const QString &name) const
{
    // The name is used directly as a key beside the preferences, so it must differ from their
    // keys.
    return m_settings.value(name).toByteArray();
}

void Settings::setWindowFrame(const QString &name, const QByteArray &frame)
{
    m_settings.setValue(name, frame);
}
