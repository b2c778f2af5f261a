# Thin front end over CMake. `make play` and `make test` do everything from a fresh clone.
JOBS ?= $(shell nproc)
LINUX_DIR := build/linux
WINDOWS_DIR := build/windows
WEB_DIR := build/web-build

.PHONY: all deps linux windows web play play-windows test unit-asan unit-tsan fuzz e2e bench package clean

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

# build/web/: the page (index.html, trolvan.js, trolvan.wasm); it makes its media itself. emcc's
# link step runs node, which finds Debian's modules there.
web: deps
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_DIR) -DCMAKE_BUILD_TYPE=Release >/dev/null
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_DIR) -j $(JOBS)

play: linux
	./$(LINUX_DIR)/trolvan

play-windows: windows
	bash tests/e2e/wine-env.sh wine $(WINDOWS_DIR)/trolvan.exe

test: deps
	bash tests/run-all.sh

# build/packages/trolvan-races_<version>_amd64.deb and trolvan-races-<version>-windows.zip
PACKAGE_DIR := $(CURDIR)/build/packages
package: windows
	cd $(LINUX_DIR) && cpack -G DEB -B $(PACKAGE_DIR)
	cd $(WINDOWS_DIR) && cpack -G ZIP -B $(PACKAGE_DIR)
	rm -rf $(PACKAGE_DIR)/_CPack_Packages

# The fuzz targets, each for FUZZ_SECONDS: longer than the test run's 30 s.
FUZZ_SECONDS ?= 300
fuzz: deps
	JOBS=$(JOBS) bash tests/fuzz/run.sh --build
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash tests/fuzz/run.sh

bench: windows
	bash bench/run.sh

clean:
	rm -rf build
