/*
 * Translates the panel width and the task order between enum values, the texts they are stored as
 * and their labels. Reading back has no table of its own: fromRawValue() compares against
 * rawValue() for the values in `all`, so the two directions cannot drift apart. A new enumerator
 * therefore needs its cases here and an entry in `all`, or its stored text is not recognised.
 */
#include "store/preferences.h"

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
    // Reached for a value that is no enumerator, such as one cast from a number.
    return {};
}

std::optional<PanelWidth> fromRawValue(const QString &raw)
{
    // The comparison is exact: "breit" gives PanelWidth::breit, "Breit" gives nothing.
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
    // Standard shares this return with values that are no enumerator, so a caller gets 600, 720 or
    // 880 and no zero width.
    return 720;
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

} // namespace TaskSorts
