// The panel's key table: per mode, which key presses the panel consumes and what they do to its model.
#pragma once

#include "platform/keypress.h"

class PanelModel;

class PanelKeys final
{
public:
    explicit PanelKeys(PanelModel &model);
    PanelKeys(const PanelKeys &) = delete;
    PanelKeys &operator=(const PanelKeys &) = delete;

    // True when the key was consumed.
    bool handle(const KeyPress &key);

private:
    bool handleListKey(const KeyPress &key, bool shift, bool otherModifier);
    bool handleAwayKey(const KeyPress &key);

    PanelModel &m_model;
};
