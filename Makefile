# Thin front end over CMake. `make play` and `make test` do everything from a fresh clone.
JOBS ?= $(shell nproc)
LINUX_DIR := build/linux
WINDOWS_DIR := build/windows

.PHONY: all deps linux windows play play-windows test unit-asan unit-tsan fuzz e2e bench clean

all: linux windows

deps:
	@bash tools/install-deps.sh

linux: deps
	cmake -S . -B $(LINUX_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(LINUX_DIR) -j $(JOBS)

windows: linux
	cmake -S . -B $(WINDOWS_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DTROLVAN_BENCH=OFF \
	  -DTROLVAN_HOST_TOOLS=$(CURDIR)/$(LINUX_DIR)/tools >/dev/null
	cmake --build $(WINDOWS_DIR) -j $(JOBS)

play: linux
	./$(LINUX_DIR)/trolvan

play-windows: windows
	bash tests/e2e/wine-env.sh wine $(WINDOWS_DIR)/trolvan.exe

test: deps
	bash tests/run-all.sh

bench: windows
	bash bench/run.sh

clean:
	rm -rf build
