#include "store/preferences.h"

#include <QDir>
#include <QStandardPaths>

#include <cmath>
#include <limits>
#include <mutex>

QSettings &sharedDefaults()
{
    static std::once_flag once;
    static QSettings *settings = nullptr;
    std::call_once(once, [] {
        // IniFormat with a user scope would name the file "Zeitfalter.ini"; the settings file is ".conf".
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        settings = new QSettings(folder + QStringLiteral("/Zeitfalter/Zeitfalter.conf"), QSettings::IniFormat);
    });
    return *settings;
}

namespace PanelWidths {

QString rawValue(PanelWidth width)
{
    switch (width) {
    case PanelWidth::schmal:
        return QStringLiteral("schmal");
    case PanelWidth::standard:
        return QStringLiteral("standard");
    case PanelWidth::breit:
        return QStringLiteral("breit");
    }
    return {};
}

std::optional<PanelWidth> fromRawValue(const QString &raw)
{
    for (const PanelWidth width : all) {
        if (rawValue(width) == raw)
            return width;
    }
    return std::nullopt;
}

QString label(PanelWidth width)
{
    switch (width) {
    case PanelWidth::schmal:
        return QStringLiteral("Schmal");
    case PanelWidth::standard:
        return QStringLiteral("Standard");
    case PanelWidth::breit:
        return QStringLiteral("Breit");
    }
    return {};
}

int points(PanelWidth width)
{
    switch (width) {
    case PanelWidth::schmal:
        return 600;
    case PanelWidth::breit:
        return 880;
    case PanelWidth::standard:
        break;
    }
    return 720;
}

PanelWidth stored()
{
    return fromRawValue(Preferences::storedText(Preferences::Key::width).value_or(QString()))
        .value_or(PanelWidth::standard);
}

} // namespace PanelWidths

namespace TaskSorts {

QString rawValue(TaskSort sort)
{
    switch (sort) {
    case TaskSort::angelegt:
        return QStringLiteral("angelegt");
    case TaskSort::projekt:
        return QStringLiteral("projekt");
    case TaskSort::kunde:
        return QStringLiteral("kunde");
    }
    return {};
}

std::optional<TaskSort> fromRawValue(const QString &raw)
{
    for (const TaskSort sort : all) {
        if (rawValue(sort) == raw)
            return sort;
    }
    return std::nullopt;
}

QString label(TaskSort sort)
{
    switch (sort) {
    case TaskSort::angelegt:
        return QStringLiteral("Angelegt");
    case TaskSort::projekt:
        return QStringLiteral("Projekt");
    case TaskSort::kunde:
        return QStringLiteral("Kunde");
    }
    return {};
}

TaskSort stored()
{
    return fromRawValue(Preferences::storedText(Preferences::Key::sort).value_or(QString()))
        .value_or(TaskSort::angelegt);
}

} // namespace TaskSorts

namespace Preferences {

namespace {

// A stored text too long to be used; its length is read from a copy that shares the settings' own.
bool isOverlong(const QVariant &value, qsizetype maxLength)
{
    return value.metaType().id() == QMetaType::QString && value.toString().size() > maxLength;
}

} // namespace

qint64 storedInteger(const QString &key)
{
    const QVariant value = sharedDefaults().value(key);
    if (!value.isValid() || isOverlong(value, maxTextLength))
        return 0;
    bool ok = false;
    const qint64 integer = value.toLongLong(&ok);
    if (ok)
        return integer;
    // "4.7" reads as 4; a number too large for 64 bits must not come back small or in range.
    const double number = value.toDouble(&ok);
    if (!ok || std::isnan(number))
        return 0;
    if (number >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (number <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(number);
}

std::optional<QString> storedText(const QString &key, qsizetype maxLength)
{
    const QVariant value = sharedDefaults().value(key);
    if (isOverlong(value, maxLength))
        return std::nullopt;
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

qint64 taktMinuten()
{
    const qint64 value = storedInteger(Preferences::Key::takt);
    return value < 1 ? 30 : value;
}

qint64 abwesenheitMinuten()
{
    const qint64 value = storedInteger(Preferences::Key::idle);
    return value < 1 ? 15 : value;
}

bool erinnerungStuendlich()
{
    return sharedDefaults().value(Preferences::Key::reminder, false).toBool();
}

QString configuredProjectFolder()
{
    // An empty path would name the working directory; treat it as not chosen.
    const std::optional<QString> stored = storedText(Preferences::Key::folder);
    if (stored && !stored->isEmpty())
        return *stored;
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath() + QStringLiteral("/Documents");
    return documents + QStringLiteral("/Zeitfalter");
}

QString projectFolder()
{
    const QString override = qEnvironmentVariable("ZEITFALTER_DATA_DIR");
    return override.isEmpty() ? configuredProjectFolder() : override;
}

} // namespace Preferences
