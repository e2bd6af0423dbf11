// The embedded module: a four-channel module of 263,116 bytes and one zero byte.
#pragma once

extern const char music[263117];
