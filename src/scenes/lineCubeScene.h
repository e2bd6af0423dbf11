// The line-cube scene: seven nested wire-frame cubes on a millisecond choreography.
#pragma once
#include <stdint.h>

void sceneLineCubeDraw(uint16_t timeGone);
