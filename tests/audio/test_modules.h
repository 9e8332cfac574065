// Small modules for the audio tests, written with the XM writer and rendered through the
// player's own path.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/xmwriter/xmwriter.h"

// One instrument whose sample is `values` (16-bit), looping forward over all of it unless
// `loop` says otherwise; one channel per pattern column.
XmModule oneInstrumentModule(std::vector<int16_t> values, int32_t channels,
                             const std::vector<std::string>& rows, uint8_t loop = XM_LOOP_FORWARD);
// A mix of everything the mixer meets: melodic, looped, ping-pong and one-shot samples over
// four channels with swaps, volume slides, panning and key offs; some seconds long.
XmModule busyModule();
