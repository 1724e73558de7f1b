// The projects a task form completes a typed order number from.
#pragma once

#include "store/entryquery.h"
#include "store/records.h"

#include <QList>

// The bookable projects, then one project per history entry with an order number, in history order. Nothing
// is de-duplicated: a bookable project comes before its history entry, so its texts win.
QList<Project> knownProjects(const QList<Project> &projects, const QList<EntryQuery::History> &history);
