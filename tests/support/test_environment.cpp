// test_environment.cpp - linked into every test program: before any test runs,
// XDG_DATA_HOME points at a plain file, so no race of a test reads the user's
// time-attack records or leaves its own there (a ghost from an earlier run
// would change the pictures). Tests of the records give their own folder.
#include <cstdlib>

namespace {
const bool kNoUserData = [] { return setenv("XDG_DATA_HOME", KORRIN_TEST_NO_USER_DATA, 1) == 0; }();
}  // namespace
