# Thin wrapper over the CMake presets. `make run` and `make test` set up what is missing first.
# CI=true picks the ci preset (warnings as errors) unless a preset is named.
ifeq ($(CI),true)
PRESET ?= ci
else
PRESET ?= dev
endif
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
PACKAGES := cmake g++ make libglm-dev libfmt-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
EXPERIENCE ?= dressing
PLAY_ARGS ?=

.PHONY: all deps configure build run test bench asan clean

all: build

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = "0" ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing || exit 1; \
	  else \
	    echo "Missing packages. Run:"; echo "  sudo apt-get update && sudo apt-get install -y$$missing"; exit 1; \
	  fi; \
	fi

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	@./build/$(PRESET)/bin/lumora-play $(EXPERIENCE) $(PLAY_ARGS)

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

asan:
	@$(MAKE) --no-print-directory test PRESET=asan

bench:
	@$(MAKE) --no-print-directory build PRESET=release
	@for b in ./build/release/bin/*_bench; do echo "== $$b"; $$b || exit 1; done
	@sed -n '/^## Figures/,$$p' bench/README.md

clean:
	rm -rf build
