// Laser circles.
#include "effects/laserCircle.h"

#include "effects/line.h"
#include "macros.h"
#include "video/video.h"

uint32_t random32 = 314159265;

namespace {

// Float to int32 as the FPU converts: toward zero, NaN gives 0, out-of-range values saturate.
inline int32_t toInt32(float v) {
    // Only NaN compares unequal to itself.
    if (v != v) return 0;
    // 2147483648 is 2^31, the first float past INT32_MAX; -2^31 itself still converts exactly,
    // hence < on the lower bound.
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v < -2147483648.0f) return INT32_MIN;
    return (int32_t)v;
}

// The low 16 bits, as a halfword store keeps them.
inline int16_t low16(int32_t v) {
    // Going through unsigned keeps only the low 16 bits: 40000 reads back as -25536.
    return (int16_t)(uint16_t)(uint32_t)v;
}

// Writes every field but the end points into the next free line; false when none is free.
bool appendLine(laserCircleInstance_t* instance, uint16_t r1, uint16_t r2, float rot, uint8_t r, uint8_t g,
                uint8_t b, float spd, int16_t modFreqDiv, float modAmp) {
    // A full instance drops the line without writing anything, so a caller appending a pair may
    // keep only its first half.
    if (instance->currentLaserLine >= kLaserCircleMaxLines) return false;
    laserLine_t& l = instance->laserLines[instance->currentLaserLine];
    l.radius1 = r1;
    l.radius2 = r2;
    l.rotation = rot;
    l.r = r;
    l.g = g;
    l.b = b;
    l.speed = spd;
    l.modulationFreqDiv = modFreqDiv;
    l.modulationAmp = modAmp;
    instance->currentLaserLine = (uint8_t)(instance->currentLaserLine + 1);
    return true;
}

}  // namespace

void initLaserCircle(laserCircleInstance_t* instance, uint16_t x, uint16_t y, uint8_t scaleDown) {
    instance->x = x;
    instance->y = y;
    // scaleDown 2 gives an edge of 40; from 8 on the edge is 0 and the centre falls on the box
    // corner.
    instance->size = scaleDown < 8 ? (uint8_t)(160u >> scaleDown) : 0;
    // A shift of 32 or more leaves nothing, as the chip's register shift does.
    const unsigned s = 26u + scaleDown;
    // A pair is started only while a line is free, and the count is not reset, so lines already
    // present reduce how many pairs fit.
    for (int pair = 0; pair < 16 && instance->currentLaserLine < kLaserCircleMaxLines; pair++) {
        // Nine draws per pair in this order; changing the order changes which bits feed which
        // field.
        const uint32_t v1 = xorshift32();
        const uint32_t v2 = xorshift32();
        const uint32_t v3 = xorshift32();
        const uint32_t v4 = xorshift32();
        const uint32_t v5 = xorshift32();
        const uint32_t v6 = xorshift32();
        const uint32_t v7 = xorshift32();
        const uint32_t v8 = xorshift32();
        const uint32_t v9 = xorshift32();
        // scaleDown 0 shifts by 26, leaving radii 0..63; scaleDown 2 leaves 0..15.
        const uint8_t radius1 = (uint8_t)(s < 32 ? v1 >> s : 0);
        const uint8_t radius2 = (uint8_t)(s < 32 ? v2 >> s : 0);
        // The top three bits give r and g 0..7; b takes only the top two, 0..3.
        const uint8_t r = (uint8_t)(v3 >> 29);
        const uint8_t g = (uint8_t)(v4 >> 29);
        const uint8_t b = (uint8_t)(v5 >> 30);
        // Bits 23..30 give a start direction 0..255, within the first half turn.
        const float rotation = (float)((v6 >> 23) & 0xFF);
        // The top 16 bits centred on 32768 give a speed of about -0.504 .. +0.504 per unit of
        // timeGone.
        const float speed = ((float)(v7 >> 16) - 32768.0f) / 65000.0f;
        const int16_t modulationFreqDiv = (int16_t)(v8 >> 27);
        // The top 16 bits scaled into about -0.5 .. +0.81.
        const float modulationAmp = (float)(v9 >> 16) / 50000.0f - 0.5f;
        appendLine(instance, radius1, radius2, rotation, r, g, b, speed, modulationFreqDiv, modulationAmp);
        // The twin points 256 steps on, the opposite way, so each pair is mirrored through the
        // centre.
        appendLine(instance, radius1, radius2, rotation + 256.0f, r, g, b, speed, modulationFreqDiv, modulationAmp);
    }
}

void calcLaserCircle(laserCircleInstance_t* instance, uint16_t timeGone, uint32_t time) {
    for (uint8_t i = 0; i < instance->currentLaserLine; i++) {
        laserLine_t& l = instance->laserLines[i];
        const uint32_t divisor = (uint32_t)l.modulationFreqDiv;
        const uint32_t phase = divisor != 0 ? time / divisor : 0;
        // The phase keeps only its low 16 bits, so it wraps after 65536 steps of time / divisor.
        const float modulation = 0.5f + l.modulationAmp * sinTurbo((int16_t)(uint16_t)phase);
        // Only the radii's low bytes enter, read as signed: radius1 10 and radius2 20 give -10.
        const int8_t diff = (int8_t)(uint8_t)(l.radius1 - l.radius2);
        // With diff 20 and modulation 0.5 the pulse is 10, putting the pulsing end at radius2 +
        // 10; the product is wrapped to 8 bits like diff.
        const int8_t pulse = (int8_t)(uint8_t)(uint32_t)toInt32((float)diff * modulation);
        const float pulsingRadius = (float)(l.radius2 + pulse);
        // The float rotation is truncated and kept to 16 bits before it indexes sinTurbo, so it
        // may grow freely.
        const uint16_t a = (uint16_t)(uint32_t)toInt32(l.rotation);
        const float sine = sinTurbo((int16_t)a);
        // 128 is a quarter of the 512-step turn, turning the sine into the cosine.
        const float cosine = sinTurbo((int16_t)(uint16_t)(a + 128));
        // End points are stored relative to the centre; drawLaserCircle adds the box position and
        // size / 2.
        l.x1 = low16(toInt32(pulsingRadius * cosine));
        l.y1 = low16(toInt32(pulsingRadius * sine));
        l.x2 = low16(toInt32((float)l.radius2 * cosine));
        l.y2 = low16(toInt32((float)l.radius2 * sine));
        // Turning comes after the end points, so this call's points show the rotation the line had
        // on entry.
        l.rotation += l.speed * (float)timeGone;
    }
}

void drawLaserCircle(laserCircleInstance_t* instance, uint8_t* target) {
    uint8_t* base = target + instance->x + (uint32_t)instance->y * videoInstance.resx;
    // Size 160 puts the centre at (80, 80) from the box corner.
    const int16_t c = (int16_t)(instance->size / 2);
    for (uint8_t i = 0; i < instance->currentLaserLine; i++) {
        const laserLine_t& l = instance->laserLines[i];
        // drawWuLineColor does not clip, so every end point plus the box offset must lie inside
        // the frame.
        drawWuLineColor(base, (int16_t)(l.x1 + c), (int16_t)(l.y1 + c), (int16_t)(l.x2 + c), (int16_t)(l.y2 + c),
                        l.r, l.g, l.b);
    }
}

void addLaserCircle(laserCircleInstance_t* instance, uint8_t r1, uint8_t r2, float rot, uint8_t r, uint8_t g,
                    uint8_t b, float spd, int16_t modFreqDiv, float modAmp) {
    // The uint8_t radii widen into the uint16_t fields, so this path sets no radius above 255.
    appendLine(instance, r1, r2, rot, r, g, b, spd, modFreqDiv, modAmp);
}

void addLaserCircleSymmetric(laserCircleInstance_t* instance, uint8_t r1, uint8_t r2, float rot, uint8_t r,
                             uint8_t g, uint8_t b, float spd, int16_t modFreqDiv, float modAmp) {
    appendLine(instance, r1, r2, rot, r, g, b, spd, modFreqDiv, modAmp);
    appendLine(instance, r1, r2, rot + 256.0f, r, g, b, spd, modFreqDiv, modAmp);
}
