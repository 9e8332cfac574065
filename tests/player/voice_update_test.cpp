// Channel-to-voice update: pitch steps, volumes and targets, the shadow-slot swap, tempo.
#include "audio/voice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "audio/output.h"
#include "player/sequencer.h"
#include "player/song.h"

namespace {

// Fixture giving each test a fresh song whose voice pool the update writes into, plus one channel
// bound to slot 3 at full envelope, volume and fade-out with centred panning.
class VoiceTest : public ::testing::Test {
   protected:
    void SetUp() override {
        voicePoolReset(&song.voices);
        // Flags of 1 select the linear table, as the pitch cases below read it; tests that need
        // the period table set 0 themselves.
        song.flags = 1;
        song.globalVolume = 64;
        channel = Channel{};
        // Slot 3 is the voice the tests inspect; a trigger on a busy voice can move the channel to
        // another slot.
        channel.voice = &voicePool[3];
        channel.envelopeVolume = 64;
        channel.volume = 64;
        channel.fadeoutVolume = 65536;
        channel.panning = 128;
    }
    // A fresh song for each test: its voices are the pool the update works on.
    std::unique_ptr<Song> owned = std::make_unique<Song>();
    Song& song = *owned;
    // Points into the song's own pool, so voicePool[n] is slot n of the pool that updateVoice
    // swaps between.
    Voice* const voicePool = song.voices.voices;
    Channel channel;
    Sample sampleA{};
    Sample sampleB{};
};

// One pitch expectation: table flags, period and offset go in, and the integer and fractional step
// come out.
struct PitchCase {
    uint16_t flags;
    int32_t period;
    int32_t offset;
    int32_t stepInt;
    uint32_t stepFrac;
};

TEST_F(VoiceTest, PitchGivesStepsAtTheMixRateWithA100HzFloor) {
    // The offset pairs show the direction per table: 4672 less 64 gives the step of 4608 on the
    // linear table, while 1648 plus 64 gives the step of 1712 on the period table; 9600 and 40000
    // both land on the same floored step.
    const PitchCase cases[] = {
        {1, 4608, 0, 0, 814485521u},   // 8363 Hz
        {1, 3840, 0, 0, 1628971042u},  // 16726 Hz
        {1, 1536, 0, 3, 146866455u},   // 133808 Hz
        {1, 4672, 64, 0, 814485521u},  // a positive offset raises the pitch on the linear table
        {1, 9600, 0, 0, 9739154u},     // 92 Hz, raised to 100 Hz
        {1, 40000, 0, 0, 9739154u},    // far below hearing: still 100 Hz, never a zero step
        {0, 1712, 0, 0, 814388129u},   // period table: 14317056 / 1712 = 8362 Hz
        {0, 1648, 64, 0, 814388129u},  // ... where a positive offset lowers it
    };
    for (const PitchCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "flags " << c.flags << " period " << c.period << " offset " << c.offset);
        song.flags = c.flags;
        channel.period = c.period;
        channel.periodOffset = c.offset;
        channel.changes = CHANGE_PITCH;
        updateVoice(&channel, &sampleA, &song);
        EXPECT_EQ(voicePool[3].stepInt, c.stepInt);
        EXPECT_EQ(voicePool[3].stepFrac, c.stepFrac);
        // A pitch update that yields a step leaves its change bit set.
        EXPECT_EQ(channel.changes, CHANGE_PITCH);
    }
}

TEST_F(VoiceTest, ExtremePitchesStayDefined) {
    // A long portamento can push a linear period far below zero: the frequency is held at
    // 32 bits rather than overflowing the conversion.
    channel.period = -100000;
    channel.changes = CHANGE_PITCH;
    updateVoice(&channel, &sampleA, &song);
    // The integer step equals the held frequency divided by the mix rate.
    EXPECT_EQ(voicePool[3].stepInt, 2147483647 / mixRate);
}

TEST_F(VoiceTest, ZeroPeriodLeavesTheStepAndClearsThePitchChange) {
    for (uint16_t flags : {0, 1}) {
        song.flags = flags;
        voicePool[3].stepInt = 2;
        voicePool[3].stepFrac = 12345;
        // Period 100 plus offset -100 sums to zero; for either table the old step survives and
        // only CHANGE_PITCH is cleared, CHANGE_VOLUME staying set.
        channel.period = 100;
        channel.periodOffset = -100;
        channel.changes = CHANGE_PITCH | CHANGE_VOLUME;
        updateVoice(&channel, &sampleA, &song);
        EXPECT_EQ(voicePool[3].stepInt, 2);
        EXPECT_EQ(voicePool[3].stepFrac, 12345u);
        EXPECT_EQ(channel.changes, CHANGE_VOLUME);
    }
}

// One volume expectation: envelope, channel volume, fade-out and panning go in, and the voice
// volume and left and right targets come out.
struct VolumeCase {
    int32_t envelope, volume, fadeout, panning;
    int32_t expectedVolume, left, right;
};

TEST_F(VoiceTest, VolumeAndPanningGiveTargets) {
    // Every case fits left = volume × panning / 255 and right = volume × (255 − panning) / 255,
    // truncated: at volume 127 and panning 128, 16256 / 255 gives 63 and 16129 / 255 gives 63.
    const VolumeCase cases[] = {
        {64, 64, 65536, 128, 127, 63, 63},  // full scale is 127, not 255
        {64, 64, 65536, 255, 127, 127, 0}, {64, 64, 65536, 0, 127, 0, 127},
        {32, 64, 32768, 128, 31, 15, 15},  // 31.875 truncates
        {64, 0, 65536, 128, 0, 0, 0},      {64, 64, 0, 128, 0, 0, 0},
        {64, 64, 65536, 300, 127, 127, 0},  // out-of-range panning is clamped
        {64, 64, 65536, -20, 127, 0, 127},
    };
    for (const VolumeCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.envelope << " " << c.volume << " " << c.fadeout << " " << c.panning);
        channel.envelopeVolume = c.envelope;
        channel.volume = c.volume;
        channel.fadeoutVolume = c.fadeout;
        channel.panning = c.panning;
        channel.changes = CHANGE_VOLUME | CHANGE_PANNING;
        updateVoice(&channel, &sampleA, &song);
        EXPECT_EQ(voicePool[3].volume, c.expectedVolume);
        EXPECT_EQ(voicePool[3].leftTarget, c.left);
        EXPECT_EQ(voicePool[3].rightTarget, c.right);
    }
}

TEST_F(VoiceTest, PanningAloneUsesTheVoicesVolume) {
    // Without CHANGE_VOLUME the targets come from the volume already on the voice, not the
    // channel's: 100 × 51 / 255 gives 20 left and 100 × 204 / 255 gives 80 right.
    voicePool[3].volume = 100;
    channel.panning = 51;
    channel.changes = CHANGE_PANNING;
    updateVoice(&channel, &sampleA, &song);
    EXPECT_EQ(voicePool[3].panning, 51);
    EXPECT_EQ(voicePool[3].leftTarget, 20);
    EXPECT_EQ(voicePool[3].rightTarget, 80);
}

TEST_F(VoiceTest, TriggerOnAnIdleVoiceRestartsTheSameSlot) {
    // Leftover play state on an idle voice; the trigger must reset all of it while keeping the
    // channel on slot 3.
    voicePool[3].positionInt = 77;
    voicePool[3].leftGain = 5000;
    voicePool[3].rampFrames = 9;
    voicePool[3].direction = 2;
    channel.changes = CHANGE_TRIGGER;
    updateVoice(&channel, &sampleA, &song);
    EXPECT_EQ(channel.voice, &voicePool[3]);
    EXPECT_EQ(voicePool[3].sample, &sampleA);
    EXPECT_EQ(voicePool[3].positionInt, 0);
    EXPECT_EQ(voicePool[3].leftGain, 0u);
    EXPECT_EQ(voicePool[3].rampFrames, 0);
    EXPECT_EQ(voicePool[3].direction, 1);
}

TEST_F(VoiceTest, TriggerOnABusyVoiceSwapsToTheShadowAndFadesTheOldNote) {
    // The first trigger starts sampleA on slot 3 with pitch, volume and panning; the position and
    // gains set after it make the slot busy for the next trigger.
    channel.changes = CHANGE_TRIGGER | CHANGE_VOLUME | CHANGE_PANNING | CHANGE_PITCH;
    channel.period = 4608;
    updateVoice(&channel, &sampleA, &song);
    voicePool[3].positionInt = 500;
    voicePool[3].leftGain = 63 << 8;
    voicePool[3].rightGain = 63 << 8;

    channel.changes = CHANGE_TRIGGER | CHANGE_VOLUME;
    updateVoice(&channel, &sampleB, &song);
    // The busy slot hands the channel to slot 35, a copy of the voice with its own slot number,
    // the new sample, restarted position and gain, and the earlier pitch.
    EXPECT_EQ(channel.voice, &voicePool[35]);
    const Voice& fresh = voicePool[35];
    EXPECT_EQ(fresh.slot, 35);
    EXPECT_EQ(fresh.sample, &sampleB);
    EXPECT_EQ(fresh.positionInt, 0);
    EXPECT_EQ(fresh.leftGain, 0u);
    EXPECT_EQ(fresh.leftTarget, 63);
    EXPECT_EQ(fresh.stepFrac, 814485521u);  // the step came along with the copy
    // The old note keeps its position and gains, but its volume and targets drop to zero so it
    // ramps out instead of being cut.
    const Voice& old = voicePool[3];
    EXPECT_EQ(old.slot, 3);
    EXPECT_EQ(old.sample, &sampleA);
    EXPECT_EQ(old.positionInt, 500);
    EXPECT_EQ(old.leftGain, 63u << 8);
    EXPECT_EQ(old.volume, 0);
    EXPECT_EQ(old.leftTarget, 0);
    EXPECT_EQ(old.rightTarget, 0);

    // A third trigger swaps back to slot 3 and restarts it, leaving slot 35 fading with a zero
    // target and its sample still set.
    channel.changes = CHANGE_TRIGGER;
    updateVoice(&channel, &sampleA, &song);
    EXPECT_EQ(channel.voice, &voicePool[3]);
    EXPECT_EQ(voicePool[3].slot, 3);
    EXPECT_EQ(voicePool[3].positionInt, 0);
    EXPECT_EQ(voicePool[35].leftTarget, 0);
    EXPECT_EQ(voicePool[35].sample, &sampleB);
}

TEST_F(VoiceTest, TempoGivesSamplesPerTick) {
    // Each pair is a tempo and the samples per tick it must give; the tick length falls as the
    // tempo rises.
    const int32_t cases[][2] = {{125, 882}, {126, 874}, {32, 3445}, {255, 432}};
    for (const auto& c : cases) {
        setTempo(&song, c[0]);
        EXPECT_EQ(song.bpm, c[0]);
        EXPECT_EQ(song.samplesPerTick, c[1]) << "bpm " << c[0];
    }
    // A header tempo of 0 must still give ticks of some length, or the block fill would call
    // the sequencer for ever.
    setTempo(&song, 0);
    EXPECT_GT(song.samplesPerTick, 0);
}

}  // namespace
