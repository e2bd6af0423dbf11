// The line-cube scene: seven nested wire-frame cubes on a millisecond choreography. It also
// holds the 3D state that both 3D scenes share: the line store and the camera.
#pragma once
#include <stdint.h>

#include "mgl/mgl_line.h"
#include "vecmath/matrix.h"
#include "vecmath/vector.h"

// One cube: lines c .. c + 11 of _modelLineArray, centre (x, y, z), half edge 0.1 * s.
typedef struct {
    int32_t c;
    float x, y, z;
    float s;
    gl_color color;
} sc_cube;

inline sc_cube Cube(int32_t counter, float x, float y, float z, float s, gl_color color) {
    return sc_cube{counter, x, y, z, s, color};
}

constexpr uint32_t kModelLines = 96;

// Shared by the line-cube and the star scene; each scene's set-up sets the camera.
extern gl_line_t _modelLineArray[kModelLines];
extern vec3_t _lCeyePosition;
extern vec3_t _lCcenterPosition;
extern vec3_t _lCupVector;
extern mat4x4_t _lCviewMatrix;

extern sc_cube cube1, cube2, cube3, cube4, cube5, cube6, cube7;
extern gl_color black, blue, red;
extern uint8_t sceneLineCubeInited;
extern uint32_t sceneLineCubeClock;     // ms, the sum of the draws' timeGone
extern float _lClineCubeRotation;       // rad
extern float _rotationOffset;           // rad, 0 or 0.5
extern bool isRotate;
extern int32_t timeOffset;              // ms, added to every cue time

void sceneLineCubeInit(void);
void sceneLineCubeUninit(void);
void sceneLineCubeDraw(uint16_t timeGone);
// Advances the rotation and sets the model-view view * Rx(a) * Ry(a).
void sceneLineCubeCalc(uint16_t timeGone);
// Applies every cue the clock has passed, in list order.
void setTimer(void);
void initCubes(void);
void defineCube(sc_cube cube);
void defineCubeCol(sc_cube cube, gl_color color);
void defineCubeValues(int counter, float x, float y, float z, float s, gl_color color);
