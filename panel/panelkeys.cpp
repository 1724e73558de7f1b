/*
 * Translates a key press into calls on the panel model, according to the mode the model is in.
 * handle() picks the branch and returns true when the press is used up, false when the focused
 * field should still get it. In the list, some shortcuts give way to typing once there is a query;
 * the away screen and the delete confirmation swallow every key; the cards take only a few.
 * Nothing is remembered between presses: mode, items and selection are read from the model each
 * time.
 */
#include "panel/panelkeys.h"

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
    if (key.characters.size() != 1)
        return std::nullopt;
    const char16_t c = key.characters.front().unicode();
    if (c < u'0' || c > u'9')
        return std::nullopt;
    return int(c - u'0');
}

} // namespace

PanelKeys::PanelKeys(PanelModel &model) : m_model(model)
{}

bool PanelKeys::handle(const KeyPress &key)
{
    const PanelModel::Mode &mode = m_model.mode();
    if (std::holds_alternative<PanelModel::ListMode>(mode))
        return handleListKey(key, key.shift, key.ctrl || key.alt || key.meta);
    if (std::holds_alternative<PanelModel::AwayMode>(mode))
        return handleAwayKey(key);
    if (std::holds_alternative<PanelModel::DeleteMode>(mode)) {
        if (isReturn(key))
            m_model.confirmDelete();
        else if (key.key == Key::Escape)
            m_model.cancel();
        // Other keys do nothing but are used up too, so none reaches a field behind the question.
        return true;
    }

    // The add, close and correct cards.
    const bool adding = std::holds_alternative<PanelModel::AddMode>(mode);
    if (isReturn(key)) {
        if (key.shift)
            return false; // a line break in the task text
        if (adding)
            m_model.commitAdd();
        else if (std::holds_alternative<PanelModel::CloseMode>(mode))
            m_model.commitClose();
        else
            m_model.commitCorrect();
        return true;
    }
    if (key.key == Key::Escape) {
        m_model.cancel();
        return true;
    }
    // Only the close and correct cards have a time to step.
    if (!adding && (key.key == Key::Up || key.key == Key::Down) && m_model.timeFocused()) {
        m_model.adjustFormTime(key.key == Key::Up ? 15 : -15);
        return true;
    }
    return false;
}

bool PanelKeys::handleListKey(const KeyPress &key, bool shift, bool otherModifier)
{
    // A copy, so that `selected` and `selectedRow`, which point into it, stay valid while the
    // model changes.
    const QList<PanelModel::Item> items = m_model.items();
    const qint64 selection = m_model.selection();
    const qint64 count = items.size();
    // Guards the indexing below; in an empty list no selection is valid.
    const bool validSelection = selection >= 0 && selection < count;
    const PanelModel::Item *selected = validSelection ? &items[selection] : nullptr;
    const auto *selectedRow = selected ? std::get_if<PanelModel::RowItem>(selected) : nullptr;

    if (key.key == Key::Up) {
        if (count > 0)
            m_model.setSelection(std::max<qint64>(selection - 1, 0));
        return true;
    }
    if (key.key == Key::Down) {
        // Stops at the last item: with 3 items, 2 stays 2.
        if (count > 0)
            m_model.setSelection(std::min<qint64>(selection + 1, count - 1));
        return true;
    }
    if (isReturn(key)) {
        if (!validSelection)
            return true;
        // Shift+Return begins closing a row, on today only; on a suggestion or another day it is
        // used up without effect.
        if (!shift)
            m_model.activate(*selected);
        else if (m_model.isTodayShown() && selectedRow)
            m_model.beginClose(selectedRow->row);
        return true;
    }
    if (key.key == Key::Escape) {
        // With a query, the first Escape clears it and the next one hides the panel.
        if (!m_model.query().isEmpty())
            m_model.setQuery(QString());
        else
            m_model.hide();
        return true;
    }
    if (key.characters == u"l" && key.ctrl && !key.shift && !key.alt && !key.meta) {
        m_model.openEntries();
        return true;
    }
    // Delete without Ctrl, or with no row selected, is left to the field.
    if (key.key == Key::Delete && key.ctrl && selectedRow) {
        m_model.setMode(PanelModel::DeleteMode{selectedRow->row.id});
        return true;
    }
    // With a query the arrows are left to the text cursor. Shift does not block the day change, as
    // otherModifier covers only Ctrl, Alt and Meta.
    if ((key.key == Key::Left || key.key == Key::Right) && m_model.query().isEmpty() && !otherModifier) {
        m_model.shiftViewDay(key.key == Key::Right ? 1 : -1);
        m_model.setSelection(0);
        return true;
    }
    // The letter is a shortcut only while nothing has been typed; it is used up even when no row
    // is selected.
    if (key.characters == u"t" && m_model.query().isEmpty() && !shift && !otherModifier) {
        if (selectedRow)
            m_model.beginCorrect(selectedRow->row);
        return true;
    }
    const std::optional<int> digit = digitOf(key);
    // Key 3 presses the row at index 2; 0 stands for no row and is passed on.
    if (digit && *digit >= 1 && m_model.query().isEmpty() && !shift && !otherModifier && m_model.isTodayShown()) {
        m_model.pressRow(*digit - 1);
        return true;
    }
    return false;
}

bool PanelKeys::handleAwayKey(const KeyPress &key)
{
    // The keys address exactly the tasks the welcome-back screen lists; position n starts nothing.
    const QList<DayRow> rows = m_model.awayRows();
    const qint64 selection = m_model.selection();
    const qint64 n = rows.size();
    if (key.key == Key::Up) {
        m_model.setSelection(std::max<qint64>(selection - 1, 0));
    } else if (key.key == Key::Down) {
        // One step past the last task is allowed: with 3 tasks the selection runs from 0 to 3, and
        // Return on 3 leaves without a task.
        m_model.setSelection(std::min<qint64>(selection + 1, n));
    } else if (isReturn(key)) {
        if (selection >= 0 && selection < n)
            m_model.leaveAway(rows[selection].id);
        else
            m_model.leaveAway();
    } else if (key.key == Key::Escape) {
        m_model.leaveAway();
    } else if (const std::optional<int> digit = digitOf(key)) {
        // Key 2 picks rows[1]; with 3 tasks, 5 does nothing.
        if (*digit == 0)
            m_model.leaveAway();
        else if (*digit <= n)
            m_model.leaveAway(rows[*digit - 1].id);
    }
    return true;
}
