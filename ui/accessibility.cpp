/*
 * Gives widgets an accessible interface according to the role their class states, and reports
 * selection changes to assistive technology. Once the factory is installed, Qt calls it when a
 * widget's interface is first asked for, and a null answer leaves the widget to Qt's other
 * factories. The interfaces keep no state of their own: names, selection and checked state are
 * read from the widget at each query. Changes therefore have to be announced separately, after the
 * widget itself has been updated.
 */
#include "ui/accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QMetaEnum>

namespace {

// The texts of the row's visible parts in reading order, for rows that do not name themselves.
QStringList spokenParts(const QWidget *widget)
{
    QStringList parts;
    // The order is that of the child list, normally the order of creation, not the position on
    // screen.
    for (const QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // isHidden() is true only for a part hidden itself, so a row in a window not yet shown
        // still gets its name.
        if (child->isHidden())
            continue;
        QString text = child->accessibleName();
        if (text.isEmpty())
            if (const auto *label = qobject_cast<const QLabel *>(child))
                text = label->text();
        // A part with a text of its own stands for everything inside it; only a silent one is
        // searched further. A label "Mail" beside a plain container holding the labels "3" and
        // "new" gives "Mail, 3, new" as the row's name.
        if (!text.isEmpty())
            parts << text;
        else
            parts << spokenParts(child);
    }
    return parts;
}

class RowAccessible final : public QAccessibleWidget
{
public:
    explicit RowAccessible(QWidget *row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty())
            text = spokenParts(widget()).join(QStringLiteral(", "));
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        // A row that has not set the property gives an invalid variant, which reads as false.
        state.selected = widget()->property("selected").toBool();
        return state;
    }
};

// One of a row of options of which at most one is chosen, as a radio button that is checked while chosen.
class ChoiceAccessible final : public QAccessibleWidget
{
public:
    explicit ChoiceAccessible(QAbstractButton *button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty())
            text = button()->text();
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        return state;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString &name) override
    {
        // click() takes the same path as a user's press, so the button's signals fire, and a
        // disabled button ignores it.
        if (name == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    // The cast holds because the constructor accepts nothing but a QAbstractButton.
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

// The role a widget states with Q_CLASSINFO("AccessibleRole", "<QAccessible::Role>"); list items are rows
// with a "selected" property, radio buttons checkable buttons.
QAccessibleInterface *statedInterface(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    const QMetaObject *meta = object->metaObject();
    // The lookup includes base classes, so a subclass inherits the stated role unless it states
    // another.
    const int info = meta->indexOfClassInfo("AccessibleRole");
    if (info < 0)
        return nullptr;
    bool known = false;
    const int role = QMetaEnum::fromType<QAccessible::Role>().keyToValue(meta->classInfo(info).value(), &known);
    if (!known)
        return nullptr;
    if (role == QAccessible::ListItem)
        return new RowAccessible(widget);
    // A widget that states RadioButton without being a button falls through to the plain interface
    // below, with the role but no checked state.
    if (auto *button = qobject_cast<QAbstractButton *>(widget); button && role == QAccessible::RadioButton)
        return new ChoiceAccessible(button);
    return new QAccessibleWidget(widget, QAccessible::Role(role));
}

} // namespace

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(statedInterface);
        return true;
    }();
    Q_UNUSED(installed)
}

void announceSelection(QWidget *row, bool selected)
{
    if (!QAccessible::isActive() || !row->isVisible())
        return;
    // The AT-SPI bridge turns selection events into the item's "selected" state change.
    QAccessibleEvent selection(row, selected ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
    QAccessible::updateAccessibility(&selection);
    // A lost selection sends no focus event, nor does a row in an inactive window, which would
    // pull the reader away from where the user is working.
    if (selected && row->window()->isActiveWindow()) {
        QAccessibleEvent focus(row, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

void labelField(QLabel *caption, QWidget *field)
{
    caption->setBuddy(field);
    // The name is a copy of the text, so it does not follow later changes of the caption.
    field->setAccessibleName(caption->text());
}
