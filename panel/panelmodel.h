// The floating panel's model: what the panel shows, the typed search, the selection, the open card's form,
// the selectable lines derived from the day model (PanelItems), the commands and the keyboard handling
// (PanelKeys).
#pragma once

#include "platform/keypress.h"
#include "store/away.h"
#include "store/daystore.h"
#include "store/highlightmatches.h"
#include "store/taskform.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class PanelItems;
class PanelKeys;
class Settings;

class PanelModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PanelModel)

public:
    using Row = DayStore::Row;

    // How many rows the digits 1 to 9 reach.
    static constexpr qsizetype digitRows = 9;

    // What a new task is prefilled from.
    struct ProjectTarget
    {
        Project project;
        bool operator==(const ProjectTarget &other) const = default;
    };
    struct FreeTarget
    {
        QString text;
        bool operator==(const FreeTarget &other) const = default;
    };
    struct PastFreeTarget
    {
        EntryQuery::History history;
        bool operator==(const PastFreeTarget &other) const = default;
    };
    using AddTarget = std::variant<ProjectTarget, FreeTarget, PastFreeTarget>;

    // What the panel shows. Cards name their line by row id, never by position.
    struct ListMode
    {
        bool operator==(const ListMode &other) const = default;
    };
    struct AddMode
    {
        AddTarget target;
        bool operator==(const AddMode &other) const = default;
    };
    struct CloseMode
    {
        QString rowId;
        bool operator==(const CloseMode &other) const = default;
    };
    struct AwayMode
    {
        Away absence;
        bool operator==(const AwayMode &other) const = default;
    };
    struct CorrectMode
    {
        QString rowId;
        bool operator==(const CorrectMode &other) const = default;
    };
    // The delete confirmation.
    struct DeleteMode
    {
        QString rowId;
        bool operator==(const DeleteMode &other) const = default;
    };
    // The first alternative is the one a new model starts in.
    using Mode = std::variant<ListMode, AddMode, CloseMode, AwayMode, CorrectMode, DeleteMode>;

    // One selectable line of the day list.
    struct RowItem
    {
        Row row;
        qint64 number = 0; // its number in the unfiltered list
        bool operator==(const RowItem &other) const = default;
    };
    struct ProjectItem
    {
        Project project;
        QList<FuzzySearch::HighlightRange> titleMatches; // where the search words matched the title the row shows
        bool operator==(const ProjectItem &other) const = default;
    };
    struct PastItem
    {
        EntryQuery::History history;
        QList<FuzzySearch::HighlightRange> titleMatches; // where the search words matched the title the row shows
        bool operator==(const PastItem &other) const = default;
    };
    struct FreeItem
    {
        QString text;
        bool operator==(const FreeItem &other) const = default;
    };
    using Item = std::variant<RowItem, ProjectItem, PastItem, FreeItem>;

    // "row-…", "project-…", "past-…" or "free".
    static QString itemId(const Item &item);

    PanelModel(DayStore &store, const Settings &settings, QObject *parent = nullptr);
    ~PanelModel() override;

    const Settings &settings() const { return m_settings; }

    // Published state.
    const Mode &mode() const { return m_mode; }
    const QString &query() const { return m_query; }
    qint64 selection() const { return m_selection; }
    qint64 focusToken() const { return m_focusToken; }
    const TaskForm &form() const { return m_form; }
    void setMode(const Mode &mode);
    // Any text other than the current one moves the selection to the first line.
    void setQuery(const QString &query);
    void setSelection(qint64 selection);
    void setForm(const TaskForm &form);
    // What the day model said of its file (a copy kept, or why none could be) until a key after the panel has
    // shown it, then "Nicht gespeichert: …" when a change made here did not reach the database until the next key.
    const QString &writeError() const { return m_writeError; }
    // The panel has painted writeError(): the next key may take it away.
    void writeErrorShown();

    // Whether the close or correct card's time field has the focus; Up and Down step the time only then.
    bool timeFocused() const { return m_timeFocused; }
    void setTimeFocused(bool focused) { m_timeFocused = focused; }

    // The panel is to close (Esc on an empty search, a choice on the welcome-back screen): hideRequested().
    void hide();
    // The entries window is asked for (Ctrl+L): entriesRequested().
    void openEntries();

    // Derived values; cached per query and per reload of the day model.
    QList<Item> items() const;
    bool hasQuery() const;
    bool isTodayShown() const;
    qint64 matchingProjectCount() const;
    QList<Project> knownProjects() const;
    QSet<QString> bookedOrderNumbers() const;
    TaskForm::Field initialAddFocus() const;
    std::optional<Row> closingRow() const;
    std::optional<Row> correctingRow() const;
    std::optional<Row> deletingRow() const;
    // The open tasks the welcome-back screen lists: the first nine, and in away mode the paused task after them
    // when it is not among them. Its entry that starts nothing takes the position after them, and the away keys
    // address exactly these.
    QList<Row> awayRows() const;

    // The shown day: today, or the past day the arrow keys moved to; never after today.
    QString viewDay() const;
    // Why the shown past day's lines could not be read, in German; absent when they were (pastRowsChanged()).
    const std::optional<QString> &pastReadError() const { return m_pastReadError; }
    // The open tasks on today, the past day's lines otherwise.
    const QList<Row> &visibleRows() const;
    // The shown day's time and billed time.
    qint64 viewSeconds() const;
    qint64 viewBilledSeconds() const;
    // Moves the shown day by `days` calendar days, never past today.
    void shiftViewDay(int days);
    void goToToday();

    // Showing.
    void prepareForShow();
    void showAway(const Away &absence);

    // Commands.
    void activate(const Item &item);
    // A digit key or a click on the visible row at `index`: selects it and, on today's list, starts or pauses it.
    void pressRow(qint64 index);
    // A click on the row's pencil: selects it and opens its correct card.
    void editRow(qint64 index);
    void beginAdd(const AddTarget &target);
    void commitAdd();
    void cancel();
    void beginClose(const Row &row);
    void commitClose();
    void beginCorrect(const Row &row);
    void commitCorrect();
    void confirmDelete();
    void adjustFormTime(qint64 deltaMinutes);
    // Leaves the welcome-back screen: starts the task when one is given, returns to the list and hides.
    void leaveAway(const std::optional<QString> &taskId = std::nullopt);

    // Keys: true when the key was consumed.
    bool handleKeyDown(const KeyPress &key);

    // A word about the database's file, shown in the line about failed writes until an open panel has shown it.
    void noteFileNotice(const QString &text);

Q_SIGNALS:
    void modeChanged();
    void queryChanged();
    void selectionChanged();
    void focusTokenChanged();
    void formChanged();
    void writeErrorChanged();
    // Every move of the shown day, also one that stays on today.
    void viewDayChanged();
    void pastRowsChanged();
    void hideRequested();
    void entriesRequested();

private:
    void raiseFocusToken();
    void setPastDay(const std::optional<QString> &day);
    void readPastRows();
    // After a change of the day model: shows why its write failed, if it did.
    void noteWrite();
    void publishWriteError();
    qint64 currentMinutes(const Row &row) const;
    std::optional<qint64> timeToWrite(const Row &row, qint64 minutes) const;

    DayStore &m_store;
    const Settings &m_settings;
    Mode m_mode;
    QString m_query;
    qint64 m_selection = 0;
    qint64 m_focusToken = 0;
    TaskForm m_form;
    bool m_timeFocused = true;
    QString m_writeError;
    QString m_notice;
    bool m_noticeShown = false;
    QString m_notSaved;
    // Absent while today is shown: then a new day is shown at midnight.
    std::optional<QString> m_pastDay;
    QList<Row> m_pastRows;
    // A failed read of the past day's lines is tried again at the next tick.
    std::optional<QString> m_pastReadError;
    std::unique_ptr<PanelItems> m_items;
    std::unique_ptr<PanelKeys> m_keys;
    // Prepares the search in idle time after the projects or the history changed.
    QTimer m_prepareSearch;
};
