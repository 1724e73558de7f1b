// The entries window's model: the typed filter and the day lines it finds, the selection, the card open over
// the list with its form, editing and deleting one day line, and the keyboard handling (EntriesKeys).
#pragma once

#include "platform/keypress.h"
#include "store/daystore.h"
#include "store/linelist.h"
#include "store/quickrange.h"
#include "store/taskform.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

class EntriesKeys;
class Settings;

class EntriesModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntriesModel)

public:
    using Row = DayStore::Row;

    // A card names its line by row id, never by position.
    struct Edit
    {
        QString id;
        bool operator==(const Edit &other) const = default;
    };
    struct Delete
    {
        QString id;
        bool operator==(const Delete &other) const = default;
    };
    struct List
    {
        bool operator==(const List &other) const = default;
    };
    using Mode = std::variant<Edit, Delete, List>;

    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString fromText READ fromText WRITE setFromText NOTIFY fromTextChanged)
    Q_PROPERTY(QString toText READ toText WRITE setToText NOTIFY toTextChanged)
    Q_PROPERTY(LineList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(qint64 selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(qint64 searchFocusToken READ searchFocusToken WRITE setSearchFocusToken NOTIFY searchFocusTokenChanged)
    Q_PROPERTY(TaskForm form READ form WRITE setForm NOTIFY formChanged)
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)

    // Reads the list once; reads it again on a later turn of the event loop after each reload of the day model.
    EntriesModel(DayStore &store, const Settings &settings, QObject *parent = nullptr);
    ~EntriesModel() override;

    DayStore &store() const { return m_store; }
    const Settings &settings() const { return m_settings; }

    // Published state.
    const Mode &mode() const { return m_mode; }
    const QString &text() const { return m_text; }
    const QString &fromText() const { return m_fromText; }
    const QString &toText() const { return m_toText; }
    const LineList &rows() const { return m_rows; }
    qint64 selection() const { return m_selection; }
    qint64 searchFocusToken() const { return m_searchFocusToken; }
    const TaskForm &form() const { return m_form; }
    // "Nicht gespeichert: <Ursache>" while the edit or delete card shows a save or delete that failed; else empty.
    const QString &saveError() const { return m_saveError; }

    void setMode(const Mode &mode);
    // Each of the three inputs reloads the list, selecting its first line, when its text really changes; while a
    // card is open they stay as they are.
    void setText(const QString &text);
    void setFromText(const QString &text);
    void setToText(const QString &text);
    void setSelection(qint64 selection);
    void setSearchFocusToken(qint64 token);
    void setForm(const TaskForm &form);

    // The edit card's field that has the keyboard focus; the card writes it, the keys read it.
    std::optional<TaskForm::Field> editFocus;

    // Derived values.
    std::optional<QString> fromDay() const;
    std::optional<QString> toDay() const;
    bool fromInvalid() const;
    bool toInvalid() const;
    EntryQuery::Filter filter() const;
    std::optional<QuickRange> currentQuickRange() const;
    // The worked and billed seconds of all rows.
    LineList::Totals totals() const;
    std::optional<Row> selectedRow() const;
    std::optional<Row> editingRow() const;
    std::optional<Row> deletingRow() const;
    QList<Project> knownProjects() const;

    void reload(bool resetSelection);
    void applyQuickRange(QuickRange range);

    // Editing and deleting one day line.
    void beginEdit(const Row &row);
    void stepTime(qint64 minutes);
    void saveForm();
    // Whether saving `minutes` for the edited line corrects its time: not when they are the minutes the card
    // showed when it opened, nor the line's minutes now, so a running line saved untouched keeps its seconds.
    bool changesTime(qint64 minutes, const Row &row) const;
    void confirmDelete();
    // Leaves an open card for the list without saving and asks for the search field's focus.
    void closeCard();
    // Asks for the search field's focus.
    void focusSearch();

    // Keys: true when the key was consumed.
    bool handleKey(const KeyPress &key);

Q_SIGNALS:
    void modeChanged();
    void textChanged();
    void fromTextChanged();
    void toTextChanged();
    void rowsChanged();
    void selectionChanged();
    void searchFocusTokenChanged();
    void formChanged();
    void saveErrorChanged();

private:
    void setInput(QString &input, const QString &text, void (EntriesModel::*changed)());
    void setSaveError(const QString &error);
    std::optional<QString> typedDay(const QString &text) const;
    bool isTypedDayInvalid(const QString &text) const;

    DayStore &m_store;
    const Settings &m_settings;
    Mode m_mode = List{};
    QString m_text;
    QString m_fromText;
    QString m_toText;
    LineList m_rows;
    qint64 m_selection = 0;
    qint64 m_searchFocusToken = 0;
    TaskForm m_form;
    QString m_saveError;
    // The minutes the edit card showed when it opened.
    qint64 m_shownMinutes = 0;
    std::unique_ptr<EntriesKeys> m_keys;
};
