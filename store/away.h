// One detected absence: when it began (the running task was stopped there), when the user was seen back,
// and the id of the open task that was running.
#pragma once

#include "store/instant.h"

#include <QString>

struct Away
{
    Instant from;
    Instant to;
    QString entryId;

    bool operator==(const Away &other) const = default;
};
