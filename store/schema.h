// The application's schema migrations "v1", "v2-uebernahme-verschieben" and "v3-aufgaben", in order.
#pragma once

#include "store/migrator.h"

namespace Schema {

QList<Migration> migrations();

} // namespace Schema
