// Whether the program starts when the user logs in.
#pragma once

#include <QString>

#include <optional>

class LoginItem
{
public:
    virtual ~LoginItem() = default;

    // Read from the platform each time.
    virtual bool isEnabled() const = 0;
    // Nothing on success, else the German cause.
    virtual std::optional<QString> setEnabled(bool enabled) = 0;
};
