// The panel's keyboard handling: the model decides, per mode, which keys it consumes.
#include "panel/panelmodel.h"

#include <algorithm>

namespace {

using Key = KeyPress::Key;

bool isReturn(const KeyPress &key)
{
    return key.key == Key::Return || key.key == Key::Enter;
}

// One ASCII digit as typed, ignoring modifiers; nothing for any other text.
std::optional<int> digitOf(const KeyPress &key)
{
    // Also keeps front() from being called on an empty text.
    if (key.characters.size() != 1)
        return std::nullopt;
    const char16_t c = key.characters.front().unicode();
    if (c < u'0' || c > u'9')
        return std::nullopt;
    return int(c - u'0');
}

} // namespace

bool PanelModel::handleKeyDown(const KeyPress &key)
{
    if (!m_writeError.isEmpty())
        setWriteError(QString());
    if (std::holds_alternative<ListMode>(m_mode))
        return handleListKey(key, key.shift, key.ctrl || key.alt || key.meta);
    if (std::holds_alternative<AwayMode>(m_mode))
        return handleAwayKey(key);
    if (std::holds_alternative<DeleteMode>(m_mode)) {
        if (isReturn(key))
            confirmDelete();
        else if (key.key == Key::Escape)
            cancel();
        // Every key is consumed, so nothing can be typed or triggered elsewhere while the
        // confirmation is open.
        return true;
    }

    // The add, close and correct cards.
    const bool adding = std::holds_alternative<AddMode>(m_mode);
    if (isReturn(key)) {
        if (key.shift)
            return false; // a line break in the task text
        if (adding)
            commitAdd();
        else if (std::holds_alternative<CloseMode>(m_mode))
            commitClose();
        else
            commitCorrect();
        return true;
    }
    if (key.key == Key::Escape) {
        cancel();
        return true;
    }
    // Only the close and correct cards have a time to step.
    if (!adding && (key.key == Key::Up || key.key == Key::Down) && m_timeFocused) {
        // Reached only while the time field has the focus; otherwise Up and Down stay unconsumed
        // and are left to the focused field.
        adjustFormTime(key.key == Key::Up ? 15 : -15);
        return true;
    }
    return false;
}

bool PanelModel::handleListKey(const KeyPress &key, bool shift, bool otherModifier)
{
    // Must stay alive for the whole function: items() returns by value, and selected and
    // selectedRow point into this copy.
    const QList<Item> items = this->items();
    const qint64 count = items.size();
    // The stored selection may lie beyond the end after the list has shrunk, so it is checked
    // before it is used as an index.
    const bool validSelection = m_selection >= 0 && m_selection < count;
    const Item *selected = validSelection ? &items[m_selection] : nullptr;
    const RowItem *selectedRow = selected ? std::get_if<RowItem>(selected) : nullptr;

    if (key.key == Key::Up) {
        if (count > 0)
            setSelection(std::max<qint64>(m_selection - 1, 0));
        return true;
    }
    if (key.key == Key::Down) {
        // With an empty list, count - 1 would make the selection -1. The key is consumed all the
        // same.
        if (count > 0)
            setSelection(std::min<qint64>(m_selection + 1, count - 1));
        return true;
    }
    if (isReturn(key)) {
        if (!validSelection)
            return true;
        // Shift+Return closes only a row of today's list; on any other line it does nothing but is
        // still consumed.
        if (!shift)
            activate(*selected);
        else if (isTodayShown() && selectedRow)
            beginClose(selectedRow->row);
        return true;
    }
    if (key.key == Key::Escape) {
        // The first Escape empties the search and the next one hides the panel. A search made of
        // blanks counts as text here.
        if (!m_query.isEmpty())
            setQuery(QString());
        else
            hide();
        return true;
    }
    if (key.characters == u"l" && key.ctrl && !key.shift && !key.alt && !key.meta) {
        openEntries();
        return true;
    }
    // Without a selected row the key stays unconsumed.
    if (key.key == Key::Delete && key.ctrl && selectedRow) {
        setMode(DeleteMode{selectedRow->row.id});
        return true;
    }
    // Once something is typed, Left and Right are not consumed, so they can move the cursor in the
    // search text.
    if ((key.key == Key::Left || key.key == Key::Right) && m_query.isEmpty() && !otherModifier) {
        m_store.shiftViewDay(key.key == Key::Right ? 1 : -1);
        setSelection(0);
        return true;
    }
    // On an empty search a plain "t" is a command even when no row is selected, so it cannot be
    // the first letter of a search. A shifted "T" can.
    if (key.characters == u"t" && m_query.isEmpty() && !shift && !otherModifier) {
        if (selectedRow)
            beginCorrect(selectedRow->row);
        return true;
    }
    const std::optional<int> digit = digitOf(key);
    // Digit 1 is index 0. A digit beyond the last row is consumed too, and pressRow() ignores it;
    // 0 falls through as ordinary text.
    if (digit && *digit >= 1 && m_query.isEmpty() && !shift && !otherModifier && isTodayShown()) {
        pressRow(*digit - 1);
        return true;
    }
    return false;
}

bool PanelModel::handleAwayKey(const KeyPress &key)
{
    // The keys address exactly the tasks the welcome-back screen lists; position n starts nothing.
    const QList<Row> rows = awayRows();
    const qint64 n = rows.size();
    if (key.key == Key::Up) {
        setSelection(std::max<qint64>(m_selection - 1, 0));
    } else if (key.key == Key::Down) {
        // The limit is n, not n - 1, because the entry that starts nothing follows the tasks:
        // three tasks give positions 0 to 3.
        setSelection(std::min<qint64>(m_selection + 1, n));
    } else if (isReturn(key)) {
        if (m_selection >= 0 && m_selection < n)
            leaveAway(rows[m_selection].id);
        else
            leaveAway();
    } else if (key.key == Key::Escape) {
        leaveAway();
    } else if (const std::optional<int> digit = digitOf(key)) {
        // Zero is tested first, since it would give index -1 below. With three tasks, 5 does
        // nothing, and a tenth row is reached only by the arrow keys and Return.
        if (*digit == 0)
            leaveAway();
        else if (*digit <= n)
            leaveAway(rows[*digit - 1].id);
    }
    // Keys without a meaning here are swallowed as well.
    return true;
}
