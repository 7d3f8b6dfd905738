// The module form of the test program, for the modular application tests.
module hello.app {
}
