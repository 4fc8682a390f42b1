# The ordinary way to work: `make run` and `make test` do all the set-up a fresh machine needs.
NPROC := $(shell nproc)

.PHONY: all install run build-release build-sanitize test check test-release bench bench-peers fuzz fuzz-replay format clean

all: build-release

install:
	bash scripts/install-deps.sh

build-release: install
	cmake --preset release
	cmake --build --preset release -j $(NPROC)

build-sanitize: install
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(NPROC)

run: build-release
	bash scripts/run-app.sh build/release

# The suite, without the compile-alone shares (label alone): those parse every source once more, which would more
# than double a newcomer's first run. `make check` and CI run them after the suite.
test: build-sanitize
	ctest --preset sanitize -j $(NPROC) -LE alone

# Everything the tree checks of itself: the suite, then every source parsed alone.
check: test
	ctest --preset sanitize -j $(NPROC) -L alone

# The whole suite again in the optimised build, where freed memory is handed out again at once and new memory is
# not filled: a test that leans on a stale address or unset bytes fails here. Kept out of `make test` for its time.
test-release: build-release
	ctest --preset release -j $(NPROC)

# Every benchmark program, then the table of the library against its peers (bench-peers).
bench: build-release
	bash scripts/run-benchmarks.sh build/release
	python3 bench/peers/run_peers.py --build build/release

# The library against libvips, Pillow, tjbench, tiffcp, vipsthumbnail and G'MIC, one table: interleaved rounds,
# medians, checked outputs, the load average before and after. ROUNDS=n changes the rounds (5), ROWS=a,b picks
# rows by part of their name. The peers' tools are not build dependencies: the table leaves out what is missing.
ROUNDS ?= 5
ROWS ?=
bench-peers: build-release
	python3 bench/peers/run_peers.py --build build/release --rounds $(ROUNDS) --rows "$(ROWS)"

# Long fuzzing runs: the same fuzz targets, built with clang's libFuzzer.
fuzz: install
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(NPROC)
	@echo "fuzz targets are in build/fuzz/fuzz/; run one as: build/fuzz/fuzz/fuzz_<name> fuzz/corpus/<name>"

# Every fuzz target of the clang build, once over its seeds.
fuzz-replay: fuzz
	ctest --test-dir build/fuzz -L fuzz -j $(NPROC) --output-on-failure

# Formats every tracked C++ file as .clang-format says; tests/data holds fixtures, some unformatted on purpose.
# Two passes: clang-format 14 lays a packed list out again once it has wrapped a trailing comment inside it, so
# one pass does not always reach the layout it accepts.
format:
	@command -v clang-format >/dev/null || { echo "clang-format is missing: run make install"; exit 1; }
	for pass in 1 2; do \
	  git ls-files -z -- '*.cpp' '*.h' ':!:tests/data/' | xargs -0 -n 50 -P $(NPROC) clang-format -i || exit 1; \
	done

clean:
	rm -rf build
