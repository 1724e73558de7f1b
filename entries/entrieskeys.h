// The entries window's key table: per mode, which key presses the window consumes and what they do to its model.
#pragma once

#include "platform/keypress.h"

class EntriesModel;

class EntriesKeys final
{
public:
    explicit EntriesKeys(EntriesModel &model);
    EntriesKeys(const EntriesKeys &) = delete;
    EntriesKeys &operator=(const EntriesKeys &) = delete;

    // True when the key was consumed.
    bool handle(const KeyPress &key);

private:
    bool handleListKey(const KeyPress &key, bool noModifiers, bool ctrlOnly);
    bool handleEditKey(const KeyPress &key, bool noModifiers, bool ctrlOnly);
    bool handleDeleteKey(const KeyPress &key);

    EntriesModel &m_model;
};
