// Nothing of its own: the target vexo_test_pch exists to compile the
// precompiled header that the test executables share (tests/CMakeLists.txt).
