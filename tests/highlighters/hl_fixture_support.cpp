// The highlighting tests' helpers (HlFixture.h), shared with the highlighter tests.
#include "highlighting/hl_fixture_support.cpp"
