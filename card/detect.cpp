// Finding the card: the resident driver's check, its DMA channel and IRQ, the revision test on
// PORT_INT_CTRL at each candidate base, the feature probe and the model table; and the choice of
// the RegisterShadow.
#include "card/layer.h"
#include "driver/driver.h"

uint16_t PortXlat = 0;
uint16_t FeatureWord = FEATURE_NONE;
uint16_t probe_xlat = 0;

namespace {

constexpr uint8_t MULTIPLEX_INT = 0x2F;
constexpr uint8_t REVISION_BITS = 0xE0;
constexpr uint16_t FEATURES_START = 0x0008;
constexpr uint16_t FEATURE_B3_WITHOUT_A2 = 0x0001;  // FLAGS_B bit 3 set, FLAGS_A bit 2 clear
constexpr uint16_t FEATURE_FLAGS_A_BIT0_CLEAR = 0x0002;
constexpr uint16_t FEATURE_FLAGS_A_BIT2 = 0x0004;
constexpr uint16_t FEATURE_ECHO_BIT0_CLEAR = 0x0010;
constexpr uint16_t FEATURE_FLAGS_B_CODE2 = 0x0020;
constexpr uint16_t FEATURE_FLAGS_B_BIT3 = 0x0040;
constexpr uint16_t FEATURE_REVISED = 0x0480;  // bits 7 and 10: a board of revision 1-7
constexpr uint16_t FEATURE_FLAGS_C_BIT0 = 0x0100;
constexpr uint16_t FEATURE_FLAGS_B_BIT2 = 0x0200;
constexpr int32_t NO_CARD = -1;
constexpr int32_t NO_MODEL = -2;

void multiplex(uint16_t function, pc::Regs& r) {
    r.ax = function;
    pc::int86(MULTIPLEX_INT, r);
}

uint8_t probe_in(uint16_t default_port) {
    return pc::inb(uint16_t(default_port ^ probe_xlat));
}
void probe_out(uint16_t default_port, uint8_t value) {
    pc::outb(uint16_t(default_port ^ probe_xlat), value);
}

// The model index whose masked value FeatureWord `features` matches, or -1.
int card_model_of(uint16_t features) {
    for (int i = 0; i < card_model_count(); ++i)
        if ((features & card_model_mask(i)) == card_model_value(i)) return i;
    return -1;
}

}  // namespace

pc::FarPtr card_init() {
    card_select_shadow();
    if (FeatureWord == FEATURE_NONE) (void)card_find(0);
    return layer.shadow;
}

int32_t card_find(uint16_t base) {
    if (base != 0) return card_probe_base(base);
    int32_t result = NO_CARD;
    for (uint16_t i = 0; i < CARD_BASE_COUNT; ++i) {
        result = card_probe_base(CARD_BASES[i]);
        if ((uint32_t(result) >> 16) != 0xFFFF) break;
    }
    return result;
}

int32_t card_probe_base(uint16_t base) {
    probe_xlat = uint16_t(base ^ DEFAULT_BASE);
    if (!drv_check_installed()) return NO_CARD;

    // Kept whatever this base turns out to be: the driver's word is all the layer has.
    pc::Regs resources;
    multiplex(DRV_FN_DMA_IRQ, resources);
    layer.dma_channel = pc::low_byte(resources.bx);
    layer.irq = pc::low_byte(resources.cx);

    // The revision bits 5-7 are read-only on the card: written inverted, they must read back as
    // they were. The register gets its first value back at once either way.
    const uint8_t v = probe_in(PORT_INT_CTRL);
    if (v == 0xFF) return NO_CARD;
    probe_out(PORT_INT_CTRL, uint8_t(v ^ REVISION_BITS));
    pc::io_delay();
    const uint8_t w = probe_in(PORT_INT_CTRL);
    probe_out(PORT_INT_CTRL, v);
    if (w != v) return NO_CARD;

    const uint16_t revision = uint16_t(v >> 5);
    const uint16_t features = revision != 0 ? card_probe_features(revision) : FEATURES_START;
    const int model = card_model_of(features);
    if (model < 0) return NO_MODEL;
    PortXlat = probe_xlat;
    FeatureWord = features;
    return int32_t((uint32_t(model) << 16) | uint32_t(revision << 8));
}

uint16_t card_probe_features(uint16_t revision) {
    uint16_t features = FEATURES_START | FEATURE_REVISED;

    probe_out(PORT_PROBE_ECHO, pc::low_byte(revision));
    pc::io_delay();
    if (!(probe_in(PORT_PROBE_ECHO) & 0x01)) features |= FEATURE_ECHO_BIT0_CLEAR;

    const uint8_t flags_a = probe_in(PORT_PROBE_FLAGS_A);
    if (!(flags_a & 0x01)) features |= FEATURE_FLAGS_A_BIT0_CLEAR;
    if (flags_a & 0x04) features |= FEATURE_FLAGS_A_BIT2;

    features |= uint16_t((probe_in(PORT_PROBE_CODE) & 0x0F) << 11);

    const uint8_t flags_b = probe_in(PORT_PROBE_FLAGS_B);
    if (flags_b & 0x08) features |= FEATURE_FLAGS_B_BIT3;
    if (flags_b & 0x04) features |= FEATURE_FLAGS_B_BIT2;

    if ((features & (FEATURE_FLAGS_B_BIT3 | FEATURE_FLAGS_A_BIT2)) == FEATURE_FLAGS_B_BIT3)
        features |= FEATURE_B3_WITHOUT_A2;
    if ((flags_b & 0x03) == 0x02)
        features = uint16_t((features & ~(FEATURES_START | FEATURE_ECHO_BIT0_CLEAR)) | FEATURE_FLAGS_B_CODE2);

    if (probe_in(PORT_PROBE_FLAGS_C) & 0x01) features |= FEATURE_FLAGS_C_BIT0;
    return features;
}

pc::FarPtr card_select_shadow() {
    if (layer.shadow.seg != 0) return layer.shadow;

    // The local record is static data of the image, all zero until this first call marks it, so
    // clearing it here is what loading the image did.
    layer.local_shadow = pc::data_address(LOCAL_SHADOW_OFFSET);
    layer.shadow = layer.local_shadow;
    for (uint16_t i = 0; i < SHADOW_BYTES; ++i) card_shadow_set_byte(i, 0);
    card_shadow_set_byte(SHADOW_BYTE_12, FRESH_SHADOW_BYTE_12);
    card_shadow_set_byte(SHADOW_CROSS_CTRL, FRESH_SHADOW_CROSS_CTRL);

    if (drv_check_installed()) {
        pc::Regs r;
        multiplex(DRV_FN_SHADOW, r);
        if (r.ax == DRV_SIGNATURE) layer.shadow = pc::far_ptr(r.dx, r.bx);
    }
    return layer.shadow;
}

uint32_t card_ensure_shadow(uint32_t value) {
    if (layer.shadow.seg == 0) card_select_shadow();
    return value;
}
