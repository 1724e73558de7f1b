// A login item that keeps its state in memory, or fails with a given cause.
#pragma once

#include "platform/loginitem.h"

class FakeLoginItem final : public LoginItem
{
public:
    bool isEnabled() const override { return enabled; }
    std::optional<QString> setEnabled(bool on) override
    {
        if (failure)
            return failure;
        enabled = on;
        return std::nullopt;
    }

    bool enabled = false;
    std::optional<QString> failure;
};
