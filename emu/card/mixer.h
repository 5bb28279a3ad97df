// The Tonalux card's mixer: sixteen inputs, each with a level and a path. Ports are the card's
// default ports (card at base 388h) XOR the card's translate code (base XOR 388h); all read back:
//   0788h  input select: bits 0-3 pick the input the next two registers act on (bits 4-7 read 0)
//   0789h  level of the selected input, 0-100; a larger value is taken as 100
//   078Bh  path of the selected input: bit 6 set = "PLAY ONLY", clear = "PLAY and RECORD"
//          (the other bits are not stored and read 0)
// Power-on: input 0 selected, every input at level 0 on the PLAY ONLY path, so nothing is heard
// until a driver or a program opens an input.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "emu/card/analog_stage.h"
#include "emu/io_bus.h"

namespace emu {

enum class MixerPath : uint8_t {
    PlayRecord,  // through the recording circuitry and its delay, then out the play path
    PlayOnly,    // straight to the output
};

class Mixer {
  public:
    static constexpr int INPUTS = MIXER_INPUTS;
    static constexpr uint8_t MAX_LEVEL = 100;
    static constexpr uint16_t PORT_SELECT = 0x0788;
    static constexpr uint16_t PORT_LEVEL = 0x0789;
    static constexpr uint16_t PORT_PATH = 0x078B;
    static constexpr uint8_t PATH_PLAY_ONLY_BIT = 0x40;
    static constexpr uint8_t SELECT_MASK = 0x0F;

    Mixer() { reset(); }
    void reset();

    // Claims the three registers at default port XOR `port_xlat` on `bus`. A card that decodes its
    // ports itself calls decodes/read/write with the default port instead.
    void install(IoBus& bus, uint16_t port_xlat);
    static bool decodes(uint16_t default_port) {
        return default_port == PORT_SELECT || default_port == PORT_LEVEL || default_port == PORT_PATH;
    }
    uint8_t read(uint16_t default_port) const;
    void write(uint16_t default_port, uint8_t value);

    // What the mixer is set to, for the card's audio path, tests and the host's meter.
    uint8_t level(int input) const { return inputs_[input & SELECT_MASK].level; }
    MixerPath path(int input) const {
        return inputs_[input & SELECT_MASK].play_only ? MixerPath::PlayOnly : MixerPath::PlayRecord;
    }
    uint8_t selected() const { return select_; }
    // All sixteen, as the analogue stage takes them.
    const std::array<MixerInputSetting, INPUTS>& inputs() const { return inputs_; }

    // Called just before an input's level or path changes (not on a write that changes nothing), so
    // the card can render its output up to now with the old setting.
    std::function<void(int input)> before_change;

  private:
    void change(int input, uint8_t level, bool play_only);

    uint8_t select_ = 0;
    std::array<MixerInputSetting, INPUTS> inputs_{};
};

}  // namespace emu
