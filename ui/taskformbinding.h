// How a form view reaches the form it edits: the owning model's form, read and written whole.
#pragma once

#include "store/taskform.h"

#include <QWidget>

#include <functional>
#include <optional>

struct TaskFormBinding
{
    std::function<TaskForm()> get;
    std::function<void(const TaskForm &)> set;

    // Reads the form, lets `change` edit it and writes it back.
    template <class Change> void edit(Change &&change) const
    {
        TaskForm form = get();
        change(form);
        set(form);
    }
};

// The form field an input stands for, from the property every form input carries.
inline constexpr const char *taskFormFieldProperty = "taskFormField";

inline std::optional<TaskForm::Field> formFieldOf(const QWidget *widget)
{
    if (!widget)
        return std::nullopt;
    const QVariant value = widget->property(taskFormFieldProperty);
    if (!value.isValid())
        return std::nullopt;
    return TaskForm::Field(value.toInt());
}
