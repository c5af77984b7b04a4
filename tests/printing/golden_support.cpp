// The shared golden-image comparison, built into this folder's program.
#include "../control/golden_support.cpp"
