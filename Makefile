# Two commands do everything: `make run` and `make test`. See README.md.
BUILD      ?= build/debug
TEST_BUILD ?= build/asan
BENCH_BUILD ?= build/release
DEMO_DATA  ?= build/demo-data
CMAKE_GEN  := -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

.PHONY: all setup build run run-setup test test-native test-web web bench format clean demo fuzz

all: build

setup:
	@scripts/setup.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug

$(TEST_BUILD)/build.ninja:
	cmake -S . -B $(TEST_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DQUENLOW_SANITIZE=ON -DQUENLOW_BENCH=OFF

$(BENCH_BUILD)/build.ninja:
	cmake -S . -B $(BENCH_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DQUENLOW_TESTS=OFF

web: setup
	@if [ -f web/package.json ]; then npm --prefix web run --silent build; fi

build: setup $(BUILD)/build.ninja web
	cmake --build $(BUILD)

# Builds the programs it needs, seeds a demo data folder (sample catalog and account) and starts the app
# on it, beside a stand-in of the web service.
run: setup $(BUILD)/build.ninja web
	cmake --build $(BUILD) --target quenlow quenlow-demo-seed quenlow-web-service
	@BUILD=$(BUILD) DEMO_DATA=$(DEMO_DATA) scripts/run-demo.sh

# A first run from nothing, offline: fresh data folder, stand-in game folder, local catalog site.
run-setup: setup $(BUILD)/build.ninja web
	cmake --build $(BUILD) --target quenlow quenlow-demo-seed quenlow-modsim quenlow-data-site quenlow-gen-catalog
	@BUILD=$(BUILD) scripts/run-setup-demo.sh

test: setup $(TEST_BUILD)/build.ninja web
	cmake --build $(TEST_BUILD)
	$(MAKE) --no-print-directory test-native test-web test-windows

test-native:
	cd $(TEST_BUILD) && ctest --output-on-failure -j2 --timeout 300

# The front end's type check, then its browser tests against the build under test.
test-web:
	@if [ -f web/package.json ] && ls web/tests/*.test.* >/dev/null 2>&1; then \
	  QUENLOW_BIN_DIR=$(abspath $(TEST_BUILD)) npm --prefix web run --silent test:web; \
	else echo "no browser tests"; fi

bench: setup $(BENCH_BUILD)/build.ninja web
	cmake --build $(BENCH_BUILD)
	@BUILD=$(BENCH_BUILD) scripts/run-benchmarks.sh

# --- Fuzzing: the harnesses in fuzz/ built with clang's libFuzzer under ASan+UBSan, each run for
# FUZZ_SECONDS with its corpus and dictionaries (new inputs and crashes stay under build/fuzz) ---
FUZZ_BUILD ?= build/fuzz
FUZZ_SECONDS ?= 600
FUZZ_HARNESSES ?= receiver dashboard catalog settings mod_settings backup json

$(FUZZ_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	  "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g" -DQUENLOW_FUZZ=ON -DQUENLOW_TESTS=OFF -DQUENLOW_BENCH=OFF

fuzz:
	@FUZZ=1 scripts/setup.sh
	$(MAKE) --no-print-directory $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) --target $(addprefix fuzz_,$(FUZZ_HARNESSES))
	@FUZZ_BUILD=$(FUZZ_BUILD) FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz.sh $(FUZZ_HARNESSES)

format:
	clang-format -i $$(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'bench/*.cpp')

clean:
	rm -rf build

# --- Windows: the same sources cross-built with mingw-w64, tested under Wine ---------------------
WIN_BUILD ?= build/windows
WIN_PROGRAMS := quenlow_app_files quenlow quenlow-receiver quenlow-dashboard quenlow-fetch-catalog unit_tests \
                fake_webview win_probe quenlow-overlay-probe

.PHONY: windows test-windows

# The programs built here are tested under Wine, so they are optimised only lightly: -O1 compiles in
# about half the time of -O2 and runs the tests as fast.
WIN_OPT ?= -O1
$(WIN_BUILD)/build.ninja:
	cmake -S . -B $(WIN_BUILD) $(CMAKE_GEN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=$(WIN_OPT) -DNDEBUG" \
	  -DQUENLOW_PACKAGED=ON -DQUENLOW_SANITIZE=OFF

windows:
	@WINDOWS=1 scripts/setup.sh
	$(MAKE) --no-print-directory $(WIN_BUILD)/build.ninja
	cmake --build $(WIN_BUILD) --target $(WIN_PROGRAMS)

test-windows: windows
	@WIN_BUILD=$(WIN_BUILD) scripts/windows-test.sh
