# The two commands of the README: `make demo` (the launcher's main job) and
# `make test` (install, build every preset and run every test).
.PHONY: build test demo

build:
	tools/test-all --build-only

test:
	tools/test-all

demo:
	tools/demo
