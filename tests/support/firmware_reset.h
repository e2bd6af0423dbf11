// The firmware's memory as the chip's reset leaves it.
#pragma once

// Every zero-initialised variable of the firmware reads 0 again and every initialised one
// holds its initial value; the text planes, frame buffers and audio ring keep what they
// hold, as on the chip. Runs before each test of every test program, before its fixture
// and board are made; a test that resets the chip part-way may call it again.
void firmwareReset();
