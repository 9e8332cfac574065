/*
 * Builds small in-memory XM modules for the audio tests. One wraps caller-given 16-bit samples and
 * pattern rows into a single order, single pattern and single instrument. The other generates a
 * two-order, four-channel song with four synthesized samples. Both return an XmModule by value,
 * which the tests pass to writeXm.
 */
#include "test_modules.h"

#include <cmath>

XmModule oneInstrumentModule(std::vector<int16_t> values, int32_t channels,
                             const std::vector<std::string>& rows, uint8_t loop) {
    XmModule m;
    m.channels = static_cast<uint16_t>(channels);
    m.orders = {0};
    m.patterns.push_back(xmPattern(channels, rows));
    // The loop length is taken before `values` is moved on the next line: 0 with no loop,
    // otherwise the whole sample, so 16 values loop over all 16.
    const uint32_t loopLength = loop == XM_LOOP_NONE ? 0 : static_cast<uint32_t>(values.size());
    m.instruments.push_back(xmSampleInstrument(std::move(values), loop, 0, loopLength));
    return m;
}

XmModule busyModule() {
    XmModule m;
    m.channels = 4;
    m.orders = {0, 1};
    m.restartPosition = 0;
    std::vector<std::string> a, b;
    const char* notes[] = {"C-4", "E-4", "G-4", "C-5", "A-3", "F-4", "D-4", "B-3"};
    for (int row = 0; row < 64; ++row) {
        char line[160];
        const char* n = notes[row % 8];
        // Row 0 puts a note in all four columns; later rows thin out by row % 2, % 4, % 8 and %
        // 16, so the four channels start notes at different rates.
        std::snprintf(line, sizeof line, "%s 01 .. ... | %s | %s | %s", row % 2 == 0 ? n : "---",
                      row % 4 == 0 ? "C-3 02 40 A04" : (row % 4 == 2 ? "--- .. .. A40" : "---"),
                      row % 8 == 0 ? "C-5 03 .. 880" : (row % 8 == 4 ? "=== .. .. 8C0" : "---"),
                      row % 16 == 0 ? "C-2 04" : "---");
        a.push_back(line);
        // The second pattern starts a note in the first channel every third row and in the third
        // channel every sixth.
        std::snprintf(line, sizeof line, "%s 03 30 ... | --- .. .. C00 | %s | ---", row % 3 == 0 ? n : "---",
                      row % 6 == 0 ? "G-3 02 50 104" : "---");
        b.push_back(line);
    }
    m.patterns.push_back(xmPattern(4, a));
    m.patterns.push_back(xmPattern(4, b));

    std::vector<int16_t> saw(64), sine(256), pluck(12000), kick(6000);
    for (int i = 0; i < 64; ++i) saw[i] = static_cast<int16_t>(-16000 + i * 500);
    for (int i = 0; i < 256; ++i) sine[i] = static_cast<int16_t>(20000 * std::sin(2 * M_PI * i / 256));
    for (int i = 0; i < 12000; ++i)
        pluck[i] = static_cast<int16_t>(18000 * std::exp(-i / 3000.0) * std::sin(2 * M_PI * i / 48.0));
    for (int i = 0; i < 6000; ++i)
        kick[i] = static_cast<int16_t>(25000 * std::exp(-i / 1500.0) *
                                       std::sin(2 * M_PI * i * (60 - i / 200.0) / 8363));
    // The push order matters, because the rows name instruments 01 to 04.
    m.instruments.push_back(xmSampleInstrument(saw, XM_LOOP_FORWARD, 0, 64, 2000));
    m.instruments.push_back(xmSampleInstrument(sine, XM_LOOP_PINGPONG, 0, 256, 2000));
    m.instruments.push_back(xmSampleInstrument(pluck, XM_LOOP_PINGPONG, 6000, 4000, 2000));
    m.instruments.push_back(xmSampleInstrument(kick, XM_LOOP_NONE, 0, 0, 2000));
    return m;
}
