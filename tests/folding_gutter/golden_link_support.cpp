// The golden-image comparison of the control tests, linked into this folder's program.
#include "control/golden_support.cpp"
