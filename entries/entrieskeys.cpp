/*
 * Turns key presses into calls on the entries model. The model's mode picks one handler: delete
 * card, edit card or list. Its answer goes back to the caller, where false means the key was left
 * alone. No state is kept here besides the reference to the model, which must outlive this object.
 */
#include "entries/entrieskeys.h"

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
    // "1" gives raw value 0 and "6" gives 5. The test for less than 1 keeps negative raw values
    // out; the upper end is not tested here.
    const std::optional<qint64> number = TypedText::parseWholeNumber(characters);
    if (!number || *number < 1)
        return std::nullopt;
    return QuickRanges::fromRawValue(*number - 1);
}

} // namespace

EntriesKeys::EntriesKeys(EntriesModel &model) : m_model(model)
{}

bool EntriesKeys::handle(const KeyPress &key)
{
    const bool noModifiers = key.noModifiers();
    const bool ctrlOnly = key.ctrl && !key.shift && !key.alt && !key.meta;
    if (std::holds_alternative<EntriesModel::Delete>(m_model.mode()))
        return handleDeleteKey(key);
    if (std::holds_alternative<EntriesModel::Edit>(m_model.mode()))
        return handleEditKey(key, noModifiers, ctrlOnly);
    return handleListKey(key, noModifiers, ctrlOnly);
}

bool EntriesKeys::handleDeleteKey(const KeyPress &key)
{
    if (isReturn(key)) {
        m_model.confirmDelete();
    } else if (key.key == Key::Escape) {
        m_model.closeCard();
    }
    // Other keys are swallowed without effect, so they do not act on the list while the delete
    // card is open.
    return true;
}

bool EntriesKeys::handleEditKey(const KeyPress &key, bool noModifiers, bool ctrlOnly)
{
    if (isReturn(key)) {
        if (key.shift)
            return false; // a line break in the task text
        m_model.saveForm();
        return true;
    }
    if (key.key == Key::Delete) {
        // Delete without Ctrl is left for the field being edited.
        if (!ctrlOnly)
            return false;
        // Swaps the edit card for the delete card of the same line; what was typed in the form is
        // not saved. If the line is no longer listed, the key is consumed and nothing changes.
        if (const std::optional<DayRow> row = m_model.editingRow())
            m_model.setMode(EntriesModel::Delete{row->id});
        return true;
    }
    if (key.key == Key::Escape) {
        m_model.closeCard();
        return true;
    }
    if ((key.key == Key::Up || key.key == Key::Down) && noModifiers && m_model.editFocus == TaskForm::Field::time) {
        m_model.stepTime(key.key == Key::Up ? 15 : -15);
        return true;
    }
    return false;
}

bool EntriesKeys::handleListKey(const KeyPress &key, bool noModifiers, bool ctrlOnly)
{
    if (key.key == Key::Escape) {
        // Only the search text is emptied; both dates stay.
        m_model.setText(QString());
        m_model.focusSearch();
        return true;
    }
    if (isReturn(key) && noModifiers) {
        if (const std::optional<DayRow> row = m_model.selectedRow())
            m_model.beginEdit(*row);
        return true;
    }
    if (key.key == Key::Delete) {
        if (!ctrlOnly)
            return false;
        if (const std::optional<DayRow> row = m_model.selectedRow())
            m_model.setMode(EntriesModel::Delete{row->id});
        return true;
    }
    if ((key.key == Key::Up || key.key == Key::Down) && noModifiers) {
        if (!m_model.rows().isEmpty()) {
            const qint64 last = m_model.rows().size() - 1;
            const qint64 selection = m_model.selection();
            // The selection stops at both ends: with 3 rows, Down on index 2 stays at 2 and Up on
            // index 0 stays at 0.
            m_model.setSelection(key.key == Key::Up ? std::max<qint64>(selection - 1, 0)
                                                    : std::min<qint64>(selection + 1, last));
        }
        return true;
    }
    if (!ctrlOnly)
        return false;
    // Lower case, so that "F" typed with caps lock matches too.
    const QString characters = key.characters.toLower();
    if (characters == u"f") {
        m_model.focusSearch();
        return true;
    }
    if (const std::optional<QuickRange> range = quickRangeOf(characters)) {
        m_model.applyQuickRange(*range);
        return true;
    }
    return false;
}
