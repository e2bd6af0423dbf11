// The star scene: five copies of a 36-line motif turning as a star, with two sine scrollers.
// The motif lives in lines 0 to 35 of the shared line store of the line-cube scene.
#pragma once
#include <stdint.h>

#include "effects/scroller.h"
#include "mgl/mgl_line.h"

constexpr uint32_t kZorbelLines = 36;

extern uint8_t sceneZorbelStarInited;
extern uint32_t zorbelSceneClock;  // ms, gates the scrollers
extern t_scrollerInstance scrollerInstance1;  // greetings
extern t_scrollerInstance scrollerInstance2;  // closing words
extern bool showZorbel;  // detail lines black while set
extern float _zorbelStarRotationZ;  // rad, base spin about z
extern float _zorbelStarRotationX;  // rad, tumble about x and y
extern float _ViewRotationX, _ViewRotationY;  // rad, camera orbit
extern bool _isRotatingX, _isRotatingView, _isJump;
extern float _jumpX, _jumpY, _jumpZ, _jumpView;  // rad, offsets during a jump
extern uint16_t _CounterScene;  // star frames; its low byte tints initZorbelCol
extern uint16_t _CounterWZRot, _CounterJumpTime, _CounterJumpNum;

void sceneZorbelStarInit(void);
void sceneZorbelStarUninit(void);
void sceneZorbelStarDraw(uint16_t timeGone);
// Renders one copy of the motif turned by rotationZ (and tumbled by rotationX).
void sceneZorbelStarCalc(float rotationZ, float rotationX);
// Writes the motif at scale s: body lines in color, detail lines in color or black.
void initZorbel(float s, gl_color color);
// The same with color tinted by the low byte of _CounterScene, brought back into 0..7.
void initZorbelCol(float s, gl_color color);
// The choreography step of one star frame.
void setCounter(uint16_t timeGone);
