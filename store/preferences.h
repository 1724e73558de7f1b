// The user's preferences: the one shared settings object and the value types stored in it.
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

// "~/.config/Zeitfalter/Zeitfalter.conf"; every preference read and write goes through it.
QSettings &sharedDefaults();

enum class PanelWidth
{
    schmal,
    standard,
    breit
};

namespace PanelWidths {
inline constexpr PanelWidth all[] = {PanelWidth::schmal, PanelWidth::standard, PanelWidth::breit};
QString rawValue(PanelWidth width);
std::optional<PanelWidth> fromRawValue(const QString &raw);
QString label(PanelWidth width);
int points(PanelWidth width);
PanelWidth stored(); // "panelBreite"; missing or other: standard
} // namespace PanelWidths

enum class TaskSort
{
    angelegt,
    projekt,
    kunde
};

namespace TaskSorts {
inline constexpr TaskSort all[] = {TaskSort::angelegt, TaskSort::projekt, TaskSort::kunde};
QString rawValue(TaskSort sort);
std::optional<TaskSort> fromRawValue(const QString &raw);
QString label(TaskSort sort);
TaskSort stored(); // "sortierung"; missing or other: angelegt
} // namespace TaskSorts

namespace Preferences {
// The keys the preferences are stored under.
namespace Key {
inline const QString takt = QStringLiteral("taktMinuten");
inline const QString idle = QStringLiteral("abwesenheitMinuten");
inline const QString sort = QStringLiteral("sortierung");
inline const QString width = QStringLiteral("panelBreite");
inline const QString reminder = QStringLiteral("erinnerungStuendlich");
inline const QString folder = QStringLiteral("csvOrdner");
} // namespace Key

// The longest stored text that is used; a longer one counts as not stored, so that a hostile settings file
// costs no more than this wherever a preference is read or shown. No folder path is longer.
inline constexpr qsizetype maxTextLength = 4096;

// The integer under `key`: 0 when missing, not a number or a text longer than maxTextLength; a number beyond
// 64 bits saturates.
qint64 storedInteger(const QString &key);
// The text under `key`, numbers as their decimal text; nothing when missing, of another kind or longer than
// `maxLength`.
std::optional<QString> storedText(const QString &key, qsizetype maxLength = maxTextLength);

// "taktMinuten"; missing or below 1: 30.
qint64 taktMinuten();
// "abwesenheitMinuten"; missing or below 1: 15.
qint64 abwesenheitMinuten();
// "erinnerungStuendlich"; missing: off.
bool erinnerungStuendlich();
// "csvOrdner" as stored, else the documents folder + "/Zeitfalter"; ignores ZEITFALTER_DATA_DIR.
QString configuredProjectFolder();
// ZEITFALTER_DATA_DIR when set, else configuredProjectFolder().
QString projectFolder();
} // namespace Preferences
