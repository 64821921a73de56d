# Zwei Befehle für einen frischen Debian-12-Rechner: `make run` und `make test`.
# Beide installieren zuerst, was fehlt (tools/einrichten.sh), und sind beliebig oft aufrufbar.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PRESET ?= default

.PHONY: all einrichten build run test asan tsan bench screenshot package clean

all: build

einrichten:
	@bash tools/einrichten.sh

build: einrichten
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	./build/$(PRESET)/app/ProjectNardel

test: build
	ctest --preset $(PRESET) -j $(JOBS)

asan:
	@$(MAKE) --no-print-directory test PRESET=asan

tsan:
	@$(MAKE) --no-print-directory test PRESET=tsan

bench: einrichten
	@bash tools/einrichten.sh --alles
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	bash bench/vergleich.sh
	bash bench/schnell_vergleich.sh

screenshot: build
	@bash tools/einrichten.sh --alles
	bash tools/bildschirmfoto.sh build/$(PRESET) doc/bildschirmfoto.png

# Das Debian-Paket aus dem Bau des Presets (voreingestellt: default), nach build/paket/.
package: build
	@rm -rf build/paket
	cpack --config build/$(PRESET)/CPackConfig.cmake -G DEB -B build/paket
	@ls build/paket/*.deb

clean:
	rm -rf build
