// The mixer's output as a reference: the player's state is saved before the firmware
// renders, and the same values are rendered again from it afterwards.
#pragma once
#include <cstdint>
#include <vector>

#include "soundengine/audio_render.h"
#include "synths/modplayer/modplayer.h"

class RenderReference {
public:
    // Call right after the player was set up, before anything is rendered.
    void save() { saved_ = modplayerInstance; }
    // The first `values` values the player gives from the saved state. Leaves the
    // player's state as it found it.
    std::vector<int16_t> render(size_t values) {
        t_modplayerInstance now = modplayerInstance;
        modplayerInstance = saved_;
        std::vector<int16_t> out(values);
        audioRender(out.data(), uint32_t(values));
        modplayerInstance = now;
        return out;
    }

private:
    t_modplayerInstance saved_{};
};
