#include "ui/accessibility.h"

#include "ui/dayrowwidget.h"
#include "ui/selectablerow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace {

bool rowSelected(const QWidget *row)
{
    if (const auto *day = qobject_cast<const DayRowWidget *>(row))
        return day->isSelected();
    if (const auto *selectable = qobject_cast<const SelectableRow *>(row))
        return selectable->isSelected();
    return false;
}

// The texts of the row's visible parts in reading order, for rows that do not name themselves.
QStringList spokenParts(const QWidget *widget)
{
    QStringList parts;
    for (const QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isHidden())
            continue;
        QString text = child->accessibleName();
        if (text.isEmpty())
            if (const auto *label = qobject_cast<const QLabel *>(child))
                text = label->text();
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
        state.selected = rowSelected(widget());
        return state;
    }
};

QAccessibleInterface *panelInterface(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (className == u"DayRowWidget" || className == u"SelectableRow")
        return new RowAccessible(widget);
    if (className == u"RowList")
        return new QAccessibleWidget(widget, QAccessible::List);
    if (className == u"StatusPill" || className == u"KeyHint" || className == u"KeyCap" ||
        className == u"HighlightedTitle")
        return new QAccessibleWidget(widget, QAccessible::StaticText);
    if (className == u"AddCard" || className == u"DeleteCard" || className == u"TaskEditCard" ||
        className == u"WelcomeBackScreen" || className == u"HangingCard")
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(panelInterface);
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
    if (selected && row->window()->isActiveWindow()) {
        QAccessibleEvent focus(row, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}
