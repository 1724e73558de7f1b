// The value types of the user's preferences and the keys they are stored under; Settings reads and writes them.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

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
inline const QString hotKeyCode = QStringLiteral("hotkeyCode");
inline const QString hotKeyModifier = QStringLiteral("hotkeyModifier");
inline const QString hotKeyName = QStringLiteral("hotkeyTaste");
} // namespace Key

// The longest stored text that is used; a longer one counts as not stored, so that a hostile settings file
// costs no more than this wherever a preference is read or shown. No folder path is longer.
inline constexpr qsizetype maxTextLength = 4096;
} // namespace Preferences
