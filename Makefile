# The ordinary way to work: `make run` and `make test` do all the set-up a fresh machine needs.
NPROC := $(shell nproc)

.PHONY: all install run build-release build-sanitize test bench fuzz fuzz-replay clean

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

test: build-sanitize
	ctest --preset sanitize -j $(NPROC)

bench: build-release
	bash scripts/run-benchmarks.sh build/release

# Long fuzzing runs: the same fuzz targets, built with clang's libFuzzer.
fuzz: install
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(NPROC)
	@echo "fuzz targets are in build/fuzz/fuzz/; run one as: build/fuzz/fuzz/fuzz_<name> fuzz/corpus/<name>"

# Every fuzz target of the clang build, once over its seeds.
fuzz-replay: fuzz
	ctest --test-dir build/fuzz -L fuzz -j $(NPROC) --output-on-failure

clean:
	rm -rf build
