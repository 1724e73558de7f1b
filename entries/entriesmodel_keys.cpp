// The entries window's keyboard handling: the model decides, per mode, which keys it consumes.
#include "entries/entriesmodel.h"

#include "store/typedtext.h"

#include <algorithm>

namespace {

using Key = KeyPress::Key;

bool isReturn(const KeyPress &key)
{
    return key.key == Key::Return || key.key == Key::Enter;
}

// Command-1 to command-6: the quick range whose raw value is the typed number minus one.
std::optional<QuickRange> quickRangeOf(const QString &characters)
{
    // Typing "3" leads to raw value 2. Text that is not a whole number, and 0, give no range.
    const std::optional<qint64> number = TypedText::parseWholeNumber(characters);
    if (!number || *number < 1)
        return std::nullopt;
    return QuickRanges::fromRawValue(*number - 1);
}

} // namespace

// The open card decides who gets the key, so list shortcuts such as the quick ranges do not run
// while a card is open. The two modifier flags are worked out once here and handed down.
bool EntriesModel::handleKey(const KeyPress &key)
{
    const bool noModifiers = key.noModifiers();
    // Ctrl together with Shift, Alt or Meta does not count, so such combinations do not trigger
    // the Ctrl shortcuts.
    const bool ctrlOnly = key.ctrl && !key.shift && !key.alt && !key.meta;
    if (std::holds_alternative<Delete>(m_mode))
        return handleDeleteKey(key);
    if (std::holds_alternative<Edit>(m_mode))
        return handleEditKey(key, noModifiers, ctrlOnly);
    return handleListKey(key, noModifiers, ctrlOnly);
}

bool EntriesModel::handleDeleteKey(const KeyPress &key)
{
    if (isReturn(key)) {
        confirmDelete();
    } else if (key.key == Key::Escape) {
        closeCard();
    }
    // Returns true for unhandled keys as well, which keeps them from going anywhere else while the
    // deletion waits for an answer.
    return true;
}

bool EntriesModel::handleEditKey(const KeyPress &key, bool noModifiers, bool ctrlOnly)
{
    if (isReturn(key)) {
        if (key.shift)
            return false; // a line break in the task text
        saveForm();
        return true;
    }
    if (key.key == Key::Delete) {
        if (!ctrlOnly)
            return false;
        // The id carries over from one card to the other, so the delete card names the line that
        // was being edited.
        if (const std::optional<Row> row = editingRow())
            setMode(Delete{row->id});
        return true;
    }
    if (key.key == Key::Escape) {
        closeCard();
        return true;
    }
    // Up and Down step by a quarter of an hour only in the time field; in the other fields they
    // are not consumed.
    if ((key.key == Key::Up || key.key == Key::Down) && noModifiers && editFocus == TaskForm::Field::time) {
        stepTime(key.key == Key::Up ? 15 : -15);
        return true;
    }
    return false;
}

bool EntriesModel::handleListKey(const KeyPress &key, bool noModifiers, bool ctrlOnly)
{
    if (key.key == Key::Escape) {
        // setText reloads and selects the first line only if there was text to remove; the focus
        // is asked for either way.
        setText(QString());
        raiseSearchFocusToken();
        return true;
    }
    if (isReturn(key) && noModifiers) {
        // Return is consumed even when no line is selected.
        if (const std::optional<Row> row = selectedRow())
            beginEdit(*row);
        return true;
    }
    if (key.key == Key::Delete) {
        if (!ctrlOnly)
            return false;
        // Opens the card only; the line is removed once confirmDelete runs.
        if (const std::optional<Row> row = selectedRow())
            setMode(Delete{row->id});
        return true;
    }
    if ((key.key == Key::Up || key.key == Key::Down) && noModifiers) {
        // An empty list has no last index, so the selection is left alone, but the arrow key is
        // still consumed.
        if (!m_rows.isEmpty()) {
            const qint64 last = m_rows.size() - 1;
            setSelection(key.key == Key::Up ? std::max<qint64>(m_selection - 1, 0)
                                            : std::min<qint64>(m_selection + 1, last));
        }
        return true;
    }
    if (!ctrlOnly)
        return false;
    // Makes the comparison with "f" independent of caps lock.
    const QString characters = key.characters.toLower();
    if (characters == u"f") {
        raiseSearchFocusToken();
        return true;
    }
    if (const std::optional<QuickRange> range = quickRangeOf(characters)) {
        applyQuickRange(*range);
        return true;
    }
    return false;
}
