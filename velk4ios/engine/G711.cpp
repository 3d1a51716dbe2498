/*
 * Converts 16-bit samples to 8-bit G.711 mu-law and A-law codes and back, and each function is
 * stateless.
 */
#include "velk4ios/engine/G711.h"

namespace g711 {

std::uint8_t LinearToUlaw(std::int16_t sample) {
    // Clipping at 32635 keeps the biased magnitude at most 32767. The exponent is the highest set
    // bit among bits 14 down to 7, and the mantissa is the four bits below it. Sample 0 becomes
    // 132, which gives exponent 0, mantissa 0 and code 0xFF.
    constexpr int kBias = 0x84, kClip = 32635;
    int s = sample;
    int sign = (s >> 8) & 0x80;
    if (sign) s = -s;
    if (s > kClip) s = kClip;
    s += kBias;
    int exponent = 7;
    for (int mask = 0x4000; (s & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
    int mantissa = (s >> (exponent + 3)) & 0x0F;
    return static_cast<std::uint8_t>(~(sign | (exponent << 4) | mantissa));
}

std::int16_t UlawToLinear(std::uint8_t code) {
    int u = ~code & 0xFF;
    int t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return static_cast<std::int16_t>((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

std::uint8_t LinearToAlaw(std::int16_t sample) {
    int s = sample;
    int mask;
    if (s >= 0) {
        mask = 0xD5;
    } else {
        mask = 0x55;
        // -s - 1 maps -32768 onto 32767, the top magnitude.
        s = -s - 1;
    }
    if (s > 32767) s = 32767;
    int seg = 0;
    for (int end = 0xFF; seg < 8 && s > end; end = (end << 1) | 1) ++seg;
    std::uint8_t a;
    if (seg >= 8) {
        a = 0x7F;
    } else {
        a = static_cast<std::uint8_t>(seg << 4);
        a |= seg < 2 ? (s >> 4) & 0x0F : (s >> (seg + 3)) & 0x0F;
    }
    return static_cast<std::uint8_t>(a ^ mask);
}

std::int16_t AlawToLinear(std::uint8_t code) {
    int a = code ^ 0x55;
    int t = (a & 0x0F) << 4;
    int seg = (a & 0x70) >> 4;
    if (seg == 0) {
        t += 8;
    } else if (seg == 1) {
        t += 0x108;
    } else {
        t += 0x108;
        t <<= seg - 1;
    }
    return static_cast<std::int16_t>((a & 0x80) ? t : -t);
}

}  // namespace g711
