# The two commands of the README: `make run` and `make test`.
JOBS ?= $(shell nproc)
RUNTIME_DIR := $(CURDIR)/build-test/runtime

.PHONY: run test deps build build-test check-layers check-names bench compare build-fuzz fuzz fuzz-smoke build-soak soak \
  package check-package

deps:
	scripts/install-deps

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

run: build
	./build/vantrel

build-test: deps
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DVANTREL_TESTS=ON -DVANTREL_SANITIZE=ON
	cmake --build build-test -j $(JOBS)

# No include may go up the layers of src/ (scripts/check-layers names the file and line).
check-layers:
	scripts/check-layers

# Members are m_...: no name of the code ends in an underscore (scripts/check-names).
check-names:
	scripts/check-names

test: check-layers check-names build-test fuzz-smoke
	mkdir -p $(RUNTIME_DIR) && chmod 700 $(RUNTIME_DIR)
	cd build-test && XDG_RUNTIME_DIR=$(RUNTIME_DIR) QT_QPA_PLATFORM=offscreen \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j $(JOBS)

bench:
	scripts/install-deps --bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVANTREL_BENCH=ON
	cmake --build build-bench -j $(JOBS)

# Vantrel against the /proc floors, htop, top and lxtask, side by side (bench/README.md).
compare: bench
	mkdir -p build-bench/runtime && chmod 700 build-bench/runtime
	XDG_RUNTIME_DIR=$(CURDIR)/build-bench/runtime xvfb-run -a -s "-screen 0 1920x1080x24" build-bench/bench/compare

build-fuzz: deps
	CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)

# Each fuzzer for 60 s; `make test` runs each for 10 s on its corpus as a smoke test.
fuzz: build-fuzz
	fuzz/run build-fuzz/fuzz 60

fuzz-smoke: build-fuzz
	fuzz/run build-fuzz/fuzz 10

# The program's long run under churn, built with the sanitizers; SOAK_SECONDS for a shorter one.
SOAK_SECONDS ?= 600
build-soak: deps
	cmake -S . -B build-soak -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=ON -DVANTREL_SOAK=ON
	cmake --build build-soak -j $(JOBS) --target vantrel_soak vantrel_soak_churn

soak: build-soak
	soak/run build-soak/soak $(SOAK_SECONDS)

# The Debian package, build-package/vantrel_<version>_<arch>.deb: a Release build of its own with
# Debian's hardening flags. `make check-package` (as root) also has lintian check it and installs
# and removes it in a fresh Debian 12 root (scripts/check-package).
HARDENED := DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
package:
	scripts/install-deps --package
	cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CXX_FLAGS="$$($(HARDENED) CPPFLAGS) $$($(HARDENED) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(HARDENED) LDFLAGS)"
	cmake --build build-package -j $(JOBS)
	rm -f build-package/vantrel_*.deb
	cd build-package && cpack

check-package:
	scripts/check-package
