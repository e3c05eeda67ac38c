# The two set-up commands: `make run` builds and starts the engine, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all run test test-slow configure clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

run: all
	./$(BUILD)/tavrik

test: all
	@test -x $(BUILD)/tavrik_tests || { echo "the tests need GoogleTest's sources (Debian: libgtest-dev)"; exit 1; }
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE slow

test-slow: all
	@test -x $(BUILD)/tavrik_tests || { echo "the tests need GoogleTest's sources (Debian: libgtest-dev)"; exit 1; }
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L slow

clean:
	rm -rf $(BUILD)
