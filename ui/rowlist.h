// The widget that holds a list's rows, so that assistive technology sees a list of items.
#pragma once

#include <QWidget>

class RowList final : public QWidget
{
    Q_OBJECT
    // Its role for screen readers (ui/accessibility).
    Q_CLASSINFO("AccessibleRole", "List")
    Q_DISABLE_COPY_MOVE(RowList)

public:
    using QWidget::QWidget;
};
